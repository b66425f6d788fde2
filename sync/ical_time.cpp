// Times between libical and the book: libical reads a start and resolves its TZID against the
// calendar's VTIMEZONEs and its own zone data; Qt turns the instant into local time.

#include "sync/ical_time.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <memory>

namespace kel::ical {
namespace {

// The function-local static makes the setting run once per process, even with several threads.
// Without it libical may abort the program on malformed input instead of returning null. Parse and
// SystemZoneId call this before they touch libical.
void InitLibical() {
  static const bool done = [] {
    icalerror_set_errors_are_fatal(0);
    return true;
  }();
  (void)done;
}

// Takes over a buffer from one of libical's "_r" writers and frees it after copying; a null buffer
// gives an empty array.
QByteArray Owned(char *text, const QByteArray &lineEnd) {
  QByteArray out(text ? text : "");
  icalmemory_free_buffer(text);
  if (lineEnd != "\r\n")
    out.replace("\r\n", lineEnd);
  return out;
}

// The book writes a year with four digits, so year 0 and anything from 10000 on has no form there.
bool Dateable(int year) { return year >= 1 && year <= 9999; }

// Pads with zeros to a fixed width: 5 March 987 becomes "05.03.0987".
QByteArray DateText(const QDate &date) {
  return QByteArray::number(date.day()).rightJustified(2, '0') + '.' +
         QByteArray::number(date.month()).rightJustified(2, '0') + '.' +
         QByteArray::number(date.year()).rightJustified(4, '0');
}

QByteArray TimeText(const QTime &time) { return time.toString(u"hh:mm").toLatin1(); }

// A zone Qt knows by the TZID, an IANA or a Windows name; invalid when none.
QTimeZone ZoneNamed(const QByteArray &tzid) {
  // The name is tried as an IANA id first; an unknown Windows name maps to an empty id, which
  // leaves the zone invalid.
  QTimeZone zone(tzid);
  if (!zone.isValid())
    zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid));
  return zone;
}

bool IsUtcName(const QString &id) {
  static const QStringList names = {"UTC",       "Etc/UTC",  "GMT",       "Etc/GMT",
                                    "Universal", "Etc/UCT",  "UCT",       "Zulu",
                                    "Etc/Zulu",  "Etc/GMT0", "Etc/GMT+0", "Etc/Universal"};
  return names.contains(id);
}

// The 1 has libical free the zone structure itself as well as what it holds.
struct TZoneFree {
  void operator()(icaltimezone *zone) const {
    if (zone)
      icaltimezone_free(zone, 1);
  }
};

// A zone with the same definition as zone, kept for this thread: libical works out a zone's
// changes from its VTIMEZONE's rules on its first conversion, which costs far more than the rest
// of reading an object, and every object of a calendar brings its own copy of the same zone.
const icaltimezone *KeptZone(const icaltimezone *zone) {
  icalcomponent *component = icaltimezone_get_component(const_cast<icaltimezone *>(zone));
  if (!component)
    return zone;
  // The whole VTIMEZONE text is the key, not the TZID, so two calendars that use one name for
  // different rules do not share a zone.
  char *text = icalcomponent_as_ical_string_r(component);
  const QByteArray key(text ? text : "");
  icalmemory_free_buffer(text);
  thread_local QHash<QByteArray, std::shared_ptr<icaltimezone>> kept;
  if (const auto found = kept.constFind(key); found != kept.constEnd())
    return found->get();
  std::shared_ptr<icaltimezone> copy(icaltimezone_new(), TZoneFree());
  TComponentPtr clone(icalcomponent_new_clone(component));
  // If the copy cannot be made, the caller's own zone still gives the right instant, only more
  // slowly.
  if (!copy || !clone || !icaltimezone_set_component(copy.get(), clone.get()))
    return zone;
  // From here the zone frees the component; keeping it in clone too would free it twice.
  clone.release();       // the zone's now
  // Clearing frees zones handed out earlier, so a pointer from KeptZone is good only until the
  // next call. Seconds uses it at once and keeps none.
  if (kept.size() >= 64) // a bound for a calendar of many odd zones
    kept.clear();
  kept.insert(key, copy);
  return copy.get();
}

// Seconds since 1970. A time without a zone is counted as if in UTC, which is wrong as an instant
// but right for a difference: floating 09:00 to 09:30 still gives 1800.
qint64 Seconds(const icaltimetype &time) {
  const icaltimezone *utc = icaltimezone_get_utc_timezone();
  const icaltimezone *zone = !time.zone || time.zone == utc ? utc : KeptZone(time.zone);
  return static_cast<qint64>(icaltime_as_timet_with_zone(time, zone));
}

} // namespace

TComponentPtr Parse(const QByteArray &text) {
  InitLibical();
  return TComponentPtr(icalparser_parse_string(text.constData()));
}

QByteArray Written(icalcomponent *component, const QByteArray &lineEnd) {
  return Owned(icalcomponent_as_ical_string_r(component), lineEnd);
}

QByteArray Written(icalproperty *property, const QByteArray &lineEnd) {
  return Owned(icalproperty_as_ical_string_r(property), lineEnd);
}

// The pointer returned belongs to root's tree and must not be freed or used after root is gone.
icalcomponent *NoteComponent(icalcomponent *root) {
  if (!root)
    return nullptr;
  icalcomponent *calendar = root;
  const icalcomponent_kind kind = icalcomponent_isa(root);
  if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VJOURNAL_COMPONENT)
    return root;
  // libical wraps several top-level components in an XROOT; the loop takes whichever comes first,
  // a calendar or a bare event or journal.
  if (kind == ICAL_XROOT_COMPONENT) {
    calendar = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT);
    while (calendar) {
      const icalcomponent_kind top = icalcomponent_isa(calendar);
      if (top == ICAL_VEVENT_COMPONENT || top == ICAL_VJOURNAL_COMPONENT)
        return NoteComponent(calendar);
      if (top == ICAL_VCALENDAR_COMPONENT)
        break;
      calendar = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT);
    }
    if (!calendar)
      return nullptr;
  } else if (kind != ICAL_VCALENDAR_COMPONENT) {
    return nullptr;
  }
  // Kept for an object that holds only overrides of single dates, where no component lacks a
  // RECURRENCE-ID.
  icalcomponent *first = nullptr;
  for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
    const icalcomponent_kind child = icalcomponent_isa(c);
    if (child != ICAL_VEVENT_COMPONENT && child != ICAL_VJOURNAL_COMPONENT)
      continue;
    if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
      return c;
    if (!first)
      first = c;
  }
  return first;
}

QStringList SplitLines(const QString &text) {
  QString joined = text;
  // CR LF has to go first: with CR replaced before it, "a\r\nb" would give three lines, one of
  // them empty.
  joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  joined.replace(u'\r', u'\n');
  return joined.split(u'\n');
}

std::optional<TStartText> StartText(icalcomponent *component) {
  icalproperty *property = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
  if (!property)
    return std::nullopt;
  const icaltimetype start = icalcomponent_get_dtstart(component);
  if (icaltime_is_null_time(start) || !Dateable(start.year))
    return std::nullopt;
  const QDate day(start.year, start.month, start.day);
  if (!day.isValid())
    return std::nullopt;
  // A day has no zone and must not pass through a conversion, which could move it to the day
  // before or after.
  if (start.is_date)
    return TStartText{DateText(day), QByteArray()};
  QDateTime local;
  // libical has resolved the zone here, so the instant is exact: 23:30 in UTC reads as 01:30 of
  // the next day on a machine two hours ahead.
  if (start.zone) {
    local = QDateTime::fromSecsSinceEpoch(Seconds(start), Qt::UTC).toLocalTime();
  } else {
    const QDateTime wall(day, QTime(start.hour, start.minute, start.second));
    // libical left the zone unset, yet a TZID may still be there, one it could not resolve; Qt is
    // asked for it. When Qt has none either, the wall time stands unchanged.
    icalparameter *tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const QTimeZone zone = tzid ? ZoneNamed(icalparameter_get_tzid(tzid)) : QTimeZone();
    local = zone.isValid() ? QDateTime(day, wall.time(), zone).toLocalTime() : wall;
  }
  // Checked again because the conversion can cross a year: late on 31.12.9999 may become year
  // 10000.
  if (!local.isValid() || !Dateable(local.date().year()))
    return std::nullopt;
  return TStartText{DateText(local.date()), TimeText(local.time())};
}

std::optional<qint64> Length(icalcomponent *component) {
  // Asked first so that an event without an end gives none instead of a length of zero.
  if (!icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY) &&
      !icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY))
    return std::nullopt;
  const icaltimetype start = icalcomponent_get_dtstart(component);
  const icaltimetype end = icalcomponent_get_dtend(component);
  if (icaltime_is_null_time(start) || icaltime_is_null_time(end))
    return std::nullopt;
  // Each end is converted in its own zone, so a start and end in different zones, or on both sides
  // of a clock change, give the time really elapsed. The result can be negative when the end lies
  // before the start.
  return Seconds(end) - Seconds(start);
}

QString SystemZoneId() {
  InitLibical();
  const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  if (id.isEmpty() || IsUtcName(id))
    return QString();
  icaltimezone *zone = icaltimezone_get_builtin_timezone(id.toUtf8().constData());
  // A zone without a component has no rules to write into an object, so it counts as unknown and
  // times go out in UTC.
  return zone && icaltimezone_get_component(zone) ? id : QString();
}

TComponentPtr SystemZone() {
  const QString id = SystemZoneId();
  if (id.isEmpty())
    return nullptr;
  icaltimezone *zone = icaltimezone_get_builtin_timezone(id.toUtf8().constData());
  TComponentPtr component(icalcomponent_new_clone(icaltimezone_get_component(zone)));
  // Drops the changes before 1970 and sets no upper limit.
  icaltimezone_truncate_vtimezone(component.get(), icaltime_from_string("19700101T000000Z"),
                                  icaltime_null_time(), 0);
  // The component must bear the very name WhenProperty puts in its TZID parameter, or the times
  // would point to a zone the object does not define.
  icalproperty *tzid = icalcomponent_get_first_property(component.get(), ICAL_TZID_PROPERTY);
  if (tzid)
    icalproperty_set_tzid(tzid, id.toUtf8().constData());
  return component;
}

TPropertyPtr WhenProperty(const TNoteWhen &when, qint64 seconds, bool end) {
  icaltimetype time = icaltime_null_time();
  const QString zoneId = SystemZoneId();
  if (!when.Timed()) {
    // Whole days only, the rest cut off: 86400 moves 05.03.2024 to 06.03.2024, and so would 90000.
    const QDate day = when.Day.addDays(seconds / 86400);
    // The null date carries the mark of a day, which makes libical write VALUE=DATE.
    time = icaltime_null_date();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
  } else {
    // Minute counts from midnight, so 570 is 09:30. The seconds are added to the instant, not to
    // the clock face, so across a clock change the written time shifts with it.
    const QDateTime at =
        QDateTime(when.Day, QTime(0, 0).addSecs(when.Minute * 60)).addSecs(seconds);
    if (zoneId.isEmpty()) {
      time = icaltime_from_timet_with_zone(static_cast<time_t>(at.toSecsSinceEpoch()), 0,
                                           icaltimezone_get_utc_timezone());
    } else {
      // The wall clock goes in without a zone; the TZID added below gives it its meaning.
      time.year = at.date().year();
      time.month = at.date().month();
      time.day = at.date().day();
      time.hour = at.time().hour();
      time.minute = at.time().minute();
      time.second = at.time().second();
    }
  }
  TPropertyPtr property(end ? icalproperty_new_dtend(time) : icalproperty_new_dtstart(time));
  if (when.Timed() && !zoneId.isEmpty())
    icalproperty_add_parameter(property.get(), icalparameter_new_tzid(zoneId.toUtf8().constData()));
  return property;
}

} // namespace kel::ical
