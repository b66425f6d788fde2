#pragma once
// Today's date and the time of day as the calendar and the clock see them. Tests fix both so
// that results that depend on "today" or "now" are known in advance.

#include <QDate>
#include <QTime>

namespace kel {

QDate TodayDate();
QTime TimeOfDay();

namespace DateSeam {
void SetToday(const QDate &date);     // TodayDate() returns date from now on
void SetTimeOfDay(const QTime &time); // TimeOfDay() returns time from now on
void Reset();                         // back to the system clock
} // namespace DateSeam

} // namespace kel
