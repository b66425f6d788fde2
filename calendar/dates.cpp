#include "calendar/dates.h"

#include "core/raised_error.h"

namespace kel {
namespace {

[[noreturn]] void RaiseDateEncode() {
  RaiseError(QStringLiteral("Invalid argument to date encode"));
}

} // namespace

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
QString FourDigits(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

QString DateDdMmYy(const QDate &date) {
  return TwoDigits(date.day()) + QLatin1Char('.') + TwoDigits(date.month()) + QLatin1Char('.') +
         TwoDigits(date.year() % 100);
}

QString DateDdMmYyyy(const QDate &date) {
  return TwoDigits(date.day()) + QLatin1Char('.') + TwoDigits(date.month()) + QLatin1Char('.') +
         FourDigits(date.year());
}

QString DateNoZeros(const QDate &date) {
  return QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString ClockText(const QTime &time) { return time.toString(QStringLiteral("HH:mm:ss")); }

bool InCalendarRange(const QDate &date) {
  return date.isValid() && date >= QDate(1, 1, 1) && date <= QDate(9999, 12, 31);
}

QDate CheckedDate(const QDate &date) {
  if (!InCalendarRange(date))
    RaiseDateEncode();
  return date;
}

// QDate clamps the day to the end of the target month for both kinds of step. Year 0 does not
// exist in QDate's calendar, so the steps back from year 1 are caught before QDate skips it.
QDate MonthOn(const QDate &date) { return CheckedDate(date.addMonths(1)); }

QDate MonthBack(const QDate &date) {
  if (date.year() == 1 && date.month() == 1)
    RaiseDateEncode();
  return CheckedDate(date.addMonths(-1));
}

QDate YearOn(const QDate &date) { return CheckedDate(date.addYears(1)); }

QDate YearBack(const QDate &date) {
  if (date.year() == 1)
    RaiseDateEncode();
  return CheckedDate(date.addYears(-1));
}

} // namespace kel
