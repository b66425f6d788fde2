#pragma once
// The month grid of the main window: seven columns (Sunday first) by seven rows, the weekday
// names in row 0 and the day numbers of one month in rows 1 to 6. It holds one date, shown
// selected. A click or an arrow key on a day moves the date quietly; a double click on a day
// moves it and then emits DblClick, and so does Enter for the selected day. Dates run from 1
// January 1 to 31 December 9999; a step outside raises "Invalid argument to date encode" and leaves
// the date as it was.

#include <QDate>
#include <QRect>
#include <QWidget>

#include <functional>

namespace kel {

class TCCalendar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kColumns = 7;
  static constexpr int kRows = 7;

  explicit TCCalendar(QWidget *parent = nullptr); // starts on TodayDate()

  // 1 year, 2 month, 3 day of the current date; 0 for any other index.
  int GetDateElement(int index) const;
  const QDate &CalendarDate() const { return date_; }
  // Raises "Invalid argument to date encode" for a date outside the calendar's range.
  void SetCalendarDate(const QDate &date);

  // The same day one month or one year on or back; a day past the end of the target month
  // becomes its last day (29 February a year on is 28 February).
  void NextMonth();
  void PrevMonth();
  void NextYear();
  void PrevYear();

  static bool InRange(const QDate &date);

  // How many notes a day holds, asked while painting; a day with notes is drawn bold. The owner
  // calls update() when the counts change.
  using TNoteCounter = std::function<int(const QDate &day)>;
  void SetNoteCounter(TNoteCounter counter);
  // The notes on a day of the shown month; 0 without a counter.
  int NoteCount(int day) const;

  // Grid geometry, in widget pixels: the cell at column, row, and the cell of a day of the
  // shown month (an empty rectangle for a day the month does not have).
  QRect CellRect(int column, int row) const;
  QRect DayRect(int day) const;
  // The day shown in a cell, or 0 for the header row and for empty cells.
  int DayAt(int column, int row) const;

signals:
  void DblClick();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

private:
  int ColumnWidth() const;
  int RowHeight() const;
  // The day under a point of the widget, or 0.
  int DayAtPoint(const QPoint &pos) const;
  // Grid index (0..41 over rows 1 to 6) of day 1 of the shown month.
  int MonthOffset() const;
  void Step(const QDate &target);

  QDate date_;
  TNoteCounter noteCounter_;
};

} // namespace kel
