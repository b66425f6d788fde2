#pragma once
// The calendar's date rules: the fixed day-first date texts, the clock text, and the steps by a
// month or a year. Dates run from 1 January 1 to 31 December 9999; a step outside raises
// "Invalid argument to date encode".

#include <QDate>
#include <QString>
#include <QTime>

namespace kel {

// Date texts, day first with "." whatever the system's regional settings.
QString DateDdMmYy(const QDate &date);   // 05.03.06
QString DateDdMmYyyy(const QDate &date); // 05.03.2006
QString DateNoZeros(const QDate &date);  // 5.3.2006
QString ClockText(const QTime &time);    // 14:05:09
QString TwoDigits(int n);                // 03
QString FourDigits(int n);               // 2006

bool InCalendarRange(const QDate &date);
// The date itself, or the raised date error when it lies outside the calendar's range.
QDate CheckedDate(const QDate &date);

// The same day one month or one year on or back; a day past the end of the target month
// becomes its last day (29 February a year on is 28 February). Raise outside the range.
QDate MonthOn(const QDate &date);
QDate MonthBack(const QDate &date);
QDate YearOn(const QDate &date);
QDate YearBack(const QDate &date);

} // namespace kel
