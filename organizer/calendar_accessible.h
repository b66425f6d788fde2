#pragma once
// What a screen reader reads of the month grid: a table of seven columns (Sunday first) and six
// week rows, each day's cell named by its full date and its notes ("Sunday, 20 December 2026,
// 2 notes"), the calendar's date selected and, with the keyboard focus, focused.

#include <QDate>
#include <QString>

class QWidget;

namespace kel {

class TCCalendar;

// The name of a day's cell: its date in full, then its notes when it has any.
QString CalendarDayName(const QDate &date, int notes);

// Makes the grid's interface for calendar (SetAccessibleMaker).
void DescribeCalendar(TCCalendar *calendar);

} // namespace kel
