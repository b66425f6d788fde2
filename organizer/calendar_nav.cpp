/*
 * Moves the month grid's date from the window's buttons and copies it into the date read-outs, and
 * also writes the clock label and the record's date and time fields. The widgets are all reached
 * through TOrganizer; TCalendarNav holds just a reference to it, so a fresh one can be made for
 * each signal. A step changes CCalendar1 first and then reads the date back from it.
 * CreateCalendar has to run before ConnectCalendarHandlers, which connects to the CCalendar1 it
 * sets.
 */
#include "organizer/calendar_nav.h"

#include "calendar/dates.h"
#include "calendar/today.h"
#include "organizer/ccalendar.h"
#include "organizer/field_editor.h"
#include "ui/guard.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kel {
void TCalendarNav::ShowCalendarDate(int edits) {
  // The date is built from the calendar's own parts, so no regional setting can change it.
  const TCCalendar &calendar = *org_.CCalendar1;
  const QDate d(calendar.GetDateElement(1), calendar.GetDateElement(2), calendar.GetDateElement(3));
  org_.Label2->setText(DateDdMmYy(d));
  // edits is a set of bits: edBoth is 3 and passes both tests, while edMonth is 2 and leaves Edit1
  // alone.
  if (edits & edYear)
    org_.Edit1->setText(FourDigits(d.year()));
  if (edits & edMonth)
    org_.Edit2->setText(TwoDigits(d.month()));
}

// A step that would leave the calendar's range raises before anything is written, so the
// calendar and the read-outs stay as they were.
void TCalendarNav::Button2Click() {
  org_.CCalendar1->NextMonth();
  ShowCalendarDate(edMonth);
}

void TCalendarNav::Button3Click() {
  org_.CCalendar1->PrevMonth();
  ShowCalendarDate(edMonth);
}

void TCalendarNav::Button4Click() {
  org_.CCalendar1->PrevYear();
  ShowCalendarDate(edYear);
}

void TCalendarNav::Button5Click() {
  org_.CCalendar1->NextYear();
  ShowCalendarDate(edYear);
}

// The grid has already moved its date when it emits DblClick, so the read-outs are all that is
// left to write.
void TCalendarNav::CCalendar1DblClick() { ShowCalendarDate(edBoth); }

void TCalendarNav::Button16Click() {
  const QDate today = TodayDate();
  org_.Label2->setText(DateDdMmYy(today));
  org_.CCalendar1->SetCalendarDate(today);
  org_.Edit1->setText(FourDigits(today.year()));
  org_.Edit2->setText(TwoDigits(today.month()));
}

void TCalendarNav::Timer1Timer() { org_.Label19->setText(ClockText(TimeOfDay())); }

void TCalendarNav::Button15Click() {
  // Whatever the boxes and the date label hold goes in unchanged, in every record kind.
  TFieldEditor editor(org_);
  // Hour 09 and minute 05 go into field 2 as 09:05.
  editor.WriteFieldText(2, org_.ComboBox1->currentText() + QLatin1Char(':') +
                               org_.ComboBox2->currentText());
  editor.WriteFieldText(1, org_.Label2->text());
  editor.WriteFieldText(3, QString());
}

void TCalendarNav::FormActivate() {
  // The parts are cut out by position: from 07.03.2024, mid(6, 4) gives 2024 and mid(3, 2) gives
  // 03.
  const QString today = DateDdMmYyyy(TodayDate());
  org_.Edit1->setText(today.mid(6, 4));
  org_.Edit2->setText(today.mid(3, 2));
  const TCCalendar &calendar = *org_.CCalendar1;
  org_.Label2->setText(DateNoZeros(
      QDate(calendar.GetDateElement(1), calendar.GetDateElement(2), calendar.GetDateElement(3))));
}

void CreateCalendar(TOrganizer &organizer) {
  // stackUnder works only between siblings, so the grid takes Panel1's parent; that also gives
  // both the same coordinates.
  QWidget *client = organizer.Panel1->parentWidget();
  auto *calendar = new TCCalendar(client);
  calendar->setObjectName(QStringLiteral("CCalendar1"));
  calendar->setGeometry(8, 69, 224, 141);
  calendar->stackUnder(organizer.Panel1);
  QWidget::setTabOrder(organizer.Edit2, calendar);
  organizer.CCalendar1 = calendar;
}

void ConnectCalendarHandlers(TOrganizer &o, QObject *context) {
  TOrganizer *org = &o;
  // The inner lambda copies the pointer and the handler, because nav and the parameter o are gone
  // when a signal arrives. The organizer itself must outlive the connections.
  auto nav = [org](void (TCalendarNav::*handler)()) {
    return Guarded([org, handler] { (TCalendarNav(*org).*handler)(); });
  };
  QObject::connect(o.Button2, &QPushButton::clicked, context, nav(&TCalendarNav::Button2Click));
  QObject::connect(o.Button3, &QPushButton::clicked, context, nav(&TCalendarNav::Button3Click));
  QObject::connect(o.Button4, &QPushButton::clicked, context, nav(&TCalendarNav::Button4Click));
  QObject::connect(o.Button5, &QPushButton::clicked, context, nav(&TCalendarNav::Button5Click));
  QObject::connect(o.Button16, &QPushButton::clicked, context, nav(&TCalendarNav::Button16Click));
  QObject::connect(o.Button15, &QPushButton::clicked, context, nav(&TCalendarNav::Button15Click));
  QObject::connect(o.CCalendar1, &TCCalendar::DblClick, context,
                   nav(&TCalendarNav::CCalendar1DblClick));
  QObject::connect(o.Timer1, &QTimer::timeout, context, nav(&TCalendarNav::Timer1Timer));
}

} // namespace kel
