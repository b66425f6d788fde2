#include "organizer/calendar_accessible.h"

#include "organizer/ccalendar.h"
#include "ui/accessible_grid.h"

#include <QLocale>

namespace kel {
namespace {

// Week rows of the grid, under its row of weekday names.
constexpr int kWeeks = TCCalendar::kRows - 1;

class TCalendarAccessible : public TAccessibleGrid {
public:
  explicit TCalendarAccessible(TCCalendar *calendar)
      : TAccessibleGrid(calendar, QAccessible::Table) {}

  TCCalendar *Calendar() const { return static_cast<TCCalendar *>(widget()); }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Name)
      return QStringLiteral("Calendar, ") +
             QLocale(QLocale::English).toString(Calendar()->CalendarDate(), u"MMMM yyyy");
    return TAccessibleGrid::text(type);
  }

  int Rows() const override { return kWeeks; }
  int Columns() const override { return TCCalendar::kColumns; }
  QString CellName(int row, int column) const override {
    const int day = Calendar()->DayAt(column, row + 1);
    if (day == 0)
      return QString();
    const QDate &date = Calendar()->CalendarDate();
    return CalendarDayName(QDate(date.year(), date.month(), day), Calendar()->NoteCount(day));
  }
  QRect CellPlace(int row, int column) const override {
    return Calendar()->CellRect(column, row + 1);
  }
  bool CellUsable(int row, int column) const override {
    return Calendar()->DayAt(column, row + 1) != 0;
  }
  std::pair<int, int> CurrentCell() const override {
    const QRect day = Calendar()->DayRect(Calendar()->CalendarDate().day());
    for (int row = 0; row < kWeeks; ++row) {
      for (int column = 0; column < TCCalendar::kColumns; ++column) {
        if (Calendar()->CellRect(column, row + 1) == day)
          return {row, column};
      }
    }
    return {-1, -1};
  }
  QString ColumnName(int column) const override {
    // 7 January 2024 was a Sunday.
    return QLocale(QLocale::English).toString(QDate(2024, 1, 7 + column), u"dddd");
  }
  void PressCell(int row, int column) override {
    const int day = Calendar()->DayAt(column, row + 1);
    const QDate &date = Calendar()->CalendarDate();
    if (day != 0)
      Calendar()->SetCalendarDate(QDate(date.year(), date.month(), day));
  }
};

QAccessibleInterface *MakeCalendarAccessible(QWidget *widget) {
  // Asked for while the calendar is still being made or already half taken down, the widget is
  // no calendar yet or any more: Qt's plain widget interface answers then.
  auto *calendar = qobject_cast<TCCalendar *>(widget);
  return calendar ? new TCalendarAccessible(calendar) : nullptr;
}

} // namespace

QString CalendarDayName(const QDate &date, int notes) {
  QString name = QLocale(QLocale::English).toString(date, u"dddd, d MMMM yyyy");
  if (notes == 1)
    name += QStringLiteral(", 1 note");
  else if (notes > 1)
    name += QStringLiteral(", %1 notes").arg(notes);
  return name;
}

void DescribeCalendar(TCCalendar *calendar) {
  SetAccessibleMaker(calendar, MakeCalendarAccessible);
}

} // namespace kel
