#pragma once
// What an organizer command of the session leaves for the window, as one typed value: what to
// show (the result rows, a record for the field editor, the editor's kind, the panel's headers,
// the status line, a notice, an error) and at most one thing to ask, a question or a file
// dialog, together with the step the session takes after the user's Yes or chosen file.
// FollowAnswer shows it, asks, and hands the reply back to the session; the window, the tests
// and the fuzzer all follow answers through it, each with a view of its own.

#include "book/record_book.h"
#include "book/record_line.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kel {

class TBookSession;
struct TAnswer;

enum class TStepKind {
  skNone,
  skDeletePicked,
  skEditPicked,
  skNewBook,
  skOpenBook,
  skSaveBookAs,
  skRestoreChosen
};

// A step the session takes once the user has replied: Edit files the fields it was given. A
// command of a layer above the session (the exchange formats) gives its own step as Run, which
// takes the chosen path.
struct TStep {
  TStepKind Kind = TStepKind::skNone;
  TRecordFields Fields;
  std::function<TAnswer(const QString &chosen)> Run;
};

// A question with Yes and No; only No cancels.
struct TQuestion {
  QString Text;
  QString Caption;
  TStep OnYes;
};

enum class TDialogKind { dkOpen, dkSave };

// A file dialog; cancelling it ends the command.
struct TFileChoice {
  TDialogKind Kind = TDialogKind::dkOpen;
  QString Caption;
  QString Filter;
  QString Directory;
  QString DefaultSuffix;
  TStep OnChosen;                // taken with the chosen path
  bool MustExist = false;        // open: only an existing file can be chosen
  bool ConfirmOverwrite = false; // save: the dialog asks before an existing file is replaced
  // When set, the view writes into it the filter the user chose with the file (a format chosen
  // by its filter, such as one of two CSV layouts).
  std::shared_ptr<QString> ChosenFilter;
};

// One backup the restore dialog lists.
struct TBackupRow {
  QString Path;
  QDateTime Made;      // UTC
  qint64 Records = -1; // record lines it holds; -1 when it cannot be read
};

// The restore dialog: the book's backups, newest first; choosing one ends the command.
struct TBackupChoice {
  QString Caption;
  QString BookPath;
  QList<TBackupRow> Backups;
  TStep OnChosen; // taken with the chosen backup's path
};

// The user's mapping of an imported table's columns to the record fields.
struct TColumnReply {
  QList<int> Fields;             // per column: the field (0 to 8) it goes to, or -1 for none
  bool FirstRowIsHeader = false; // the first row names the columns and is not an entry
};

// The column dialog of an import whose columns no known layout names: a preview of the first
// rows and, per column, the field it goes to; cancelling it ends the command with nothing
// filed.
struct TColumnChoice {
  QString Caption;
  QString Prompt;
  QList<QStringList> Preview; // the first rows, as read
  QStringList FieldNames;     // the name of each field, F0 first
  TColumnReply Proposed;      // the mapping the dialog opens with
  std::function<TAnswer(const TColumnReply &reply)> OnChosen;
};

// One row of the result panel as shown.
struct TShownRow {
  int Row = 0;                       // 1 to 12
  std::array<QByteArray, 3> Columns; // F0, F1 and F2 of its record
  bool Marked = false;               // the picked picture instead of the record picture

  friend bool operator==(const TShownRow &, const TShownRow &) = default;
};

// The field editor's record kind as shown: the title over the grid and the nine row labels.
struct TKindShown {
  QString Title;
  std::array<QString, kFieldCount> Labels;
};

// The result panel's three column headers; a header is written only when given, its label
// sized to the text, except at the window's start, when the labels keep their laid-out size.
struct THeaders {
  std::optional<QString> Name;
  std::optional<QString> Second;
  std::optional<QString> Third;
  bool SizeToText = true;
};

struct TAnswer {
  std::optional<TKindShown> Kind;
  std::optional<QString> NewEntry; // the editor's values emptied, then row 0 holds this text
  THeaders Headers;
  std::optional<QList<TShownRow>> Rows; // the panel emptied, then these rows shown
  std::optional<QByteArray> Record;     // a record line loaded into the editor
  int PickedRow = 0;                    // a row whose icon now shows the picked picture
  std::optional<QString> Status;        // the status line's new text
  QString Notice;
  QString Error; // the raised error that ended the command
  std::optional<TQuestion> Question;
  std::optional<TFileChoice> FileChoice;
  std::optional<TBackupChoice> BackupChoice;
  std::optional<TColumnChoice> ColumnChoice;
};

// Where answers are shown and where the user's replies come from.
class TAnswerView {
public:
  virtual ~TAnswerView() = default;
  virtual void Show(const TAnswer &answer) = 0;
  // True for Yes.
  virtual bool Ask(const TQuestion &question) = 0;
  // The chosen path; empty when the dialog was cancelled.
  virtual QString ChooseFile(const TFileChoice &choice) = 0;
  // The chosen backup's path; empty when the dialog was cancelled (or the view has none).
  virtual QString ChooseBackup(const TBackupChoice &choice) {
    (void)choice;
    return QString();
  }
  // The columns' fields the user chose; nothing when the dialog was cancelled (or the view has
  // none).
  virtual std::optional<TColumnReply> ChooseColumns(const TColumnChoice &choice) {
    (void)choice;
    return std::nullopt;
  }
  // Runs a step of the session that reads or writes a book (the window shows the busy cursor
  // meanwhile when the book is large).
  virtual TAnswer RunStep(const std::function<TAnswer()> &step) { return step(); }
};

// Follows an answer to its end: shows it, asks its question or opens its dialog, hands the
// reply to the session and follows the session's next answer in the same way.
void FollowAnswer(TBookSession &session, TAnswer answer, TAnswerView &view);

} // namespace kel
