#pragma once
// libical for the note objects: owning pointers to its components and properties, a text parsed
// and a property written, and the start of an event or journal as a note's date and time: read
// and converted to this machine's local time, and written in the system's time zone with its
// TZID (the VTIMEZONE made from the zone data libical reads) or as a day.

#include "book/note_date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libical/ical.h>

#include <memory>
#include <optional>

namespace kel::ical {

struct TComponentFree {
  void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
struct TPropertyFree {
  void operator()(icalproperty *property) const { icalproperty_free(property); }
};
using TComponentPtr = std::unique_ptr<icalcomponent, TComponentFree>;
using TPropertyPtr = std::unique_ptr<icalproperty, TPropertyFree>;

// The text parsed by libical (its errors never fatal); null when it holds no component.
TComponentPtr Parse(const QByteArray &text);
// The component's text or the property's content line as libical writes it (folded, CR LF),
// the line end then made lineEnd.
QByteArray Written(icalcomponent *component, const QByteArray &lineEnd);
QByteArray Written(icalproperty *property, const QByteArray &lineEnd);

// The component a note is read from in a parsed text (the first VCALENDAR's, or one standing
// alone): the first VEVENT or VJOURNAL without a RECURRENCE-ID, else the first; null for none.
icalcomponent *NoteComponent(icalcomponent *root);
// A text's lines, parted at CR LF, CR or LF.
QStringList SplitLines(const QString &text);

// The start of a component (its DTSTART) as the book's date "dd.mm.yyyy" and time "hh:mm" in
// local time: a date-time with a TZID taken in that zone (the calendar's VTIMEZONE, else the zone
// of that name libical or Qt knows, a Windows name too), one in UTC converted, a floating one as
// it stands; a day gives an empty time. None when the component has no start the book can date.
struct TStartText {
  QByteArray Date;
  QByteArray Time;
};
std::optional<TStartText> StartText(icalcomponent *component);
// The seconds from the start to the end of the component (its DTEND or DURATION); none when it
// gives no end.
std::optional<qint64> Length(icalcomponent *component);

// The system's time zone as the objects name it: its IANA id, or empty when libical has no zone
// data for it or it is UTC (then times are written in UTC).
QString SystemZoneId();
// The VTIMEZONE of the system's zone (its changes since 1970), or null for none.
TComponentPtr SystemZone();
// A DTSTART (or, with end, a DTEND) for a dated note's when moved by the seconds given: a day as
// VALUE=DATE (days, for a day note), a time in the system's zone with TZID (or in UTC).
TPropertyPtr WhenProperty(const TNoteWhen &when, qint64 seconds = 0, bool end = false);

} // namespace kel::ical
