#include "organizer/calendar_column.h"

#include "calendar/dates.h"
#include "calendar/today.h"
#include "organizer/ccalendar.h"
#include "ui/controls.h"
#include "ui/guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kel {

TCalendarColumn::TCalendarColumn(QWidget *client) : QObject(client) {
  CreateSteps(client);
  CreateCalendar(client);
  ConnectHandlers();
}

// The year and month steps with their edits and labels: the top of the column.
void TCalendarColumn::CreateSteps(QWidget *c) {
  const QFont bold13 = FormFont(13, true);
  Button4 = MakeButton(c, "Button4", QStringLiteral("<"), 8, 8, 25, 25, &bold13);
  Button5 = MakeButton(c, "Button5", QStringLiteral(">"), 40, 8, 25, 25, &bold13);
  Button3 = MakeButton(c, "Button3", QStringLiteral("<"), 176, 8, 25, 25, &bold13);
  Button2 = MakeButton(c, "Button2", QStringLiteral(">"), 208, 8, 25, 25, &bold13);
  // The step buttons have no letter to underline: they take the usual calendar keys.
  Button3->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageUp));
  Button2->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageDown));
  Button4->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageUp));
  Button5->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageDown));
  Button3->setToolTip(QStringLiteral("Month back (Alt+PgUp)"));
  Button2->setToolTip(QStringLiteral("Month on (Alt+PgDown)"));
  Button4->setToolTip(QStringLiteral("Year back (Ctrl+Alt+PgUp)"));
  Button5->setToolTip(QStringLiteral("Year on (Ctrl+Alt+PgDown)"));
  Edit1 = Place(new QLineEdit(c), "Edit1", 8, 40, 57, 21);
  Label16 = MakeLabel(c, "Label16", QStringLiteral("Year"), 72, 41, bold13);
  Label17 = MakeLabel(c, "Label17", QStringLiteral("Month"), 128, 41, bold13);
  Edit2 = Place(new QLineEdit(c), "Edit2", 176, 40, 57, 21);
  // Readers name the edits by their labels and the arrow buttons by what they do.
  Label16->setBuddy(Edit1);
  Label17->setBuddy(Edit2);
  Edit1->setAccessibleName(QStringLiteral("Year"));
  Edit2->setAccessibleName(QStringLiteral("Month"));
  Button3->setAccessibleName(QStringLiteral("Month back"));
  Button2->setAccessibleName(QStringLiteral("Month on"));
  Button4->setAccessibleName(QStringLiteral("Year back"));
  Button5->setAccessibleName(QStringLiteral("Year on"));
}

// The month grid with the weekday bar over its top row, "Today" and the date label.
void TCalendarColumn::CreateCalendar(QWidget *c) {
  Panel1 =
      MakePanel(c, "Panel1", QStringLiteral(" San    Mon    Tue   Wed    Thu      Fri      Sat"), 8,
                66, 225, 25, Qt::AlignLeft, FormFont(11, false));
  CCalendar1 = Place(new TCCalendar(c), "CCalendar1", 8, 69, 224, 141);
  CCalendar1->stackUnder(Panel1);
  Panel1->setAccessibleName(QStringLiteral("Weekdays"));
  const QFont bold13 = FormFont(13, true);
  Button16 = MakeButton(c, "Button16", QStringLiteral("Toda&y"), 8, 221, 73, 20, &bold13);
  Button16->setToolTip(QStringLiteral("Show today's date in the calendar (Alt+Y)"));
  Label2 = MakeLabel(c, "Label2", QString(), 96, 224, FormFont(16, true), 121, 20);
}

void TCalendarColumn::ConnectHandlers() {
  const auto clicked = &QPushButton::clicked;
  ConnectHandler(Button2, clicked, this, &TCalendarColumn::Button2Click);
  ConnectHandler(Button3, clicked, this, &TCalendarColumn::Button3Click);
  ConnectHandler(Button4, clicked, this, &TCalendarColumn::Button4Click);
  ConnectHandler(Button5, clicked, this, &TCalendarColumn::Button5Click);
  ConnectHandler(Button16, clicked, this, &TCalendarColumn::Button16Click);
  ConnectHandler(CCalendar1, &TCCalendar::DblClick, this, &TCalendarColumn::CCalendar1DblClick);
}

QString TCalendarColumn::DateText() const { return Label2->text(); }

void TCalendarColumn::ShowCalendarDate(int edits) {
  // The date is built from the calendar's own parts, so no regional setting can change it.
  const TCCalendar &calendar = *CCalendar1;
  const QDate d(calendar.GetDateElement(1), calendar.GetDateElement(2), calendar.GetDateElement(3));
  Label2->setText(DateDdMmYy(d));
  if (edits & edYear)
    Edit1->setText(FourDigits(d.year()));
  if (edits & edMonth)
    Edit2->setText(TwoDigits(d.month()));
}

// A step that would leave the calendar's range raises before anything is written, so the
// calendar and the read-outs stay as they were.
void TCalendarColumn::StepCalendar(void (TCCalendar::*step)(), int edits) {
  (CCalendar1->*step)();
  ShowCalendarDate(edits);
}

void TCalendarColumn::Button2Click() { StepCalendar(&TCCalendar::NextMonth, edMonth); }
void TCalendarColumn::Button3Click() { StepCalendar(&TCCalendar::PrevMonth, edMonth); }
void TCalendarColumn::Button4Click() { StepCalendar(&TCCalendar::PrevYear, edYear); }
void TCalendarColumn::Button5Click() { StepCalendar(&TCCalendar::NextYear, edYear); }

void TCalendarColumn::CCalendar1DblClick() {
  ShowCalendarDate(edBoth);
  emit DayChosen(CCalendar1->CalendarDate());
}

void TCalendarColumn::SetNoteCounter(std::function<int(const QDate &day)> counter) {
  CCalendar1->SetNoteCounter(std::move(counter));
}

void TCalendarColumn::UpdateMarks() { CCalendar1->update(); }

void TCalendarColumn::Button16Click() {
  const QDate today = TodayDate();
  Label2->setText(DateDdMmYy(today));
  CCalendar1->SetCalendarDate(today);
  Edit1->setText(FourDigits(today.year()));
  Edit2->setText(TwoDigits(today.month()));
}

void TCalendarColumn::FormActivate() {
  const QString today = DateDdMmYyyy(TodayDate());
  Edit1->setText(today.mid(6, 4));
  Edit2->setText(today.mid(3, 2));
  const TCCalendar &calendar = *CCalendar1;
  Label2->setText(DateNoZeros(
      QDate(calendar.GetDateElement(1), calendar.GetDateElement(2), calendar.GetDateElement(3))));
}

} // namespace kel
