#pragma once
// The clock and the time fields of the main window: the clock label Label19 that Timer1
// writes every second, the hour and minute boxes (ComboBox1, ComboBox2) with their labels, and
// the "Date" button (Button15), which writes the calendar's date label and the two boxes into
// the field editor.

#include <QObject>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace kel {

class TCalendarColumn;
class TFieldEditor;

class TClock : public QObject {
  Q_OBJECT
public:
  TClock(QWidget *client, const TCalendarColumn &calendar, TFieldEditor &editor);

  // The main window's creation: both boxes show "00" and the clock runs.
  void FormCreate();

  void Timer1Timer();
  void Button15Click(); // "Date"

signals:
  void Ticked(); // each tick, after the clock label is written (marks and reminders follow it)

private:
  const TCalendarColumn &calendar_;
  TFieldEditor &editor_;

  QPushButton *Button15 = nullptr;
  QLabel *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr, *Label21 = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
  QTimer *Timer1 = nullptr;
};

} // namespace kel
