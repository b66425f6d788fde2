// Reading a note from an object with libical and writing a new object for a note.

#include "sync/ical_note.h"

#include "core/version.h"
#include "sync/card_fields.h"
#include "sync/ical_time.h"

#include <QDateTime>

namespace kel {
namespace {

using namespace ical;

// The merge writes these two names as literals of its own, so a change here has to be made there
// as well.
const char *const kDateLeftOver = "X-KELVADORE-DATE";
const char *const kTimeLeftOver = "X-KELVADORE-TIME";
constexpr int kLastYear = 3000; // libical writes no later date
// The zone's rules an object carries start in 1970; an earlier time would not read back as the
// local clock read it (local mean time, wartime summer time), so it goes as a day.
constexpr int kFirstTimedYear = 1970;

// Unlike trimmed(), this leaves line breaks alone; FiledNote takes them off in a step of its own.
QByteArray WithoutEndBlanks(QByteArray text) {
  qsizetype from = 0;
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t'))
    ++from;
  qsizetype to = text.size();
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
    --to;
  return text.sliced(from, to - from);
}

bool IsMidnight(const QByteArray &time) {
  const QByteArray trimmed = time.trimmed();
  return trimmed == "00:00" || trimmed == "0:00";
}

// The first X- property of that name counts, without regard to case; none gives an empty text, the
// same as an empty value.
QByteArray XText(icalcomponent *component, const char *name) {
  for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char *xName = icalproperty_get_x_name(p);
    if (xName && qstricmp(xName, name) == 0)
      return QByteArray(icalproperty_get_x(p));
  }
  return QByteArray();
}

bool HasOverrides(icalcomponent *note) {
  icalcomponent *parent = icalcomponent_get_parent(note);
  if (!parent)
    return false;
  for (icalcomponent *c = icalcomponent_get_first_component(parent, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(parent, ICAL_ANY_COMPONENT)) {
    if (c != note && icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
      return true;
  }
  return false;
}

// Whether the object holds a task: a VTODO standing alone or in a calendar at its top.
bool HasTask(icalcomponent *root, int depth = 0) {
  // The root has depth 0 and the search reaches depth 2, which covers a VTODO in a calendar that
  // itself stands inside one outer component.
  if (!root || icalcomponent_isa(root) == ICAL_VTODO_COMPONENT)
    return root != nullptr;
  for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT);
       c && depth < 2; c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
    if (HasTask(c, depth + 1))
      return true;
  }
  return false;
}

// An empty field adds no property at all, and reading takes a missing property as empty. The
// component owns the property once it is added.
void AddText(icalcomponent *component, icalproperty_kind kind, const QByteArray &text) {
  if (text.isEmpty())
    return;
  icalproperty *property = icalproperty_new(kind);
  icalproperty_set_value(property, icalvalue_new_text(text.constData()));
  icalcomponent_add_property(component, property);
}

void AddX(icalcomponent *component, const char *name, const QByteArray &text) {
  if (text.isEmpty())
    return;
  icalproperty *property = icalproperty_new_x(text.constData());
  icalproperty_set_x_name(property, name);
  icalcomponent_add_property(component, property);
}

} // namespace

// Gives the form in which a note comes back from an object. Reading, merging and comparing all
// pass through it, so a change in how objects are written or read has to be matched here, or
// MergeIntoNoteObject's check against the target fails.
TRecordFields FiledNote(const TRecordFields &fields) {
  // Control characters other than the tab (a form feed from a "\\f" escape) do not come back
  // through libical's writing: blanks, as the import makes of line breaks, before the title is
  // trimmed.
  TRecordFields plain = fields;
  for (QByteArray &field : plain) {
    for (qsizetype k = 0; k < field.size(); ++k) {
      // Without the unsigned cast, the bytes of UTF-8 letters could count as negative, thus below
      // 0x20, and be turned into blanks.
      const auto c = static_cast<unsigned char>(field[k]);
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
        field[k] = ' ';
    }
  }
  TRecordFields filed = FiledFields(plain);
  // libical reads a value without the blanks at its ends (of the description as a whole).
  QByteArray description = NoteDescription(filed).toUtf8();
  // Repeats because taking off a line break can bare another blank: "a \n " becomes "a " in the
  // first pass and "a" in the second; the third finds nothing to change and ends the loop.
  for (QByteArray trimmed = description;; description = trimmed) {
    trimmed = WithoutEndBlanks(description);
    while (trimmed.endsWith('\n'))
      trimmed.chop(1);
    if (trimmed == description)
      break;
  }
  // Writes the trimmed description back into the six fields; those past its last line become
  // empty.
  const QByteArrayList lines = description.split('\n');
  for (int k = 0; k < kNoteLines; ++k)
    filed[static_cast<std::size_t>(kFirstNoteLine + k)] = k < lines.size() ? lines[k] : "";
  filed[1] = WithoutEndBlanks(filed[1]);
  filed[2] = WithoutEndBlanks(filed[2]);
  const TNoteWhen when = NoteWhen(filed[1], filed[2]);
  // A date that cannot be read as one stays as typed, and so does the time beside it.
  if (!when.Dated())
    return filed;
  filed[1] = when.Day.toString(u"dd.MM.yyyy").toLatin1();
  // Minute counts from midnight: 570 gives "09:30". A midnight text that did not count as a time
  // is dropped, leaving just the day.
  if (when.Timed())
    filed[2] = QTime(0, 0).addSecs(when.Minute * 60).toString(u"hh:mm").toLatin1();
  else if (IsMidnight(filed[2]))
    filed[2].clear();
  return filed;
}

// why is optional and is set only when nothing is returned: for an object without an event or
// journal, or for one whose title is empty.
std::optional<TNoteObject> ReadNoteObject(const QByteArray &object, QString *why) {
  const TComponentPtr root = Parse(object);
  icalcomponent *note = NoteComponent(root.get());
  if (!note) {
    if (why)
      *why = !root                 ? QStringLiteral("not an iCalendar object")
             : HasTask(root.get()) ? QStringLiteral("a task (VTODO): the book keeps no tasks")
                                   : QStringLiteral("the object holds no event or journal");
    return std::nullopt;
  }
  TNoteObject read;
  read.Journal = icalcomponent_isa(note) == ICAL_VJOURNAL_COMPONENT;
  // An event also counts as recurring when another component beside it overrides a single date.
  read.Recurring = icalcomponent_get_first_property(note, ICAL_RRULE_PROPERTY) ||
                   icalcomponent_get_first_property(note, ICAL_RDATE_PROPERTY) ||
                   HasOverrides(note);
  TRecordFields fields;
  const char *summary = icalcomponent_get_summary(note);
  fields[0] = QByteArray(summary ? summary : "");
  const std::optional<TStartText> start = StartText(note);
  // The start property wins; the leftover text is read only where DTSTART gives no date or, on the
  // next line, no time. A day can thus still carry a time as text.
  fields[1] = start ? start->Date : XText(note, kDateLeftOver);
  fields[2] = start && !start->Time.isEmpty() ? start->Time : XText(note, kTimeLeftOver);
  const char *description = icalcomponent_get_description(note);
  QStringList lines = SplitLines(QString::fromUtf8(description ? description : ""));
  // Done before the count, so that empty lines at the end do not count: eight lines with the last
  // one empty leave MoreLines at 1.
  while (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  for (int k = 0; k < kNoteLines && k < lines.size(); ++k)
    fields[static_cast<std::size_t>(kFirstNoteLine + k)] = lines[k].toUtf8();
  read.MoreLines = qMax(0, static_cast<int>(lines.size()) - kNoteLines);
  read.Fields = FiledNote(fields);
  // Tested after filing, because filing trims the title and can leave it empty.
  if (read.Fields[0].isEmpty()) {
    if (why)
      *why = QStringLiteral("the %1 has no summary to file it by")
                 .arg(read.Journal ? QStringLiteral("journal") : QStringLiteral("event"));
    return std::nullopt;
  }
  return read;
}

// Empty for an object that cannot be read or has no UID; NewNoteObject then writes none.
QString UidOfNoteObject(const QByteArray &object) {
  const TComponentPtr root = Parse(object);
  icalcomponent *note = NoteComponent(root.get());
  const char *uid = note ? icalcomponent_get_uid(note) : nullptr;
  return QString::fromUtf8(uid ? uid : "").trimmed();
}

// The calendar owns each component and property added to it, so note is a plain pointer that lives
// as long as calendar does.
QByteArray NewNoteObject(const TRecordFields &fields, const QString &uid) {
  const TRecordFields filed = FiledNote(fields);
  const TNoteWhen when = CalendarWhen(filed);
  TComponentPtr calendar(icalcomponent_new_vcalendar());
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  const QByteArray prodId = QByteArray("-//Kelvadore//Kelvadore ") + kAppVersion + "//EN";
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(prodId.constData()));
  if (when.Timed()) {
    // release() hands the zone to the calendar; otherwise both would free it.
    if (TComponentPtr zone = SystemZone())
      icalcomponent_add_component(calendar.get(), zone.release());
  }
  icalcomponent *note = when.Dated() ? icalcomponent_new_vevent() : icalcomponent_new_vjournal();
  icalcomponent_add_component(calendar.get(), note);
  if (!uid.isEmpty())
    icalcomponent_add_property(note, icalproperty_new_uid(uid.toUtf8().constData()));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  icalcomponent_add_property(note,
                             icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                 static_cast<time_t>(now), 0, icaltimezone_get_utc_timezone())));
  AddText(note, ICAL_SUMMARY_PROPERTY, filed[0]);
  if (when.Dated()) {
    icalcomponent_add_property(note, WhenProperty(when).release());
    // 1800 seconds is the same half hour the merge gives an event that gets a time.
    if (when.Timed())
      icalcomponent_add_property(note, icalproperty_new_duration(icaldurationtype_from_int(1800)));
  }
  AddText(note, ICAL_DESCRIPTION_PROPERTY, NoteDescription(filed).toUtf8());
  AddX(note, kDateLeftOver, DateLeftOver(filed));
  AddX(note, kTimeLeftOver, TimeLeftOver(filed));
  return Written(calendar.get(), "\r\n");
}

// Only empty lines at the end are dropped; those in between hold the places of the others: "a",
// "", "b" give "a\n\nb". With moreLines, empty ones among the six stay, so the seventh line
// remains the seventh.
QString NoteDescription(const TRecordFields &fields, const QStringList &moreLines) {
  QStringList lines;
  for (int k = 0; k < kNoteLines; ++k)
    lines.append(QString::fromUtf8(fields[static_cast<std::size_t>(kFirstNoteLine + k)]));
  lines += moreLines;
  while (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  return lines.join(u'\n');
}

// A date in 3001 counts as none, and 14:00 on a day in 1969 as that day without a time. What is
// cut off here is kept by the two functions below.
TNoteWhen CalendarWhen(const TRecordFields &fields) {
  TNoteWhen when = NoteWhen(fields[1], fields[2]);
  if (when.Day.year() > kLastYear)
    return TNoteWhen();
  if (when.Day.year() < kFirstTimedYear)
    when.Minute = -1;
  return when;
}

// Together with TimeLeftOver it keeps what DTSTART cannot: for 05.05.1965 at 14:00 the date goes
// into DTSTART, this gives nothing, and TimeLeftOver gives "14:00", which ReadNoteObject puts
// back.
QByteArray DateLeftOver(const TRecordFields &filed) {
  return CalendarWhen(filed).Dated() ? QByteArray() : filed[1];
}

QByteArray TimeLeftOver(const TRecordFields &filed) {
  return CalendarWhen(filed).Timed() ? QByteArray() : filed[2];
}

// Looser than comparing filed fields directly: blanks at the ends of each field, inner text lines
// included, make no difference.
bool SameNote(const TRecordFields &a, const TRecordFields &b) {
  const TRecordFields filedA = FiledNote(a);
  const TRecordFields filedB = FiledNote(b);
  for (std::size_t k = 0; k < filedA.size(); ++k) {
    if (filedA[k].trimmed() != filedB[k].trimmed())
      return false;
  }
  return true;
}

// "~" is encoded as well, though percent-encoding would leave it alone by default: "a/b~c" gives
// "a%2Fb%7Ec.ics". An encoded slash keeps the UID within one path segment.
QString HrefNameOfNote(const QString &uid) {
  return QString::fromLatin1((uid + QStringLiteral(".ics")).toUtf8().toPercentEncoding({}, "~"));
}

} // namespace kel
