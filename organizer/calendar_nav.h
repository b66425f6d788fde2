#pragma once
// The calendar's part of the main window: the year and month buttons, "Today", the calendar's
// double click and the three date read-outs (Label2, the year edit Edit1, the month edit Edit2);
// the clock (Timer1 into Label19) and the "Date" button, which writes the date label and the
// hour and minute boxes into the field editor.

#include "organizer/organizer.h"

#include <QDate>
#include <QString>

class QObject;

namespace kel {

class TCalendarNav {
public:
  explicit TCalendarNav(TOrganizer &organizer) : org_(organizer) {}

  // Which read-outs ShowCalendarDate writes besides the date label.
  enum TEdits { edNone = 0, edYear = 1, edMonth = 2, edBoth = edYear | edMonth };

  // Label2 := the calendar's date as dd.mm.yy; then the year and/or month edit as asked.
  void ShowCalendarDate(int edits);

  void Button2Click();  // ">" month on
  void Button3Click();  // "<" month back
  void Button4Click();  // "<" year back
  void Button5Click();  // ">" year on
  void Button16Click(); // "Today"
  void CCalendar1DblClick();

  void Timer1Timer();
  void Button15Click(); // "Date"

  // The calendar's share of the main window's activation: the year and month edits from
  // today's date, the date label from the calendar's date without leading zeros.
  void FormActivate();

private:
  TOrganizer &org_;
};

// Creates the month grid CCalendar1 at its place in the main window, under Panel1, which
// covers its weekday row.
void CreateCalendar(TOrganizer &organizer);
// Connects the calendar buttons, the double click, "Date" and the clock; every handler runs
// guarded, and context ends the connections.
void ConnectCalendarHandlers(TOrganizer &organizer, QObject *context);

} // namespace kel
