/*
 * Answers date and time queries from three shared overrides; an invalid one counts as not set, so
 * the system clock is read.
 */
#include "calendar/today.h"

namespace kel {
namespace {
QDate g_fixedDate;
QTime g_fixedTime;
QDateTime g_fixedNow;
} // namespace

QDate TodayDate() {
  if (g_fixedDate.isValid())
    return g_fixedDate;
  // Local conversion comes first: 23:30 UTC is already the next day at UTC+1.
  return g_fixedNow.isValid() ? g_fixedNow.toLocalTime().date() : QDate::currentDate();
}

QTime TimeOfDay() {
  if (g_fixedTime.isValid())
    return g_fixedTime;
  return g_fixedNow.isValid() ? g_fixedNow.toLocalTime().time() : QTime::currentTime();
}

QDateTime CurrentDateTime() {
  // A date or time fixed on its own has no effect here.
  return g_fixedNow.isValid() ? g_fixedNow.toLocalTime() : QDateTime::currentDateTime();
}

namespace DateSeam {
void SetToday(const QDate &date) { g_fixedDate = date; }
void SetTimeOfDay(const QTime &time) { g_fixedTime = time; }
void SetNow(const QDateTime &now) { g_fixedNow = now; }
void Reset() {
  g_fixedDate = QDate();
  g_fixedTime = QTime();
  g_fixedNow = QDateTime();
}
} // namespace DateSeam

} // namespace kel
