#pragma once
// The "Reminders" window: a small list of the notes whose time has come, for when no desktop
// notification service takes them, and for the notes that came due while the program was
// closed. It is never modal and shows without taking the keyboard from the window the user is
// typing in. A row opened (double click, Enter or "Open") asks for its note to be loaded.

#include "book/reminders.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kel {

class TReminderWindow : public QWidget {
  Q_OBJECT
public:
  explicit TReminderWindow(QWidget *parent = nullptr);

  // Lists notes under heading (a window closed before starts empty again) and shows the window.
  void AddNotes(const QString &heading, const QList<TDueNote> &notes);

  // The date and time texts a reminder shows for a note: "18.12.2026" and "09:00", or "" for a
  // day note.
  static QString DateText(const TDueNote &note);
  static QString TimeText(const TDueNote &note);

signals:
  void OpenRequested(int line, const QByteArray &lineText);

private:
  void OpenCurrent();

  QLabel *heading_ = nullptr;
  QTreeWidget *list_ = nullptr;
  QPushButton *open_ = nullptr;
  QPushButton *close_ = nullptr;
};

} // namespace kel
