#pragma once
// The organizer's work on the record book, below the windows: the book and the small state the
// main window's commands share (book path, record kind, the pick, the search's resume line and
// name, the twelve result rows), and the commands themselves as plain code. Each command loads
// the book file, works on its lines and, when it changed them, saves it atomically; it reports
// what the window must show (a notice, the rows, a record for the editor) as values and never
// touches a widget. File errors are raised as TRaisedError, as the book raises them.

#include "book/record_book.h"
#include "book/record_line.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kel {

inline constexpr int kPanelRows = 12;

inline const char *const kNoKeyNotice = "Input Full Name or first letter";
inline const char *const kChooseRecordNotice = "Choose record";

// One row of the result panel.
struct TPanelRow {
  bool Filled = false; // shows a record and can be picked
  int LineIndex = 0;   // the record line's index in the book as the search loaded it
  QByteArray LineText; // the record line as the search read it
  bool Marked = false; // shows the picked picture (picked by a click or by the search's match)
};

enum class TSearchMode { smFresh, smContinue };

// What a search run leaves for the window to show, besides the rows in PanelRows.
struct TSearchOutcome {
  QString Notice;                        // shown after the panel was emptied
  std::optional<QByteArray> RecordShown; // the record the run loads into the editor
  // A raised error that ended the walk (a section not closed before the book's end): the
  // rows filled so far stay shown and pickable, then the error is shown.
  QString Error;
};

// The label of row 0 to 8 of the field editor for a record kind ("1" or "3").
QString FieldLabel(const QByteArray &kind, int row);
// The characters a field cannot hold without breaking its record line ("*", "#", CR, LF, NUL),
// named for a notice; empty when the fields are clean.
QString ForbiddenCharacters(const TRecordFields &fields);
// A name with every leading and trailing character of code 32 or below removed.
QByteArray TrimName(const QByteArray &name);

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

  // BookPath := DataDir + "Test.txt" for the data folder dir (with its trailing separator).
  void ResetBookPath(const QString &dir);
  // Loads BookPath into the book.
  void LoadBook();

  // "Add": files the editor's fields under RecordKind. Returns the notice to show (empty when
  // the record was filed).
  QString AddRecord(const TRecordFields &fields);
  // Files one record as the first of its section (one change cycle), unless F0 gives no
  // section key or a field holds a character that would break the line: then the notice.
  QString FileRecord(const QByteArray &kind, const TRecordFields &fields);

  // Delete and Edit first check the pick, before their question is asked: the notice "Choose
  // record" when nothing is picked, or when the book no longer holds the picked line at its
  // index (the pick is then dropped). Empty when the question may be asked.
  QString CheckPick();
  // After Yes to "Delete?": removes the picked record line (one change cycle).
  QString DeletePicked();
  // After Yes to "Edit?": replaces the picked record line by fields, filed under RecordKind as
  // the first of its section, in one change cycle.
  QString EditPicked(const TRecordFields &fields);

  // "Search" and "Next  >" with the editor's row 0 as name. Neither writes the book.
  TSearchOutcome Search(const QByteArray &name);
  TSearchOutcome Next(const QByteArray &name);
  // One run: load the book, walk the section from its marker (fresh) or from the line after
  // ResumeLine (continue) and fill the rows.
  TSearchOutcome RunSearch(TSearchMode mode, const QByteArray &name);
  // Row n (1 and up; rows past 12 are not kept) shows record line `line` at book index
  // `index`; the record whose F0 equals the trimmed name is marked and shown at once.
  void FillRow(int n, const QByteArray &line, int index, const QByteArray &name,
               TSearchOutcome &outcome);
  // Picks the record of row n (1 to 12): the line for the editor, none for an empty row.
  std::optional<QByteArray> PickRow(int n);

  // File, "New" after Yes: a fresh book from the template in the scratch book "Db0.txt".
  void NewBook();
  // File, "Open" with a chosen file: it becomes the book record operations use.
  void OpenBook(const QString &path);
  // File, "Save As" with a chosen file: the book in memory is written there. Right after start
  // nothing is loaded yet, and writing the empty book would wipe the chosen file, so BookPath
  // is loaded first.
  void SaveBookAs(const QString &path);
  // The main window closes: the scratch book is emptied.
  void CloseBook();

private:
  // The section key for fields, or none with the notice set.
  std::optional<QByteArray> CheckRecord(const QByteArray &kind, const TRecordFields &fields,
                                        QString &notice) const;
  // Loads the book and tests that the picked line still stands at SelectedLine; drops the pick
  // when it does not.
  bool LoadPickedBook();
  // Writes the book to path (WriteBook, or the file).
  void SaveBook(const QString &path) const;
};

} // namespace kel
