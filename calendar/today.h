#pragma once
// Today's date and the time of day as the calendar and the clock see them. Tests fix both so
// that results that depend on "today" or "now" are known in advance.

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kel {

QDate TodayDate();
QTime TimeOfDay();
// The present instant in the local time zone (what reminders compare due times with).
QDateTime CurrentDateTime();

namespace DateSeam {
void SetToday(const QDate &date);     // TodayDate() returns date from now on
void SetTimeOfDay(const QTime &time); // TimeOfDay() returns time from now on
// CurrentDateTime() returns now from here on, and TodayDate() and TimeOfDay() its date and
// time unless those are fixed on their own.
void SetNow(const QDateTime &now);
void Reset(); // back to the system clock
} // namespace DateSeam

} // namespace kel
