#pragma once
// The calendar column of the main window: the year and month buttons (Button4, Button5,
// Button3, Button2), the year and month edits (Edit1, Edit2) with their labels, the month grid
// CCalendar1 under the weekday bar Panel1, "Today" (Button16) and the date label Label2.

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kel {

class TCCalendar;

class TCalendarColumn : public QObject {
  Q_OBJECT
public:
  explicit TCalendarColumn(QWidget *client);

  // The date label's text as it stands.
  QString DateText() const;

  // The marks: how many notes a day holds, asked while the month is drawn (days with notes are
  // drawn bold); UpdateMarks draws them again after the counts changed.
  void SetNoteCounter(std::function<int(const QDate &day)> counter);
  void UpdateMarks();

  void Button2Click();  // ">" month on
  void Button3Click();  // "<" month back
  void Button4Click();  // "<" year back
  void Button5Click();  // ">" year on
  void Button16Click(); // "Today"
  void CCalendar1DblClick();

  // The calendar's share of the main window's activation: the year and month edits from
  // today's date, the date label from the calendar's date without leading zeros.
  void FormActivate();

signals:
  // A double click on a day, or Enter on the calendar: the day's notes are to be listed.
  void DayChosen(const QDate &day);

private:
  // Which read-outs ShowCalendarDate writes besides the date label.
  enum TEdits { edNone = 0, edYear = 1, edMonth = 2, edBoth = edYear | edMonth };

  void CreateSteps(QWidget *client);
  void CreateCalendar(QWidget *client);
  void ConnectHandlers();
  // Label2 := the calendar's date as dd.mm.yy; then the year and/or month edit as asked.
  void ShowCalendarDate(int edits);
  // One step of the calendar's date, then the date label and the read-outs as asked.
  void StepCalendar(void (TCCalendar::*step)(), int edits);

  QPushButton *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
  QPushButton *Button16 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
  QLabel *Label16 = nullptr, *Label17 = nullptr;
  QLabel *Panel1 = nullptr;
  TCCalendar *CCalendar1 = nullptr;
  QLabel *Label2 = nullptr;
};

} // namespace kel
