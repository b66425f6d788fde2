// The note merge: the object's content lines kept with their bytes as they stand
// (ical_lines.h), the lines of the note's component that changed rewritten by libical, lines
// taken out, new ones put in front of the component's alarms or its END line.

#include "sync/ical_merge.h"

#include "sync/ical_lines.h"
#include "sync/ical_note.h"
#include "sync/ical_time.h"

#include <QMap>

namespace kel {
namespace {

using namespace ical;

constexpr int kNewEventSeconds = 30 * 60;
constexpr qint64 kDaySeconds = 24 * 60 * 60;

// Edits by index: lines_ and span_ stay as first parsed, raw_ holds the outgoing bytes of each
// line and before_ what is inserted ahead of it. Nothing is erased from raw_, only cleared, so an
// index found in lines_ stays valid through every step. The object, the note and the target are
// held by reference and must outlive the merge.
class TNoteMerge {
public:
  TNoteMerge(const QByteArray &text, const TNoteObject &current, const TRecordFields &target)
      : text_(text), current_(current), target_(target) {}

  // Gives nothing when the text has no note component or the event's length cannot be found; the
  // caller then writes a new object.
  std::optional<QByteArray> Merge() {
    lines_ = Lines(text_);
    span_ = NoteSpan(lines_);
    if (!span_.Found())
      return std::nullopt;
    lineEnd_ = LineEndOf(text_);
    for (const TLine &line : lines_)
      raw_.append(line.Raw);
    if (target_[0] != current_.Fields[0])
      SetText("SUMMARY", ICAL_SUMMARY_PROPERTY, target_[0]);
    // The six text lines share one DESCRIPTION, so a change in one of them rewrites the whole
    // property, with the lines beyond them put back.
    if (!SameLines())
      SetText("DESCRIPTION", ICAL_DESCRIPTION_PROPERTY,
              NoteDescription(target_, MoreLines()).toUtf8());
    // Compares what the calendar can hold, not the field texts: a change only in text that is no
    // date or time leaves DTSTART alone and goes to the leftover properties below.
    const TNoteWhen from = CalendarWhen(current_.Fields);
    const TNoteWhen to = CalendarWhen(target_);
    if (from != to && !MoveStart(from, to))
      return std::nullopt;
    SetLeftOver("X-KELVADORE-DATE", DateLeftOver(target_));
    SetLeftOver("X-KELVADORE-TIME", TimeLeftOver(target_));
    QByteArray out;
    out.reserve(text_.size() + 256);
    // value(i) gives an empty array where nothing was inserted. Insertions aimed at the END line
    // come out too, since that line has an index like the others, even when its own bytes were
    // rewritten.
    for (int i = 0; i < raw_.size(); ++i)
      out += before_.value(i) + raw_[i];
    return out;
  }

private:
  bool SameLines() const {
    for (int k = kFirstNoteLine; k < kFirstNoteLine + kNoteLines; ++k) {
      if (target_[static_cast<std::size_t>(k)] != current_.Fields[static_cast<std::size_t>(k)])
        return false;
    }
    return true;
  }

  // The agreed description's lines beyond the six a note holds.
  QStringList MoreLines() const {
    // Taken from the agreed text, because the fields of a note have no room for these lines. Empty
    // lines at the end are dropped later by NoteDescription.
    const int at = OwnLine(lines_, span_, "DESCRIPTION");
    if (at < 0 || current_.MoreLines == 0)
      return {};
    const TPropertyPtr property(icalproperty_new_from_string(lines_[at].Text.constData()));
    const char *text = property ? icalproperty_get_description(property.get()) : nullptr;
    QStringList lines = SplitLines(QString::fromUtf8(text ? text : ""));
    return lines.mid(kNoteLines);
  }

  // Appends, so several new properties at one place come out in the order they were added.
  void Add(const QByteArray &content) {
    const int place = PropertyPlace(lines_, span_);
    before_[place] += content;
  }

  // The line at rewritten with the property, or the property added when at is -1.
  void Put(int at, icalproperty *property) {
    if (at >= 0)
      raw_[at] = Written(property, lineEnd_);
    else
      Add(Written(property, lineEnd_));
  }

  // A text property: its line rewritten with its parameters kept, added, or taken out.
  void SetText(const QByteArray &name, icalproperty_kind kind, const QByteArray &value) {
    const int at = OwnLine(lines_, span_, name);
    if (value.isEmpty()) {
      if (at >= 0)
        raw_[at].clear();
      return;
    }
    // Parsing the existing line keeps its parameters, such as a LANGUAGE, because only the value
    // is replaced below. A line that does not parse is replaced by a fresh property.
    TPropertyPtr property(at >= 0 ? icalproperty_new_from_string(lines_[at].Text.constData())
                                  : nullptr);
    if (!property)
      property.reset(icalproperty_new(kind));
    icalproperty_set_value(property.get(), icalvalue_new_text(value.constData()));
    Put(at, property.get());
  }

  // An unchanged value keeps its line's bytes and an empty one clears the line. A changed value is
  // written as a new property, so parameters of the old line are not carried over.
  void SetLeftOver(const QByteArray &name, const QByteArray &value) {
    const int at = OwnLine(lines_, span_, name);
    TPropertyPtr property(at >= 0 ? icalproperty_new_from_string(lines_[at].Text.constData())
                                  : nullptr);
    const QByteArray old = property ? QByteArray(icalproperty_get_x(property.get())) : "";
    if (at >= 0 && value.isEmpty())
      raw_[at].clear();
    if (value.isEmpty() || (property && old == value))
      return;
    property.reset(icalproperty_new_x(value.constData()));
    icalproperty_set_x_name(property.get(), name.constData());
    Put(at, property.get());
  }

  // Clears each own line of that name, not just the first: RDATE and EXDATE may occur several
  // times in one component.
  void Remove(const QByteArray &name) {
    for (const int i : OwnLines(lines_, span_)) {
      if (lines_[i].Name == name)
        raw_[i].clear();
    }
  }

  void RemoveRange(int begin, int end) {
    for (int i = begin; i <= end; ++i)
      raw_[i].clear();
  }

  // Rewrites only the outgoing bytes; lines_ goes on naming the old component.
  void SetKind(const char *component) {
    if (lines_[span_.Begin].Component == component)
      return;
    raw_[span_.Begin] = QByteArray("BEGIN:") + component + lineEnd_;
    raw_[span_.End] = QByteArray("END:") + component + lineEnd_;
  }

  bool MoveStart(const TNoteWhen &from, const TNoteWhen &to);
  void BecomeJournal();
  void AddSystemZone();

  const QByteArray &text_;
  const TNoteObject &current_;
  const TRecordFields &target_;
  QList<TLine> lines_;
  TSpan span_;
  QByteArray lineEnd_;
  QList<QByteArray> raw_;
  QMap<int, QByteArray> before_; // what goes in front of line i
};

// False means the old event's length could not be read, and the whole merge is given up.
bool TNoteMerge::MoveStart(const TNoteWhen &from, const TNoteWhen &to) {
  if (!to.Dated()) {
    BecomeJournal();
    return true;
  }
  const bool wasEvent = lines_[span_.Begin].Component == "VEVENT";
  if (!wasEvent)
    SetKind("VEVENT");
  Put(OwnLine(lines_, span_, "DTSTART"), WhenProperty(to).get());
  const int dtEnd = OwnLine(lines_, span_, "DTEND");
  const int duration = OwnLine(lines_, span_, "DURATION");
  // Only an event that stays timed, or stays a day, keeps its length. A DURATION is relative to
  // the start and needs no change; a DTEND has to move along.
  if (wasEvent && from.Dated() && from.Timed() == to.Timed()) {
    if (dtEnd >= 0 && duration < 0) {
      // text_ still has the old start and end, whatever was put in raw_ above. An event from 10:00
      // to 11:30 has 5400 seconds, so a move to 14:00 ends it at 15:30.
      const TComponentPtr root = Parse(text_);
      const std::optional<qint64> length = Length(NoteComponent(root.get()));
      if (!length)
        return false;
      // A day's end must fall on a whole day, so the integer division drops the rest: 90000
      // seconds become 86400.
      const qint64 seconds = to.Timed() ? *length : *length / kDaySeconds * kDaySeconds;
      Put(dtEnd, WhenProperty(to, seconds, true).get());
    }
  } else {
    // Between a day and a time the old length has no use: a DTEND of the other value type would
    // not fit the new DTSTART.
    Remove("DTEND");
    Remove("DURATION");
    if (to.Timed())
      Add(Written(
          TPropertyPtr(icalproperty_new_duration(icaldurationtype_from_int(kNewEventSeconds)))
              .get(),
          lineEnd_));
  }
  if (to.Timed())
    AddSystemZone();
  return true;
}

// A journal has no start, end, repetitions or alarms; the overrides of single dates go with them.
void TNoteMerge::BecomeJournal() {
  SetKind("VJOURNAL");
  for (const char *name : {"DTSTART", "DTEND", "DURATION", "RRULE", "RDATE", "EXDATE"})
    Remove(name);
  const int depth = lines_[span_.Begin].Depth;
  // Only alarms directly inside the note match. The END found must lie before the note's own END,
  // so that clearing the range cannot take the note's closing line.
  for (int i = span_.Begin + 1; i < span_.End; ++i) {
    if (lines_[i].Name == "BEGIN" && lines_[i].Depth == depth + 1 &&
        lines_[i].Component == "VALARM") {
      const int end = EndOfComponent(lines_, i);
      if (end > i && end < span_.End)
        RemoveRange(i, end);
    }
  }
  for (int i = 0; i < lines_.size(); ++i) {
    if (i == span_.Begin || lines_[i].Name != "BEGIN" || lines_[i].Depth != depth ||
        (lines_[i].Component != "VEVENT" && lines_[i].Component != "VJOURNAL"))
      continue;
    const TSpan other{i, EndOfComponent(lines_, i)};
    if (other.Found() && OwnLine(lines_, other, "RECURRENCE-ID") >= 0)
      RemoveRange(other.Begin, other.End);
  }
}

// The VTIMEZONE of the system's zone, in front of the calendar's first component, unless the
// calendar has one of that TZID.
void TNoteMerge::AddSystemZone() {
  // A note at a depth other than 1 has no calendar directly around it that could hold the zone.
  const QString id = SystemZoneId();
  const int depth = lines_[span_.Begin].Depth;
  if (id.isEmpty() || depth != 1)
    return;
  int first = -1;
  for (int i = 0; i < lines_.size(); ++i) {
    if (lines_[i].Name != "BEGIN" || lines_[i].Depth != 1)
      continue;
    if (first < 0)
      first = i;
    const TSpan zone{i, EndOfComponent(lines_, i)};
    if (lines_[i].Component != "VTIMEZONE" || !zone.Found())
      continue;
    const int tzid = OwnLine(lines_, zone, "TZID");
    const TPropertyPtr property(
        tzid >= 0 ? icalproperty_new_from_string(lines_[tzid].Text.constData()) : nullptr);
    if (property && QString::fromUtf8(icalproperty_get_tzid(property.get())) == id)
      return;
  }
  // first is set by now, because the note's own BEGIN stands at depth 1 and the loop has passed
  // it.
  if (const TComponentPtr zone = SystemZone())
    before_[first] += Written(zone.get(), lineEnd_);
}

} // namespace

// Both sides are compared in filed form, so a mere difference in spelling, such as a date without
// leading zeros, does not touch the object.
QByteArray MergeIntoNoteObject(const QByteArray &agreed, const TRecordFields &fields) {
  const TRecordFields target = FiledNote(fields);
  const std::optional<TNoteObject> current = ReadNoteObject(agreed);
  if (current && current->Fields == target)
    return agreed;
  if (current) {
    const QByteArray text = WithServerLineEnds(agreed);
    const std::optional<QByteArray> merged = TNoteMerge(text, *current, target).Merge();
    // The merged text is read back before it is used; if it does not give exactly the target
    // fields, the new object below takes its place and keeps the UID.
    const std::optional<TNoteObject> read =
        merged ? ReadNoteObject(*merged) : std::optional<TNoteObject>();
    if (read && read->Fields == target)
      return *merged;
  }
  return NewNoteObject(fields, UidOfNoteObject(agreed));
}

} // namespace kel
