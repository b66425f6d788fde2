#pragma once
// The organizer's work on the record book, below the windows: the book and the small state the
// main window's commands share (book path, record kind, the pick, the search's resume line and
// name, the twelve result rows), and the commands themselves as plain code. Each command loads
// the book file, works on its lines and, when it changed them, saves it atomically. It answers
// with one TAnswer (book/answer.h): what the window must show, what it must ask and the step
// after the reply, and the raised error that ended it. It never touches a widget.

#include "book/answer.h"
#include "book/book_change.h"
#include "book/note_index.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "core/file_stamp.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kel {

class TBookPresence;

inline constexpr int kPanelRows = 12;
// How long a change waits for another copy's lock on the book before it asks to try again.
inline constexpr int kLockWaitMs = 2000;

inline const char *const kNoKeyNotice = "Input Full Name or first letter";
inline const char *const kChooseRecordNotice = "Choose record";

// One row of the result panel.
struct TPanelRow {
  bool Filled = false; // shows a record and can be picked
  int LineIndex = 0;   // the record line's index in the book as the search loaded it
  QByteArray LineText; // the record line as the search read it
  bool Marked = false; // shows the picked picture (picked by a click or by the search's match)
  QByteArray Kind;     // the record's kind when a find filled the row; empty: RecordKind
};

enum class TSearchMode { smFresh, smContinue };

// The label of row 0 to 8 of the field editor for a record kind ("1" or "3").
QString FieldLabel(const QByteArray &kind, int row);
// The field editor as it shows a kind: its title and the nine labels.
TKindShown KindShown(const QByteArray &kind);
// The characters a field cannot hold without breaking its record line ("*", "#", CR, LF, NUL),
// named for a notice; empty when the fields are clean.
QString ForbiddenCharacters(const TRecordFields &fields);
// A name with every leading and trailing character of code 32 or below removed.
QByteArray TrimName(const QByteArray &name);
// A file name typed without an extension gets the dialog's default one, whichever dialog chose
// it.
QString WithDefaultSuffix(const QString &path, const QString &suffix);

class TBookSession {
public:
  TRecordBook Book;      // every record operation loads BookPath into it
  QString DataDir;       // with its trailing separator
  QString BookPath;      // the book file record operations load and save
  QByteArray RecordKind; // "1" address entries, "3" notes
  bool RecordSelected = false;
  int SelectedLine = 0;
  // The picked record line as the search read it: Delete and Edit remove SelectedLine only
  // while the book still holds this line there.
  QByteArray SelectedText;
  int ResumeLine = 0;
  QByteArray SearchName;
  std::array<TPanelRow, kPanelRows> PanelRows;
  bool BookLoadedThisRun = false; // some command has loaded a book since start

  // Where the commands read and write books: the files when unset. The fuzzer keeps its books
  // in memory through these, and so runs these very commands without file I/O.
  std::function<void(TRecordBook &book, const QString &path)> ReadBook;
  std::function<void(const TRecordBook &book, const QString &path)> WriteBook;
  // Where each change of the book goes as an undoable step; none in the fuzzer and most tests.
  TChangeLog *History = nullptr;
  int LockWaitMs = kLockWaitMs;

  // BookPath := DataDir + "Test.txt" for the data folder dir (with its trailing separator).
  void ResetBookPath(const QString &dir);
  // Loads BookPath into the book, unless the book holds it as it stands on disk: the file's
  // stamp is the one it had when the session last read or wrote it.
  void LoadBook();

  // The main window is created over the data folder dir: ResetBookPath, the status line shows
  // the book, the name header is the address one.
  TAnswer Start(const QString &dir);
  // The main window becomes the active window: address entries, no pick, the panel emptied
  // (its rows keep their states), the address labels and the phone headers.
  TAnswer Activate();
  // "Address Book" and "Notes": the kind, its labels, title, headers and status text; the
  // editor's values emptied, with letter (the letter box's text) in row 0.
  TAnswer ChooseKind(const QByteArray &kind, const QString &letter);

  // The dated notes of the book in use (BookPath) as the calendar's marks show them. Empty until
  // RefreshDatedNotes has found the book, and while it cannot be read.
  const TNoteIndex &DatedNotes() const;
  // Brings the dated notes up to the book file as it stands: nothing is read while its stamp is
  // the one it had when the session last read or wrote it (nor again after a read that failed,
  // until the file changes); the book is loaded when it changed (another copy of the program
  // wrote it) or was not loaded yet. Where the book in memory holds another file's lines (Save As
  // writes them), those stay, and only the notes are read from BookPath. True when the notes may
  // have changed. Does nothing while a change of the book is under way.
  bool RefreshDatedNotes();

  // The notes of one day, and the notes from a day on (the coming notes, from today), listed in
  // the panel twelve at a time in date and time order; NextNotes shows the next twelve (F3).
  // Picked, a row loads its note as a note.
  TAnswer ListDayNotes(const QDate &day);
  TAnswer ListComingNotes(const QDate &today);
  TAnswer NextNotes();
  // A list of notes is what the panel shows (F3 pages it); activation, a search, a find and
  // another book end it.
  bool NotesListed() const { return noteList_.has_value(); }

  // "Add": files the editor's fields under RecordKind, or answers with the notice.
  TAnswer AddRecord(const TRecordFields &fields);
  // Files one record as the first of its section (one change cycle), unless F0 gives no
  // section key or a field holds a character that would break the line: then the notice.
  TAnswer FileRecord(const QByteArray &kind, const TRecordFields &fields);

  // "Delete" and "Edit" (with the editor's fields): the pick is checked first, so that a pick
  // the book no longer holds is reported before the question whose Yes could not be carried
  // out; then the question, whose Yes runs DeletePicked or EditPicked.
  TAnswer Delete();
  TAnswer Edit(const TRecordFields &fields);
  // After Yes to "Delete?": removes the picked record line (one change cycle).
  TAnswer DeletePicked();
  // After Yes to "Edit?": replaces the picked record line by fields, filed under RecordKind as
  // the first of its section, in one change cycle.
  TAnswer EditPicked(const TRecordFields &fields);

  // "Search" and "Next  >" with the editor's row 0 as name. Neither writes the book.
  TAnswer Search(const QByteArray &name);
  TAnswer Next(const QByteArray &name);
  // One run: load the book, walk the section from its marker (fresh) or from the line after
  // ResumeLine (continue), fill the rows and answer with every filled row.
  TAnswer RunSearch(TSearchMode mode, const QByteArray &name);
  // Row n (1 and up; rows past 12 are not kept) shows record line `line` at book index
  // `index`; the record whose F0 equals the trimmed name is marked and shown at once.
  void FillRow(int n, const QByteArray &line, int index, const QByteArray &name, TAnswer &answer);
  // A click on row n (1 to 12): its record picked and shown; nothing for an empty row. A row a
  // find filled turns the editor to its record's kind.
  TAnswer PickRow(int n);

  // Find: the panel keeps what it shows until EndFind; Find lists the first twelve records of
  // any kind whose fields hold text (book/book_find.h), FindNext the next twelve. Neither
  // writes the book, and the book is read again only when its file changed.
  void BeginFind();
  TAnswer Find(const QString &text);
  TAnswer FindNext();
  TAnswer EndFind();
  QString FindText;
  int FindPage = 0; // the twelve shown: records FindPage * 12 + 1 and on

  // File, "New", "Open" and "Save As" over the data folder dir: ResetBookPath, then the
  // question or the file dialog, whose reply runs NewBook, OpenBook or SaveBookAs.
  TAnswer New(const QString &dir);
  TAnswer Open(const QString &dir);
  TAnswer SaveAs(const QString &dir);
  // New after Yes: a fresh book from the template in the scratch book "Db0.txt".
  TAnswer NewBook();
  // Open with a chosen file: it becomes the book record operations use.
  TAnswer OpenBook(const QString &path);
  // Save As with a chosen name (".txt" added when it has no extension): the book in memory is
  // written there. Right after start nothing is loaded yet, and writing the empty book would
  // wipe the chosen file, so BookPath is loaded first.
  TAnswer SaveBookAs(const QString &chosen);
  // The main window closes: the scratch book is emptied.
  TAnswer CloseBook();
  // The step an answer named, after the user's Yes or with the chosen path.
  TAnswer Proceed(const TStep &step, const QString &chosen = QString());

  // Undo (cwUndo) or redo (cwRedo) of a change the session made, on the book as it is on disk
  // now, in one change cycle: byte for byte from the backup of the other side while the book
  // is still as the change left it, else line by line; refused, with the notice, when the book
  // no longer holds the change's lines. retry is the step behind "try again" when the book is
  // busy.
  TAnswer ApplyChange(TBookChange &change, TChangeWay way, TChangeOutcome &outcome,
                      const std::function<TAnswer()> &retry);
  // A change made by a layer above the session (an import): one change cycle in which change
  // works on the book as it is on disk now and returns the step's name, or an empty name when it
  // changed nothing (nothing is then written). retry is the step behind "try again". afterSave,
  // when given, runs once the change is saved (or changed nothing), still under the lock.
  TAnswer ChangeBook(const std::function<QString(TRecordBook &book, TAnswer &answer)> &change,
                     std::function<TAnswer()> retry,
                     const std::function<void(TAnswer &answer)> &afterSave = {});
  // File, "Restore from Backup": the dialog of the book's backups, newest first.
  TAnswer RestoreBackup();
  // A backup chosen: the question that names it, whose Yes runs RestoreFrom.
  TAnswer ConfirmRestore(const QString &backupPath);
  // Puts the backup back as the book, one undoable change.
  TAnswer RestoreFrom(const QString &backupPath);

private:
  // The section key for fields, or a refused key with the notice set.
  TSectionKey CheckRecord(const QByteArray &kind, const TRecordFields &fields,
                          QString &notice) const;
  // The notice "Choose record" when nothing is picked, or when the book no longer holds the
  // picked line at its index (the pick is then dropped); empty when the pick stands.
  QString CheckPick();
  // Loads the book and tests that the picked line still stands at SelectedLine; drops the pick
  // when it does not.
  bool LoadPickedBook();
  // One change cycle on the book file at path: the lock (or, when another copy holds it past
  // LockWaitMs, the question whose Yes runs retry), then change.
  TAnswer ChangeCycle(const QString &path, std::function<TAnswer()> retry,
                      const std::function<void(TAnswer &)> &change);
  // Writes the book to path (WriteBook, or the file, keeping the replaced file as a backup and
  // the file's hard links); the backup made, or empty. A backup that could not be made and an
  // owner that could not be kept are said once, in the answer's notice.
  QString SaveBook(const QString &path, TAnswer &answer);
  // Writes the bytes of file over BookPath as SaveBook writes the book; the backup made.
  QString CopyIntoBook(const QString &file, TAnswer &answer);
  // After a write of path: thinning, the notices, the book's new stamp.
  void AfterWrite(const QString &path, const TWriteReport &report, const QString &failure,
                  TAnswer &answer);
  // Delete and Edit after Yes: the change cycle on the picked record.
  TAnswer ChangePicked(const QString &verb, std::function<TAnswer()> retry,
                       const std::function<void()> &change);
  // Ends a change the journal recorded: the save, then the step for the undo history.
  void SaveChange(const QString &name, std::vector<TLineEdit> &journal, TAnswer &answer);
  // The book in memory no longer is the file as it stands (changed, cleared or half changed).
  void ForgetLoadedBook() { loadedPath_.clear(); }
  // The undo history begins again: the session turns to another book.
  void ResetHistory();
  // BookPath for the status line, and once per book the word that another copy has it open.
  QString BookStatus();
  // BookPath as the status line shows it.
  QString ShownBookPath() const;
  // Open and Save As: ResetBookPath, then the book file dialog, whose file goes to step then.
  TAnswer ChooseBookFile(const QString &dir, TDialogKind kind, const QString &caption,
                         const QString &filter, const QString &suffix, TStepKind then);
  // ResetBookPath, with the status line naming the default book.
  TAnswer ResetToDefaultBook(const QString &dir);
  // The rows the last search filled, as the panel shows them.
  QList<TShownRow> ShownRows() const;

  // One page of the find's records; the status only, when a page past the first is empty.
  TAnswer RunFind(int page);

  // A list of dated notes in the panel: the days it covers and the page shown.
  struct TNoteList {
    QDate From;
    QDate To;
    bool OneDay = false;
    int Page = 0;
  };
  TAnswer RunNoteList(int page);
  std::optional<TNoteList> noteList_;
  // The dated notes of BookPath read apart from the book in memory, and the file state they
  // came from (or the read that failed there).
  enum class TNotesSource { nsNone, nsBook, nsApart };
  TNotesSource notesSource_ = TNotesSource::nsNone;
  TNoteIndex apartNotes_;
  QString notesPath_;
  TFileStamp notesStamp_;
  bool changing_ = false; // a change cycle is under way
  QString holdsPath_;     // the file whose lines (and the changes made to them) the book holds

  std::optional<std::array<TPanelRow, kPanelRows>> rowsBeforeFind_;
  QString loadedPath_; // the file the book holds as it stood at loadedStamp_
  TFileStamp loadedStamp_;
  bool backupFailureShown_ = false;
  bool ownerLossShown_ = false;
  std::shared_ptr<TBookPresence> presence_;
  QStringList sharedBooksShown_; // books whose sharing the status line has said
};

} // namespace kel
