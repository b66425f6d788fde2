#pragma once
// How the main window follows the book session's answers: it shows them on the field editor,
// the result panel and the status line, shows notices and errors, asks the questions and
// opens the file dialogs they name, and hands the replies back to the session. While a step
// works on a large book the busy cursor shows.

#include "book/answer.h"
#include "book/book_session.h"
#include "ui/busy_cursor.h"

#include <functional>

class QWidget;

namespace kel {

class TFieldEditor;
class TResultPanel;
class TStatusLine;

class TCommandView : public TAnswerView {
public:
  TCommandView(TBookSession &session, QWidget *form, TFieldEditor &editor, TResultPanel &panel,
               TStatusLine &status)
      : session_(session), form_(form), editor_(editor), panel_(panel), status_(status) {}

  // Runs a session command that reads or writes a book, then follows its answer.
  void Run(const std::function<TAnswer()> &command) { Follow(RunStep(command)); }
  // Follows an answer the session gave at once; then AfterCommand.
  void Follow(TAnswer answer) {
    FollowAnswer(session_, std::move(answer), *this);
    if (AfterCommand)
      AfterCommand();
  }
  // Runs after every command followed (the window draws the calendar's marks again).
  std::function<void()> AfterCommand;

  // Runs work on the book with the busy cursor shown while it runs when the book file is large
  // enough for the work to take a noticeable time.
  template <class F> auto WhileBusy(F &&work) {
    const TBusyCursor busy(BookIsLarge());
    return work();
  }

  void Show(const TAnswer &answer) override;
  bool Ask(const TQuestion &question) override;
  QString ChooseFile(const TFileChoice &choice) override;
  QString ChooseBackup(const TBackupChoice &choice) override;
  std::optional<TColumnReply> ChooseColumns(const TColumnChoice &choice) override;
  TAnswer RunStep(const std::function<TAnswer()> &step) override { return WhileBusy(step); }

  // The window the dialogs belong to.
  QWidget *Form() const { return form_; }

private:
  bool BookIsLarge() const;

  TBookSession &session_;
  QWidget *form_;
  TFieldEditor &editor_;
  TResultPanel &panel_;
  TStatusLine &status_;
};

} // namespace kel
