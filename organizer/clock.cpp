/*
 * Builds the time controls, writes the clock label on each timer tick and puts the date and time
 * into the record on request. The constructor builds and connects everything but leaves the timer
 * stopped; FormCreate sets the boxes and starts it. The calendar column and the field editor are
 * held by reference, so both must outlive this object's use of them.
 */
#include "organizer/clock.h"

#include "calendar/dates.h"
#include "calendar/today.h"
#include "organizer/calendar_column.h"
#include "organizer/field_editor.h"
#include "ui/controls.h"
#include "ui/guard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kel {

TClock::TClock(QWidget *c, const TCalendarColumn &calendar, TFieldEditor &editor)
    : QObject(c), calendar_(calendar), editor_(editor) {
  const QFont bold13 = FormFont(13, true);
  Button15 = MakeButton(c, "Button15", QStringLiteral("Da&te"), 85, 13, 75, 17);
  Button15->setToolTip(QStringLiteral("Put the calendar's date and the chosen time into the "
                                      "record (Alt+T)"));
  Label18 = MakeLabel(c, "Label18", QStringLiteral("Time:"), 8, 248, bold13);
  Label19 = MakeLabel(c, "Label19", QString(), 96, 248, FormFont(16, true), 120, 20);
  Label20 = MakeLabel(c, "Label20", QStringLiteral("hour"), 8, 272, bold13);
  QStringList hours;
  // The arguments are width 2, base 10 and fill 0, so 7 becomes 07.
  for (int h = 0; h < 24; ++h)
    hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
  ComboBox1 = MakeComboBox(c, "ComboBox1", hours, 56, 272, 41, 21);
  Label21 = MakeLabel(c, "Label21", QStringLiteral(" min"), 144, 272, bold13);
  QStringList minutes;
  // Steps of five give twelve entries, 00 to 55.
  for (int m = 0; m < 60; m += 5)
    minutes << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
  ComboBox2 = MakeComboBox(c, "ComboBox2", minutes, 184, 272, 41, 21);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  ConnectHandler(Timer1, &QTimer::timeout, this, &TClock::Timer1Timer);
  ConnectHandler(Button15, &QPushButton::clicked, this, &TClock::Button15Click);
}

void TClock::FormCreate() {
  ComboBox1->setCurrentText(QStringLiteral("00"));
  ComboBox2->setCurrentText(QStringLiteral("00"));
  // The first tick comes one interval after the start, so Label19 is first written a second later.
  Timer1->start();
}

void TClock::Timer1Timer() {
  Label19->setText(ClockText(TimeOfDay()));
  // Emitted last, so that receivers find the new time already in Label19.
  emit Ticked();
}

void TClock::Button15Click() {
  // Whatever the boxes and the date label hold goes in unchanged, in every record kind.
  editor_.WriteFieldText(2, ComboBox1->currentText() + QLatin1Char(':') + ComboBox2->currentText());
  editor_.WriteFieldText(1, calendar_.DateText());
  editor_.WriteFieldText(3, QString());
}

} // namespace kel
