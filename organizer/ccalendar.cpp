/*
 * Draws one month as a grid and lets the mouse, the keys and callers move the one selected date in
 * it. After construction date_ changes only in Step, which checks the range, repaints and notifies
 * accessibility, so the grid arithmetic can rely on a valid date. Painting and hit testing share
 * CellRect and DayAt, which keeps a click on the day drawn there. Note counts are not stored: the
 * counter is asked for them during each paint.
 */
#include "organizer/ccalendar.h"

#include "calendar/dates.h"
#include "calendar/today.h"
#include "organizer/calendar_accessible.h"
#include "ui/accessible_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace kel {
namespace {

constexpr int kLine = 1; // grid line width between cells
const QColor kWindow(255, 255, 255);
const QColor kFace(192, 192, 192);
const QColor kGridLine(192, 192, 192);
const QColor kHighlight(0, 0, 128);
const QColor kHighlightText(255, 255, 255);
const QColor kText(0, 0, 0);
// Indexed by column, so the order must match MonthOffset, which puts Sunday in column 0.
const char *const kDayNames[TCCalendar::kColumns] = {"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};

} // namespace

TCCalendar::TCCalendar(QWidget *parent) : QWidget(parent), date_(TodayDate()) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (!InRange(date_))
    date_ = QDate(2000, 1, 1);
  DescribeCalendar(this);
}

bool TCCalendar::InRange(const QDate &date) { return InCalendarRange(date); }

int TCCalendar::GetDateElement(int index) const {
  switch (index) {
  case 1:
    return date_.year();
  case 2:
    return date_.month();
  case 3:
    return date_.day();
  default:
    return 0;
  }
}

void TCCalendar::SetCalendarDate(const QDate &date) { Step(date); }

void TCCalendar::Step(const QDate &target) {
  // CheckedDate raises for a target out of range before date_ is touched. Choosing the current
  // date again returns here, with no repaint and no notification.
  if (CheckedDate(target) == date_)
    return;
  date_ = target;
  update();
  NotifyCurrentCell(this);
}

void TCCalendar::NextMonth() { Step(MonthOn(date_)); }
void TCCalendar::PrevMonth() { Step(MonthBack(date_)); }
void TCCalendar::NextYear() { Step(YearOn(date_)); }
void TCCalendar::PrevYear() { Step(YearBack(date_)); }

void TCCalendar::SetNoteCounter(TNoteCounter counter) {
  noteCounter_ = std::move(counter);
  update();
}

int TCCalendar::NoteCount(int day) const {
  if (!noteCounter_ || day < 1 || day > date_.daysInMonth())
    return 0;
  return noteCounter_(QDate(date_.year(), date_.month(), day));
}

// The division drops the remainder: a width of 224 gives (224 - 6) / 7 = 31, and the one pixel
// left over becomes a margin at the right.
int TCCalendar::ColumnWidth() const { return (width() - (kColumns - 1) * kLine) / kColumns; }
int TCCalendar::RowHeight() const { return (height() - (kRows - 1) * kLine) / kRows; }

QRect TCCalendar::CellRect(int column, int row) const {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows)
    return QRect();
  return QRect(column * (ColumnWidth() + kLine), row * (RowHeight() + kLine), ColumnWidth(),
               RowHeight());
}

// Sunday becomes 7 % 7 = 0 and Saturday stays 6. Even a 31-day month starting on Saturday ends at
// index 36, which is in row 6, so six rows of days are enough.
int TCCalendar::MonthOffset() const {
  // Qt numbers Monday 1 to Sunday 7; the grid's first column is Sunday.
  return QDate(date_.year(), date_.month(), 1).dayOfWeek() % kColumns;
}

int TCCalendar::DayAt(int column, int row) const {
  if (column < 0 || column >= kColumns || row < 1 || row >= kRows)
    return 0;
  // With an offset of 3, row 1 column 3 is 0 + 3 - 3 + 1 = day 1, and column 2 gives 0, a blank
  // cell.
  const int day = (row - 1) * kColumns + column - MonthOffset() + 1;
  return (day >= 1 && day <= date_.daysInMonth()) ? day : 0;
}

QRect TCCalendar::DayRect(int day) const {
  if (day < 1 || day > date_.daysInMonth())
    return QRect();
  // The inverse of DayAt: with an offset of 3, day 15 has index 17, so column 3 and row 3.
  const int index = MonthOffset() + day - 1;
  return CellRect(index % kColumns, 1 + index / kColumns);
}

int TCCalendar::DayAtPoint(const QPoint &pos) const {
  if (pos.x() < 0 || pos.y() < 0)
    return 0;
  // Each step is a cell plus the line after it. With cells 31 wide, x = 31 still divides to column
  // 0, and the CellRect test below rejects it as a line.
  const int column = pos.x() / (ColumnWidth() + kLine);
  const int row = pos.y() / (RowHeight() + kLine);
  // A point on a grid line or in the margin past the last cell belongs to no cell.
  if (!CellRect(column, row).contains(pos))
    return 0;
  return DayAt(column, row);
}

void TCCalendar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), kWindow);
  painter.setFont(font());

  // Lines between the cells.
  for (int column = 1; column < kColumns; ++column)
    painter.fillRect(column * (ColumnWidth() + kLine) - kLine, 0, kLine,
                     kRows * (RowHeight() + kLine) - kLine, kGridLine);
  for (int row = 1; row < kRows; ++row)
    painter.fillRect(0, row * (RowHeight() + kLine) - kLine,
                     kColumns * (ColumnWidth() + kLine) - kLine, kLine, kGridLine);

  for (int column = 0; column < kColumns; ++column) {
    const QRect cell = CellRect(column, 0);
    painter.fillRect(cell, kFace);
    painter.setPen(kText);
    painter.drawText(cell, Qt::AlignCenter, QString::fromLatin1(kDayNames[column]));
  }

  QFont marked = font();
  marked.setBold(true);
  bool bold = false; // the painter's font is set only where a marked day starts or ends a run
  for (int row = 1; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int day = DayAt(column, row);
      if (day == 0)
        continue;
      const QRect cell = CellRect(column, row);
      const bool selected = day == date_.day();
      if (selected)
        painter.fillRect(cell, kHighlight);
      painter.setPen(selected ? kHighlightText : kText);
      // The weekday row was drawn in the normal font, which matches bold being false at the first
      // day; the flag then carries over from row to row.
      if (const bool hasNotes = NoteCount(day) > 0; hasNotes != bold) {
        bold = hasNotes;
        painter.setFont(bold ? marked : font());
      }
      painter.drawText(cell, Qt::AlignCenter, QString::number(day));
      if (selected && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = cell;
        option.backgroundColor = kHighlight;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
      }
    }
  }
}

void TCCalendar::focusInEvent(QFocusEvent *event) {
  QWidget::focusInEvent(event);
  NotifyCurrentCell(this);
}

void TCCalendar::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  const int day = DayAtPoint(event->position().toPoint());
  if (day != 0)
    Step(QDate(date_.year(), date_.month(), day));
}

void TCCalendar::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton)
    return;
  const int day = DayAtPoint(event->position().toPoint());
  if (day == 0)
    return;
  // The first press of the double click has normally selected this day already, so Step often
  // returns early. It still has to come before the signal, as receivers read the date from the
  // calendar.
  Step(QDate(date_.year(), date_.month(), day));
  emit DblClick();
}

void TCCalendar::keyPressEvent(QKeyEvent *event) {
  int delta = 0;
  switch (event->key()) {
  case Qt::Key_Left:
    delta = -1;
    break;
  case Qt::Key_Right:
    delta = 1;
    break;
  case Qt::Key_Up:
    delta = -kColumns;
    break;
  case Qt::Key_Down:
    delta = kColumns;
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Enter takes the selected day as a double click on it does.
    event->accept();
    emit DblClick();
    return;
  default:
    QWidget::keyPressEvent(event);
    return;
  }
  // The selection moves only between the day cells of the shown month.
  const int day = date_.day() + delta;
  // From day 28 of a 31-day month, Down would give 35, so nothing moves; the key is still accepted
  // and does not pass to the parent.
  if (day >= 1 && day <= date_.daysInMonth())
    Step(QDate(date_.year(), date_.month(), day));
  event->accept();
}

} // namespace kel
