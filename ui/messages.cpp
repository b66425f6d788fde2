#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kel {
namespace {

struct TSeam {
  bool Enabled = false;
  QQueue<bool> Answers;
  QQueue<QString> FileNames;
  QStringList Notices;
  QStringList Errors;
  QStringList Questions;
  QList<TFileDialogRequest> Dialogs;
  QQueue<int> ChoiceRows;
  QList<TChoiceRequest> Choices;
  QQueue<std::optional<TColumnsAnswer>> ColumnAnswers;
  QList<TColumnsRequest> ColumnDialogs;
  QQueue<QString> Filters;
  std::function<void(const QString &, const QString &, bool)> QuestionAsked;
};

TSeam &Seam() {
  static TSeam seam;
  return seam;
}

QWidget *DialogParent() { return QApplication::activeWindow(); }

// Room in a title bar besides the caption: the frame's buttons, its icon and its margins, in
// logical pixels (a window manager's frame scales with the screen as the program does).
constexpr int kTitleBarAllowance = 120;

// A message box sizes itself to its text and buttons and takes no minimum width; a spacer across
// its grid makes it as wide as its caption needs.
std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString &caption,
                                     const QString &text, QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, DialogParent());
  if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
    grid->addItem(
        new QSpacerItem(CaptionNeededWidth(caption), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
  } else {
    box->setMinimumWidth(CaptionNeededWidth(caption));
  }
  return box;
}

QString SeamFileName(const TFileDialogRequest &request) {
  TSeam &seam = Seam();
  seam.Dialogs.append(request);
  const QString filter = seam.Filters.isEmpty() ? QString() : seam.Filters.dequeue();
  if (request.ChosenFilter)
    *request.ChosenFilter = filter;
  return seam.FileNames.isEmpty() ? QString() : seam.FileNames.dequeue();
}

} // namespace

int CaptionNeededWidth(const QString &caption) {
  const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
  return metrics.horizontalAdvance(caption) + kTitleBarAllowance;
}

std::unique_ptr<QMessageBox> MakeNoticeBox(const QString &text) {
  return MakeBox(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> MakeQuestionBox(const QString &text, const QString &caption) {
  return MakeBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
}

std::unique_ptr<QMessageBox> MakeErrorBox(const QString &text) {
  return MakeBox(QMessageBox::Critical, QString::fromLatin1(kAppTitle), ErrorBoxText(text),
                 QMessageBox::Ok);
}

QString ErrorBoxText(const QString &text) {
  return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

void ShowNotice(const QString &text) {
  if (Seam().Enabled) {
    Seam().Notices.append(text);
    return;
  }
  MakeNoticeBox(text)->exec();
}

bool AskQuestion(const QString &text, const QString &caption) {
  if (Seam().Enabled) {
    Seam().Questions.append(caption + QLatin1Char('|') + text);
    const bool yes = Seam().Answers.isEmpty() ? true : Seam().Answers.dequeue();
    if (Seam().QuestionAsked)
      Seam().QuestionAsked(caption, text, yes);
    return yes;
  }
  return MakeQuestionBox(text, caption)->exec() != QMessageBox::No;
}

void ShowRaisedError(const QString &text) {
  const QString shown = ErrorBoxText(text);
  if (Seam().Enabled) {
    Seam().Errors.append(shown);
    return;
  }
  MakeErrorBox(text)->exec();
}

QString AskOpenFileName(QWidget *parent, const TFileDialogRequest &request) {
  if (Seam().Enabled)
    return SeamFileName(request);
  QFileDialog dialog(parent, request.Caption, request.Directory, request.Filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name of a file that does not exist is accepted once the user agrees to create it.
  dialog.setFileMode(request.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString path = dialog.selectedFiles().constFirst();
    if (QFileInfo::exists(path))
      return path;
    const QString text = QStringLiteral("%1\nThis file does not exist.\nCreate the file?")
                             .arg(QDir::toNativeSeparators(path));
    if (QMessageBox::question(&dialog, request.Caption, text) == QMessageBox::Yes)
      return path;
  }
  return QString();
}

QString AskSaveFileName(QWidget *parent, const TFileDialogRequest &request) {
  if (Seam().Enabled)
    return SeamFileName(request);
  QFileDialog dialog(parent, request.Caption, request.Directory, request.Filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
  dialog.setDefaultSuffix(request.DefaultSuffix);
  // With several formats to choose from, a name typed without an extension gets the chosen
  // filter's.
  if (!request.DefaultSuffix.isEmpty()) {
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &f) {
      static const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
      const QRegularExpressionMatch match = extension.match(f);
      if (match.hasMatch())
        dialog.setDefaultSuffix(match.captured(1));
    });
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  if (request.ChosenFilter)
    *request.ChosenFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles().constFirst();
}

namespace {

// A dialog's caption and its prompt, word-wrapped at the top of its column layout.
QVBoxLayout *StartDialog(QDialog &dialog, const QString &caption, const QString &prompt) {
  dialog.setWindowTitle(caption);
  auto *layout = new QVBoxLayout(&dialog);
  auto *label = new QLabel(prompt, &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  return layout;
}

} // namespace

int AskChoice(QWidget *parent, const TChoiceRequest &request) {
  if (Seam().Enabled) {
    Seam().Choices.append(request);
    return Seam().ChoiceRows.isEmpty() ? -1 : Seam().ChoiceRows.dequeue();
  }
  QDialog dialog(parent);
  QVBoxLayout *layout = StartDialog(dialog, request.Caption, request.Prompt);
  auto *list = new QTreeWidget(&dialog);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setHeaderLabels(request.Headers);
  for (const QStringList &row : request.Rows)
    list->addTopLevelItem(new QTreeWidgetItem(row));
  for (int column = 0; column < request.Headers.size(); ++column)
    list->resizeColumnToContents(column);
  if (!request.Rows.isEmpty())
    list->setCurrentItem(list->topLevelItem(0));
  layout->addWidget(list);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(request.ChooseText);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
  dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 320)));
  if (dialog.exec() != QDialog::Accepted || !list->currentItem())
    return -1;
  return list->indexOfTopLevelItem(list->currentItem());
}

std::optional<TColumnsAnswer> AskColumns(QWidget *parent, const TColumnsRequest &request) {
  if (Seam().Enabled) {
    Seam().ColumnDialogs.append(request);
    return Seam().ColumnAnswers.isEmpty() ? std::nullopt : Seam().ColumnAnswers.dequeue();
  }
  QDialog dialog(parent);
  QVBoxLayout *layout = StartDialog(dialog, request.Caption, request.Prompt);
  qsizetype columns = request.Fields.size();
  for (const QStringList &row : request.Preview)
    columns = std::max(columns, row.size());
  auto *table = new QTableWidget(static_cast<int>(request.Preview.size()) + 1,
                                 static_cast<int>(columns), &dialog);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  QList<QComboBox *> boxes;
  for (int column = 0; column < columns; ++column) {
    auto *box = new QComboBox(table);
    box->addItem(QStringLiteral("(none)"), -1);
    for (int field = 0; field < request.FieldNames.size(); ++field)
      box->addItem(request.FieldNames[field], field);
    box->setCurrentIndex(std::max(0, box->findData(request.Fields.value(column, -1))));
    table->setCellWidget(0, column, box);
    boxes.append(box);
    for (int row = 0; row < request.Preview.size(); ++row)
      table->setItem(row + 1, column, new QTableWidgetItem(request.Preview[row].value(column)));
  }
  table->resizeColumnsToContents();
  layout->addWidget(table);
  auto *header = new QCheckBox(QStringLiteral("The first row names the columns"), &dialog);
  header->setChecked(request.FirstRowIsHeader);
  layout->addWidget(header);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(request.ChooseText);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 360)));
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  TColumnsAnswer answer;
  answer.FirstRowIsHeader = header->isChecked();
  for (QComboBox *box : boxes)
    answer.Fields.append(box->currentData().toInt());
  return answer;
}

namespace MessageSeam {
void Enable() { Seam().Enabled = true; }
bool Enabled() { return Seam().Enabled; }
void Reset() {
  TSeam kept;
  kept.Enabled = Seam().Enabled;
  kept.QuestionAsked = std::move(Seam().QuestionAsked);
  Seam() = std::move(kept);
}
void QueueAnswer(bool yes) { Seam().Answers.enqueue(yes); }
void QueueFileName(const QString &path) { Seam().FileNames.enqueue(path); }
QStringList Notices() { return Seam().Notices; }
QStringList Errors() { return Seam().Errors; }
QStringList Questions() { return Seam().Questions; }
QList<TFileDialogRequest> FileDialogs() { return Seam().Dialogs; }
void QueueChoice(int row) { Seam().ChoiceRows.enqueue(row); }
QList<TChoiceRequest> Choices() { return Seam().Choices; }
void QueueColumns(const QList<int> &fields, bool firstRowIsHeader) {
  Seam().ColumnAnswers.enqueue(TColumnsAnswer{fields, firstRowIsHeader});
}
void QueueColumnsCancelled() { Seam().ColumnAnswers.enqueue(std::nullopt); }
QList<TColumnsRequest> ColumnDialogs() { return Seam().ColumnDialogs; }
void QueueFilter(const QString &filter) { Seam().Filters.enqueue(filter); }
void OnQuestion(std::function<void(const QString &, const QString &, bool)> asked) {
  Seam().QuestionAsked = std::move(asked);
}
} // namespace MessageSeam

} // namespace kel
