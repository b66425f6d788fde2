// The session's File commands: which book file the record operations use (New, Open), copies
// of the book in memory (Save As), the scratch book emptied at the end, and the steps the
// answers name after the user's reply.

#include "book/answered.h"
#include "book/book_lock.h"
#include "book/book_session.h"

#include <QDir>
#include <QFileInfo>

namespace kel {

// New, Open and Save As first put the session back on the default book, then return an answer
// holding a question or file choice tagged with a TStepKind. When the reply comes, Proceed maps
// that kind to the method that does the work. Those methods share BookPath, the in-memory Book and
// History, and the ones that write a book do so inside ChangeCycle.
QString WithDefaultSuffix(const QString &path, const QString &suffix) {
  // Only the file name is tested, so dots in folder names don't count. Any dot in it keeps the
  // path as it is: "friends" becomes "friends.txt", while "friends.old" stays.
  if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
    return path;
  return path + QLatin1Char('.') + suffix;
}

QString TBookSession::ShownBookPath() const { return QDir::toNativeSeparators(BookPath); }

QString TBookSession::BookStatus() {
  QString status = ShownBookPath();
  if (ReadBook)
    return status;
  if (!presence_)
    presence_ = std::make_shared<TBookPresence>();
  // Enter must stay the first operand: it also moves this copy's mark to BookPath, which has to
  // happen even for a book whose notice was already shown. The list limits the notice to once per
  // path in a session.
  if (presence_->Enter(BookPath) && !sharedBooksShown_.contains(BookPath)) {
    sharedBooksShown_.append(BookPath);
    status += QStringLiteral("   (another copy of Kelvadore has this book open)");
  }
  return status;
}

void TBookSession::ResetHistory() {
  if (History)
    History->Reset();
}

TAnswer TBookSession::Start(const QString &dir) {
  TAnswer answer = ResetToDefaultBook(dir);
  answer.Headers.Name = QStringLiteral("        Full name");
  answer.Headers.SizeToText = false;
  return answer;
}

// The start, New, Open and Save As begin on the default book of the data folder.
TAnswer TBookSession::ResetToDefaultBook(const QString &dir) {
  ResetBookPath(dir);
  // Without a note list, NextNotes returns an empty answer instead of paging on.
  noteList_.reset();
  ResetHistory();
  TAnswer answer;
  answer.Status = BookStatus();
  return answer;
}

TAnswer TBookSession::New(const QString &dir) {
  TAnswer answer = ResetToDefaultBook(dir);
  answer.Question = TQuestion{
      QStringLiteral("New"), QStringLiteral("New address book ?"), {TStepKind::skNewBook, {}, {}}};
  return answer;
}

TAnswer TBookSession::Open(const QString &dir) {
  return ChooseBookFile(dir, TDialogKind::dkOpen, QStringLiteral("Open"),
                        QStringLiteral("Text(*txt)"), QString(), TStepKind::skOpenBook);
}

TAnswer TBookSession::SaveAs(const QString &dir) {
  return ChooseBookFile(dir, TDialogKind::dkSave, QStringLiteral("Save  As"),
                        QStringLiteral("Text(*.txt)"), QStringLiteral("txt"),
                        TStepKind::skSaveBookAs);
}

TAnswer TBookSession::ChooseBookFile(const QString &dir, TDialogKind kind, const QString &caption,
                                     const QString &filter, const QString &suffix, TStepKind then) {
  TAnswer answer = ResetToDefaultBook(dir);
  TFileChoice choice;
  choice.Kind = kind;
  choice.Caption = caption;
  choice.Filter = filter;
  choice.Directory = DataDir;
  choice.DefaultSuffix = suffix;
  // Only the kind of step is stored here; the path arrives later as the chosen argument of
  // Proceed.
  choice.OnChosen.Kind = then;
  answer.FileChoice = std::move(choice);
  return answer;
}

// The status line names the book that record operations use from now on, also when the
// command failed after choosing it.
TAnswer TBookSession::NewBook() {
  BookPath = DataDir + QStringLiteral("Db0.txt");
  ResetHistory();
  TAnswer answer = ChangeCycle(
      BookPath, [this] { return NewBook(); },
      [&](TAnswer &changed) {
        // Loading comes first so that the template is appended to the book just loaded, not to
        // whatever Book held before.
        LoadBook();
        Book.AppendTemplate();
        SaveBook(BookPath, changed);
      });
  answer.Status = BookStatus();
  return answer;
}

TAnswer TBookSession::OpenBook(const QString &path) {
  return Answered([&](TAnswer &answer) {
    BookPath = path;
    ResetHistory();
    // Set before LoadBook, which can raise, so the status already names the new book if loading
    // fails.
    answer.Status = BookStatus();
    LoadBook();
  });
}

TAnswer TBookSession::SaveBookAs(const QString &chosen) {
  const QString path = WithDefaultSuffix(chosen, QStringLiteral("txt"));
  return ChangeCycle(
      path, [this, chosen] { return SaveBookAs(chosen); },
      [&](TAnswer &answer) {
        // A book already loaded in this run is written as it stands in memory, without another
        // read.
        if (!BookLoadedThisRun)
          LoadBook();
        SaveBook(path, answer);
      });
}

TAnswer TBookSession::CloseBook() {
  BookPath = DataDir + QStringLiteral("Db0.txt");
  return ChangeCycle(
      BookPath, [this] { return CloseBook(); },
      [&](TAnswer &answer) {
        // No LoadBook here, unlike NewBook: the old content is dropped, so the cleared book simply
        // replaces it.
        Book.Clear();
        SaveBook(BookPath, answer);
      });
}

TAnswer TBookSession::Proceed(const TStep &step, const QString &chosen) {
  switch (step.Kind) {
  case TStepKind::skDeletePicked:
    return DeletePicked();
  case TStepKind::skEditPicked:
    return EditPicked(step.Fields);
  case TStepKind::skNewBook:
    return NewBook();
  case TStepKind::skOpenBook:
    return OpenBook(chosen);
  case TStepKind::skSaveBookAs:
    return SaveBookAs(chosen);
  case TStepKind::skRestoreChosen:
    return ConfirmRestore(chosen);
  case TStepKind::skNone:
    break;
  }
  // Reached for skNone: an empty answer, with nothing changed.
  return TAnswer();
}

} // namespace kel
