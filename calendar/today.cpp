#include "calendar/today.h"

namespace kel {
namespace {
QDate g_fixedDate;
QTime g_fixedTime;
} // namespace

QDate TodayDate() { return g_fixedDate.isValid() ? g_fixedDate : QDate::currentDate(); }

QTime TimeOfDay() { return g_fixedTime.isValid() ? g_fixedTime : QTime::currentTime(); }

namespace DateSeam {
void SetToday(const QDate &date) { g_fixedDate = date; }
void SetTimeOfDay(const QTime &time) { g_fixedTime = time; }
void Reset() {
  g_fixedDate = QDate();
  g_fixedTime = QTime();
}
} // namespace DateSeam

} // namespace kel
