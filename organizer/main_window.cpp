#include "organizer/main_window.h"

#include "core/data_dir.h"
#include "organizer/calendar_nav.h"
#include "organizer/ccalendar.h"
#include "organizer/field_editor.h"
#include "organizer/file_commands.h"
#include "organizer/record_commands.h"
#include "organizer/result_panel.h"
#include "organizer/string_grid.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/picture.h"
#include "ui/screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

namespace kel {

TForm3 *Form3 = nullptr;

namespace {

QString g_dataDirOverride;

// Hands the file to the desktop's default handler. On freedesktop systems xdg-open tells by its
// exit code whether any handler took the file; elsewhere the system answers at once.
void OpenWithDefaultHandler(const QString &path, std::function<void()> cannotOpen) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    cannotOpen();
    return;
  }
  auto *process = new QProcess(qApp);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, cannotOpen](int exitCode, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || exitCode != 0)
                       RunGuarded(cannotOpen);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, cannotOpen](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart)
                       return;
                     RunGuarded(cannotOpen);
                     process->deleteLater();
                   });
  process->start(opener, {path});
#else
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    cannotOpen();
#endif
}

void QuitApplication() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

} // namespace

std::function<void()> TForm3::EndProgram = QuitApplication;
TForm3::TSystemOpener TForm3::OpenWithSystem = OpenWithDefaultHandler;

QString TForm3::ProgramDataDir() {
  // The program's own folder for a portable program, the per-user data folder for an
  // installed one.
  if (g_dataDirOverride.isEmpty())
    return ResolveDataDir(QCoreApplication::applicationDirPath());
  QString dir = g_dataDirOverride;
  if (!dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  return dir;
}

void TForm3::SetDataDirOverride(const QString &dir) { g_dataDirOverride = dir; }

TForm3::TForm3(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  org_.Form = this;
  CreateMenus();
  CreateControls();
  ConnectHandlers();
  FormCreate();
  TActivationTracker::Instance().Register(this, [this] { RunGuarded([this] { FormActivate(); }); });
}

TForm3::~TForm3() {
  TActivationTracker::Instance().Unregister(this);
  FormDestroy();
  if (Form3 == this)
    Form3 = nullptr;
}

void TForm3::CreateMenus() {
  // Captions keep their text; the "&" only underlines the mnemonic letter.
  const auto addItem = [](QMenu *menu, const char *name, const QString &caption,
                          const QKeySequence &shortcut) {
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    return action;
  };
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  Exit1 = addItem(file, "Exit1", QStringLiteral("&New"), QKeySequence::New);
  Open1 = addItem(file, "Open1", QStringLiteral("&Open"), QKeySequence::Open);
  SaveAs1 = addItem(file, "SaveAs1", QStringLiteral("Save &As"),
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  file->addSeparator();
  ImportVCard = addItem(file, "ImportVCard", QStringLiteral("&Import vCard..."), QKeySequence());
  ExportVCard = addItem(file, "ExportVCard", QStringLiteral("&Export vCard..."), QKeySequence());
  file->addSeparator();
  Exit2 = addItem(file, "Exit2", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu *info = menuBar()->addMenu(QStringLiteral("&Info"));
  Help2 = addItem(info, "Help2", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1));
  About1 = addItem(info, "About1", QStringLiteral("&About"), QKeySequence());
}

void TForm3::CreateControls() {
  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));
  Client->setFont(FormFont(11, false));
  setCentralWidget(Client);
  Client->setFixedSize(785, 443);
  setFixedSize(785, 443 + menuBar()->sizeHint().height());

  CreateCalendarGroup(Client);
  CreateLeftButtons(Client);
  CreateEditorGroup(Client);
  CreateResultPanel(Client);
  CreateStatusBar(Client);
  SetTabOrder();

  org_.Timer1 = new QTimer(this);
  org_.Timer1->setObjectName(QStringLiteral("Timer1"));
  org_.Timer1->setInterval(1000);

  org_.Button1->setFocus();
}

// Calendar, clock and time boxes: the upper left of the window.
void TForm3::CreateCalendarGroup(QWidget *c) {
  TOrganizer &o = org_;
  const QFont bold13 = FormFont(13, true);
  const QFont bold16 = FormFont(16, true);
  const QFont regular = FormFont(11, false);

  o.Button4 = MakeButton(c, "Button4", QStringLiteral("<"), 8, 8, 25, 25, &bold13);
  o.Button5 = MakeButton(c, "Button5", QStringLiteral(">"), 40, 8, 25, 25, &bold13);
  o.Button15 = MakeButton(c, "Button15", QStringLiteral("Da&te"), 85, 13, 75, 17);
  o.Button3 = MakeButton(c, "Button3", QStringLiteral("<"), 176, 8, 25, 25, &bold13);
  o.Button2 = MakeButton(c, "Button2", QStringLiteral(">"), 208, 8, 25, 25, &bold13);
  // The step buttons have no letter to underline: they take the usual calendar keys.
  o.Button3->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageUp));
  o.Button2->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageDown));
  o.Button4->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageUp));
  o.Button5->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_PageDown));
  o.Button3->setToolTip(QStringLiteral("Month back (Alt+PgUp)"));
  o.Button2->setToolTip(QStringLiteral("Month on (Alt+PgDown)"));
  o.Button4->setToolTip(QStringLiteral("Year back (Ctrl+Alt+PgUp)"));
  o.Button5->setToolTip(QStringLiteral("Year on (Ctrl+Alt+PgDown)"));
  o.Edit1 = Place(new QLineEdit(c), "Edit1", 8, 40, 57, 21);
  o.Label16 = MakeLabel(c, "Label16", QStringLiteral("Year"), 72, 41, bold13);
  o.Label17 = MakeLabel(c, "Label17", QStringLiteral("Month"), 128, 41, bold13);
  o.Edit2 = Place(new QLineEdit(c), "Edit2", 176, 40, 57, 21);
  o.Panel1 =
      MakePanel(c, "Panel1", QStringLiteral(" San    Mon    Tue   Wed    Thu      Fri      Sat"), 8,
                66, 225, 25, Qt::AlignLeft, regular);
  CreateCalendar(o); // CCalendar1 at 8,69, 224 x 141; Panel1 lies over its top row
  o.Button16 = MakeButton(c, "Button16", QStringLiteral("Toda&y"), 8, 221, 73, 20, &bold13);
  o.Label2 = MakeLabel(c, "Label2", QString(), 96, 224, bold16, 121, 20);
  o.Label18 = MakeLabel(c, "Label18", QStringLiteral("Time:"), 8, 248, bold13);
  o.Label19 = MakeLabel(c, "Label19", QString(), 96, 248, bold16, 120, 20);
  o.Label20 = MakeLabel(c, "Label20", QStringLiteral("hour"), 8, 272, bold13);
  QStringList hours;
  for (int h = 0; h < 24; ++h)
    hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
  o.ComboBox1 = MakeComboBox(c, "ComboBox1", hours, 56, 272, 41, 21);
  o.Label21 = MakeLabel(c, "Label21", QStringLiteral(" min"), 144, 272, bold13);
  QStringList minutes;
  for (int m = 0; m < 60; m += 5)
    minutes << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
  o.ComboBox2 = MakeComboBox(c, "ComboBox2", minutes, 184, 272, 41, 21);
  o.Label47 = MakeLabel(c, "Label47", QStringLiteral("letter"), 8, 312, regular);
  QStringList letters;
  for (char letter = 'a'; letter <= 'z'; ++letter)
    letters << QString(QLatin1Char(letter));
  o.ComboBox4 = MakeComboBox(c, "ComboBox4", letters, 56, 304, 41, 24);
  o.ComboBox4->setFont(bold13);
}

// The record kinds and the game: the lower left of the window.
void TForm3::CreateLeftButtons(QWidget *c) {
  const QFont bold13 = FormFont(13, true);
  org_.Button1 =
      MakeButton(c, "Button1", QStringLiteral("Address &Book"), 8, 336, 225, 25, &bold13);
  org_.Button9 = MakeButton(c, "Button9", QStringLiteral("N&otes"), 8, 368, 225, 25, &bold13);
  org_.Button14 = MakeButton(c, "Button14", QStringLiteral("&Game"), 8, 400, 225, 25, &bold13);
}

// The field editor with Search and Next above it and Add, Delete and Edit beside it.
void TForm3::CreateEditorGroup(QWidget *c) {
  TOrganizer &o = org_;
  o.Button7 = MakeButton(c, "Button7", QStringLiteral("&Search"), 400, 5, 75, 17);
  o.Button10 = MakeButton(c, "Button10", QStringLiteral("&Next  >"), 496, 5, 75, 17);
  o.Panel2 =
      MakePanel(c, "Panel2", QString(), 248, 24, 441, 17, Qt::AlignHCenter, FormFont(13, true));
  auto *grid = Place(new TStringGrid(9, 2, c), "StringGrid1", 248, 40, 441, 113);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setMinimumSectionSize(18);
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->setColumnWidth(0, 100);
  grid->setColumnWidth(1, 322);
  grid->setFrameShape(QFrame::NoFrame);
  grid->setShowGrid(true);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setWordWrap(false);
  for (int row = 0; row < 9; ++row) {
    auto *label = new QTableWidgetItem;
    label->setFlags(Qt::ItemIsEnabled);
    label->setBackground(grid->palette().button());
    grid->setItem(row, 0, label);
    grid->setItem(row, 1, new QTableWidgetItem);
  }
  // The keyboard starts on the first value cell; nothing is shown selected until it gets there.
  grid->setCurrentCell(0, TStringGrid::kValueColumn, QItemSelectionModel::NoUpdate);
  o.StringGrid1 = grid;
  o.Button6 = MakeButton(c, "Button6", QStringLiteral("&Add"), 696, 64, 75, 17);
  o.Button12 = MakeButton(c, "Button12", QStringLiteral("&Delete"), 696, 88, 75, 17);
  o.Button13 = MakeButton(c, "Button13", QStringLiteral("&Edit"), 696, 112, 75, 17);
}

// The result panel: the ruled picture first, so that the icons and labels lie above it.
void TForm3::CreateResultPanel(QWidget *c) {
  TOrganizer &o = org_;
  const QFont bold11 = FormFont(11, true);
  const QFont regular = FormFont(11, false);
  o.Image1 = Place(new TPicture(c), "Image1", 248, 160, 529, 263);
  o.Image3 = Place(new TPicture(c), "Image3", 256, 166, 17, 15);
  o.Label3 = MakeLabel(c, "Label3", QString(), 304, 166, FormFont(13, true), 280, 16);
  o.Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  o.Label48 = MakeLabel(c, "Label48", QString(), 600, 168, bold11, 90, 14);
  o.Label49 = MakeLabel(c, "Label49", QString(), 696, 168, bold11, 78, 14);
  for (int n = 0; n < kPanelRows; ++n) {
    const int top = 186 + 20 * n;
    const QByteArray icon = "Image" + QByteArray::number(4 + n);
    const QByteArray name = "Label" + QByteArray::number(4 + n);
    const QByteArray col2 = "Label" + QByteArray::number(23 + n);
    const QByteArray col3 = "Label" + QByteArray::number(35 + n);
    o.RowIcons[n] = Place(new TPicture(c), icon.constData(), 256, top, 17, 17);
    o.RowIcons[n]->hide();
    o.NameLabels[n] = MakeLabel(c, name.constData(), QString(), 280, top + 2, regular, 316, 15);
    o.Col2Labels[n] = MakeLabel(c, col2.constData(), QString(), 600, top + 2, regular, 88, 15);
    o.Col3Labels[n] = MakeLabel(c, col3.constData(), QString(), 696, top + 2, regular, 80, 15);
  }
}

// The status bar with its one panel.
void TForm3::CreateStatusBar(QWidget *c) {
  StatusBar1 = Place(new QStatusBar(c), "StatusBar1", 0, 424, 785, 19);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFont(FormFont(11, false));
  org_.StatusPanel = new QLabel(StatusBar1);
  org_.StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  org_.StatusPanel->setMinimumWidth(50);
  StatusBar1->addWidget(org_.StatusPanel, 1);
}

// The keyboard goes through the window from top left to bottom right: the calendar column,
// then the editor column.
void TForm3::SetTabOrder() {
  TOrganizer &o = org_;
  const QList<QWidget *> order = {
      o.Button4,    o.Button5,  o.Button15,  o.Button3,     o.Button2,   o.Edit1,    o.Edit2,
      o.CCalendar1, o.Button16, o.ComboBox1, o.ComboBox2,   o.ComboBox4, o.Button1,  o.Button9,
      o.Button14,   o.Button7,  o.Button10,  o.StringGrid1, o.Button6,   o.Button12, o.Button13};
  for (qsizetype k = 1; k < order.size(); ++k)
    QWidget::setTabOrder(order[k - 1], order[k]);
}

void TForm3::ConnectHandlers() {
  TOrganizer &o = org_;
  connect(Exit2, &QAction::triggered, this, Guarded([this] { Exit2Click(); }));
  connect(Help2, &QAction::triggered, this, Guarded([this] { Help2Click(); }));
  connect(About1, &QAction::triggered, this, Guarded([this] { About1Click(); }));
  connect(o.Button14, &QPushButton::clicked, this, Guarded([this] { Button14Click(); }));

  ConnectRecordHandlers(o, this);
  ConnectCalendarHandlers(o, this);
  ConnectFileCommands(*this);
}

void TForm3::ResetBookPath() {
  org_.Session.ResetBookPath(ProgramDataDir());
  ShowBookPath();
}

void TForm3::ShowBookPath() { org_.ShowStatus(QDir::toNativeSeparators(org_.Session.BookPath)); }

void TForm3::FormCreate() {
  ResetBookPath();
  org_.ComboBox1->setCurrentText(QStringLiteral("00"));
  org_.ComboBox2->setCurrentText(QStringLiteral("00"));
  org_.ComboBox4->setCurrentText(QStringLiteral("a"));
  org_.Label3->setText(QStringLiteral("        Full name"));
  org_.Timer1->start();
}

void TForm3::FormActivate() {
  emit Activated();
  org_.Session.RecordKind = kAddressKind;
  TFieldEditor(org_).SetKindLabels();
  // Today's year and month into the edits, the calendar's date into the date label.
  TCalendarNav(org_).FormActivate();

  org_.Panel2->setText(QStringLiteral("Address Book"));
  SetSizedText(org_.Label48, QStringLiteral("Home. Fhone"));
  SetSizedText(org_.Label49, QStringLiteral("Pers. Fhone"));
  org_.Session.RecordSelected = false;
  TResultPanel(org_).DrawPanelGrid();
  TResultPanel(org_).ClearPanel();
}

void TForm3::closeEvent(QCloseEvent *event) {
  if (closing_) {
    event->accept();
    return;
  }
  closing_ = true;
  RunGuarded([this] { FormClose(); });
  event->accept();
  if (EndProgram)
    EndProgram();
}

void TForm3::FormClose() {
  // The scratch book is emptied whenever the program ends. Should it not be writable, the error
  // is shown and the program ends all the same: nothing in it has to survive.
  org_.Session.CloseBook();
}

// Nothing to release by hand: the row pictures and every control belong to the window.
void TForm3::FormDestroy() {}

void TForm3::Exit2Click() { close(); }

void TForm3::Help2Click() {
  const QString path = ProgramDataDir() + QStringLiteral("Help.hlp");
  org_.ShowStatus(QDir::toNativeSeparators(path));
  OpenWithSystem(path, [this, path] { ShowHelpText(path); });
}

void TForm3::ShowHelpText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    RaiseError(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)));
  auto *viewer = new QPlainTextEdit;
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->setWindowTitle(QString::fromLatin1(kAppTitle) + QStringLiteral(" Help"));
  viewer->setReadOnly(true);
  viewer->setPlainText(QString::fromUtf8(file.readAll()));
  viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
  viewer->resize(720, 480);
  CenterOnScreen(viewer);
  viewer->show();
}

void TForm3::About1Click() { emit AboutRequested(); }

void TForm3::Button14Click() {
  org_.ShowStatus(QStringLiteral("Game"));
  emit GameRequested();
}

} // namespace kel
