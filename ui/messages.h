#pragma once
// Notices, questions, the raised-error box and the file dialogs, in one place so that tests can
// answer them: with the test seam on, nothing modal ever opens; questions and file dialogs take
// queued answers and everything shown is recorded.

#include "core/version.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace kel {

// A modal notice: application title as caption, the text and one OK button, no icon.
void ShowNotice(const QString &text);
// A question box with Yes and No and the question icon. Only No cancels: returns false for No.
bool AskQuestion(const QString &text, const QString &caption);
// The raised-error box: application title, the text with "." added when missing, error icon.
void ShowRaisedError(const QString &text);
// The text as the error box shows it.
QString ErrorBoxText(const QString &text);

// The three boxes as the calls above show them, made but not opened. Each is at least as wide
// as its caption needs.
std::unique_ptr<QMessageBox> MakeNoticeBox(const QString &text);
std::unique_ptr<QMessageBox> MakeQuestionBox(const QString &text, const QString &caption);
std::unique_ptr<QMessageBox> MakeErrorBox(const QString &text);
// The width a window needs for its whole caption in a window manager's title bar: the caption
// in the title bar's font and room for the frame's buttons and margins.
int CaptionNeededWidth(const QString &caption);

struct TFileDialogRequest {
  QString Caption;
  QString Filter;
  QString Directory;
  QString DefaultSuffix;
  bool MustExist = false;          // open: only an existing file can be chosen
  bool ConfirmOverwrite = false;   // save: ask before replacing an existing file
  QString *ChosenFilter = nullptr; // when set, receives the filter the user chose
};
// The open and save dialogs; an empty result means the user cancelled.
QString AskOpenFileName(QWidget *parent, const TFileDialogRequest &request);
QString AskSaveFileName(QWidget *parent, const TFileDialogRequest &request);

// A dialog that lists rows in columns (the backups to restore); OK takes the row picked, as does
// a double click or Enter.
struct TChoiceRequest {
  QString Caption;
  QString Prompt;
  QStringList Headers;
  QList<QStringList> Rows;
  QString ChooseText; // the OK button's text
};
// The chosen row's index; -1 when the user cancelled.
int AskChoice(QWidget *parent, const TChoiceRequest &request);

// A dialog that maps the columns of a table to fields: a preview of the first rows and, over
// each column, a combo box of the fields it can go to or "(none)"; a check box says whether the
// first row names the columns. OK takes the mapping.
struct TColumnsRequest {
  QString Caption;
  QString Prompt;
  QList<QStringList> Preview;
  QStringList FieldNames;
  QList<int> Fields; // per column, the field chosen at the start; -1 for none
  bool FirstRowIsHeader = false;
  QString ChooseText; // the OK button's text
};
struct TColumnsAnswer {
  QList<int> Fields;
  bool FirstRowIsHeader = false;
};
// The mapping chosen; nothing when the user cancelled.
std::optional<TColumnsAnswer> AskColumns(QWidget *parent, const TColumnsRequest &request);

// Test seam.
namespace MessageSeam {
void Enable(); // no modal loop opens from now on
bool Enabled();
void Reset();                            // forget what was shown and queued
void QueueAnswer(bool yes);              // answer to the next question
void QueueFileName(const QString &path); // answer to the next file dialog ("" = cancel)
QStringList Notices();
QStringList Errors();    // texts as shown, "." included
QStringList Questions(); // "caption|text"
QList<TFileDialogRequest> FileDialogs();
void QueueChoice(int row); // answer to the next list dialog (-1 = cancel)
QList<TChoiceRequest> Choices();
// The answer to the next column dialog; with none queued the dialog is cancelled.
void QueueColumns(const QList<int> &fields, bool firstRowIsHeader = false);
void QueueColumnsCancelled();
QList<TColumnsRequest> ColumnDialogs();
// The filter reported as chosen with the next file name (default: none).
void QueueFilter(const QString &filter);
// Called as each question is answered, with its caption, text and answer, at the moment the
// program asks; kept across Reset.
void OnQuestion(std::function<void(const QString &caption, const QString &text, bool yes)> asked);
} // namespace MessageSeam

} // namespace kel
