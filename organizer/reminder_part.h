#pragma once
// The reminders of the main window: on the clock's tick it checks the book (book/reminders.h)
// when the minute turned, the book file changed, another book came into use, or the last check
// found the book busy; each note whose time came goes out as one desktop notification (title,
// date, time, first line of text) with an "Open" action that raises the main window and loads
// the note. The first check on a book gathers the notes that came due while the program was
// closed into one notification and lists them in the Reminders window. Where no notification
// service answers, the Reminders window lists the notes instead.

#include "book/reminders.h"
#include "core/file_stamp.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kel {

class TBookSession;
class TCommandView;
class TDesktopNotices;
class TReminderWindow;

class TReminderPart : public QObject {
  Q_OBJECT
public:
  TReminderPart(QWidget *form, TBookSession &session, TCommandView &view);

  // The clock's tick.
  void Tick();
  // Raises the main window and loads the note at line (found again by its text) as a note.
  void OpenNote(int line, const QByteArray &lineText);
  // The Reminders window once it has been shown; null before.
  TReminderWindow *Window() const;

  // The text of a gathered notification: "3 reminders while Kelvadore was closed".
  static QString MissedSummary(int count);

private:
  struct TSent {
    QList<TDueNote> Notes;
    bool Gathered = false;
    QString Heading;
  };
  void Deliver(const TReminderRound &round);
  int Remember(TSent sent);
  void ShowInWindow(int tag);
  void Open(int tag);

  QWidget *form_;
  TBookSession &session_;
  TCommandView &view_;
  TReminders reminders_;
  TDesktopNotices *notices_ = nullptr;
  QPointer<TReminderWindow> window_;
  QHash<int, TSent> sent_; // by tag, while their notification may still be opened
  int nextTag_ = 1;
  QString checkedPath_;
  qint64 checkedMinute_ = -1;
  TFileStamp checkedStamp_;
  bool busy_ = false;
};

} // namespace kel
