#pragma once
// An iCalendar object's text as content lines, for changing a few properties of it while every
// other line stays as the server sent it: each line with its bytes as they stand (folds and line
// end included), unfolded, its property name, and how deep in the components it stands. The
// values themselves are read and written by libical (ical_note.h); this only finds where lines
// begin and end.

#include "sync/card_lines.h"

#include <QByteArray>
#include <QList>

namespace kel::ical {

struct TLine {
  QByteArray Raw;  // the physical lines with their line ends
  QByteArray Text; // unfolded, without the line end
  QByteArray Name; // the property name in upper case ("" for a line without one)
  // The components open before the line: 1 for the properties of the calendar; a BEGIN line
  // stands at the depth of the properties around it, its END at the same depth.
  int Depth = 0;
  QByteArray Component; // for a BEGIN or END line, the component's name in upper case
};

QList<TLine> Lines(const QByteArray &text);

// The component a note is read from: its BEGIN and END lines. It is the first top-level VEVENT or
// VJOURNAL (a child of the first VCALENDAR, or a component standing alone) without a
// RECURRENCE-ID, or else the first one with one; -1 for none.
struct TSpan {
  int Begin = -1;
  int End = -1;
  bool Found() const { return Begin >= 0 && End > Begin; }
};
TSpan NoteSpan(const QList<TLine> &lines);

// The END line that closes the component begun at line begin; -1 when it is not closed.
int EndOfComponent(const QList<TLine> &lines, int begin);

// The lines of the component that are its own properties (not those of its alarms or other
// components nested in it).
QList<int> OwnLines(const QList<TLine> &lines, const TSpan &span);
// The first of the component's own lines named name; -1 for none.
int OwnLine(const QList<TLine> &lines, const TSpan &span, const QByteArray &name);
// Where a new property of the component goes: in front of its first nested component, or of its
// END line.
int PropertyPlace(const QList<TLine> &lines, const TSpan &span);

// Line ends are the cards' rules (content lines both): the first line's end, and an object's
// CRs given back where a multiget's XML took them.
using card::LineEndOf;
using card::WithServerLineEnds;

} // namespace kel::ical
