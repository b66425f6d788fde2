#include "organizer/main_window.h"

#include "about/about_box.h"
#include "organizer/file_commands.h"
#include "organizer/calendar_nav.h"
#include "game_window/game_window.h"
#include "organizer/field_editor.h"
#include "organizer/record_handlers.h"
#include "organizer/result_panel.h"
#include "ui/activation.h"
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

QFont FormFont(int pixels, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

template <class W> W *Place(W *widget, const char *name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int left,
                        int top, int width, int height, bool bold13 = false) {
  auto *button = Place(new QPushButton(caption, parent), name, left, top, width, height);
  if (bold13)
    button->setFont(FormFont(13, true));
  return button;
}

// A label that is as wide as its text at the start; labels whose text changes get room up to
// the next column.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, int left, int top,
                  const QFont &font, int width = 0, int height = 0) {
  auto *label = new QLabel(text, parent);
  label->setFont(font);
  label->setObjectName(QString::fromLatin1(name));
  const QSize hint = label->sizeHint();
  label->setGeometry(left, top, width > 0 ? width : hint.width(), height > 0 ? height : hint.height());
  return label;
}

QLabel *MakePanel(QWidget *parent, const char *name, const QString &caption, int left, int top,
                  int width, int height, Qt::Alignment alignment, const QFont &font) {
  auto *panel = Place(new QLabel(caption, parent), name, left, top, width, height);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setAlignment(alignment | Qt::AlignVCenter);
  panel->setAutoFillBackground(true);
  panel->setBackgroundRole(QPalette::Button);
  panel->setFont(font);
  return panel;
}

QComboBox *MakeComboBox(QWidget *parent, const char *name, const QStringList &items, int left,
                        int top, int width, int height) {
  auto *box = Place(new QComboBox(parent), name, left, top, width, height);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  return box;
}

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
  QString dir = g_dataDirOverride.isEmpty() ? QCoreApplication::applicationDirPath() : g_dataDirOverride;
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
  QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
  Exit1 = file->addAction(QStringLiteral("New"));
  Open1 = file->addAction(QStringLiteral("Open"));
  SaveAs1 = file->addAction(QStringLiteral("Save As"));
  Exit2 = file->addAction(QStringLiteral("Exit"));
  QMenu *info = menuBar()->addMenu(QStringLiteral("Info"));
  Help2 = info->addAction(QStringLiteral("Help"));
  About1 = info->addAction(QStringLiteral("About"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Open1->setObjectName(QStringLiteral("Open1"));
  SaveAs1->setObjectName(QStringLiteral("SaveAs1"));
  Exit2->setObjectName(QStringLiteral("Exit2"));
  Help2->setObjectName(QStringLiteral("Help2"));
  About1->setObjectName(QStringLiteral("About1"));
}

void TForm3::CreateControls() {
  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));
  Client->setFont(FormFont(11, false));
  setCentralWidget(Client);
  Client->setFixedSize(785, 443);
  setFixedSize(785, 443 + menuBar()->sizeHint().height());

  QWidget *c = Client;
  TOrganizer &o = org_;
  const QFont bold13 = FormFont(13, true);
  const QFont bold16 = FormFont(16, true);
  const QFont bold11 = FormFont(11, true);
  const QFont regular = FormFont(11, false);

  // Calendar, clock and time boxes.
  o.Button4 = MakeButton(c, "Button4", QStringLiteral("<"), 8, 8, 25, 25, true);
  o.Button5 = MakeButton(c, "Button5", QStringLiteral(">"), 40, 8, 25, 25, true);
  o.Button15 = MakeButton(c, "Button15", QStringLiteral("Date"), 85, 13, 75, 17);
  o.Button3 = MakeButton(c, "Button3", QStringLiteral("<"), 176, 8, 25, 25, true);
  o.Button2 = MakeButton(c, "Button2", QStringLiteral(">"), 208, 8, 25, 25, true);
  o.Edit1 = Place(new QLineEdit(c), "Edit1", 8, 40, 57, 21);
  o.Label16 = MakeLabel(c, "Label16", QStringLiteral("Year"), 72, 41, bold13);
  o.Label17 = MakeLabel(c, "Label17", QStringLiteral("Month"), 128, 41, bold13);
  o.Edit2 = Place(new QLineEdit(c), "Edit2", 176, 40, 57, 21);
  o.Panel1 = MakePanel(c, "Panel1",
                       QStringLiteral(" San    Mon    Tue   Wed    Thu      Fri      Sat"), 8, 66,
                       225, 25, Qt::AlignLeft, regular);
  CreateCalendar(o); // CCalendar1 at 8,69, 224 x 141; Panel1 lies over its top row
  o.Button16 = MakeButton(c, "Button16", QStringLiteral("Today"), 8, 221, 73, 20, true);
  o.Label2 = MakeLabel(c, "Label2", QString(), 96, 224, bold16, 121, 20);
  o.Label18 = MakeLabel(c, "Label18", QStringLiteral("Time:"), 8, 248, bold13);
  o.Label19 = MakeLabel(c, "Label19", QString(), 96, 248, bold16, 120, 20);
  o.Label20 = MakeLabel(c, "Label20", QStringLiteral("hour"), 8, 272, regular);
  QStringList hours;
  for (int h = 0; h < 24; ++h)
    hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
  o.ComboBox1 = MakeComboBox(c, "ComboBox1", hours, 56, 272, 41, 21);
  o.Label21 = MakeLabel(c, "Label21", QStringLiteral(" min"), 144, 272, regular);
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

  o.Button1 = MakeButton(c, "Button1", QStringLiteral("Address Book"), 8, 336, 225, 25, true);
  o.Button9 = MakeButton(c, "Button9", QStringLiteral("Notes"), 8, 368, 225, 25, true);
  o.Button14 = MakeButton(c, "Button14", QStringLiteral("Game"), 8, 400, 225, 25, true);

  // Field editor and its commands.
  o.Button7 = MakeButton(c, "Button7", QStringLiteral("Search"), 400, 5, 75, 17);
  o.Button10 = MakeButton(c, "Button10", QStringLiteral("Next  >"), 496, 5, 75, 17);
  o.Panel2 = MakePanel(c, "Panel2", QString(), 248, 24, 441, 17, Qt::AlignHCenter, bold13);
  auto *grid = Place(new QTableWidget(9, 2, c), "StringGrid1", 248, 40, 441, 113);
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
  o.StringGrid1 = grid;
  o.Button6 = MakeButton(c, "Button6", QStringLiteral("Add"), 696, 64, 75, 17);
  o.Button12 = MakeButton(c, "Button12", QStringLiteral("Delete"), 696, 88, 75, 17);
  o.Button13 = MakeButton(c, "Button13", QStringLiteral("Edit"), 696, 112, 75, 17);

  // Result panel: the ruled picture first, so that the icons and labels lie above it.
  o.Image1 = Place(new TPicture(c), "Image1", 248, 160, 529, 263);
  o.Image3 = Place(new TPicture(c), "Image3", 256, 166, 17, 15);
  o.Label3 = MakeLabel(c, "Label3", QString(), 304, 166, bold13, 280, 16);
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
    o.Col2Labels[n] = MakeLabel(c, col2.constData(), QString(), 600, top + 2, regular, 92, 15);
    o.Col3Labels[n] = MakeLabel(c, col3.constData(), QString(), 696, top + 2, regular, 78, 15);
  }

  // Status bar with its one panel.
  StatusBar1 = Place(new QStatusBar(c), "StatusBar1", 0, 424, 785, 19);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFont(regular);
  o.StatusPanel = new QLabel(StatusBar1);
  o.StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  o.StatusPanel->setMinimumWidth(50);
  StatusBar1->addWidget(o.StatusPanel, 1);

  o.Timer1 = new QTimer(this);
  o.Timer1->setObjectName(QStringLiteral("Timer1"));
  o.Timer1->setInterval(1000);

  o.Button1->setFocus();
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
  org_.DataDir = ProgramDataDir();
  org_.ShowStatus(QDir::toNativeSeparators(org_.DataDir + QStringLiteral("Test.txt")));
  org_.BookPath = org_.DataDir + QStringLiteral("Test.txt");
}

void TForm3::FormCreate() {
  ResetBookPath();
  org_.ComboBox1->setCurrentText(QStringLiteral("00"));
  org_.ComboBox2->setCurrentText(QStringLiteral("00"));
  org_.ComboBox4->setCurrentText(QStringLiteral("a"));
  org_.Label3->setText(QStringLiteral("        Full name"));
  org_.Timer1->start();
}

void TForm3::FormActivate() {
  CloseAbout();
  org_.RecordKind = kAddressKind;
  TFieldEditor(org_).SetKindLabels();
  // Today's year and month into the edits, the calendar's date into the date label.
  TCalendarNav(org_).FormActivate();

  org_.Panel2->setText(QStringLiteral("Address Book"));
  org_.Label48->setText(QStringLiteral("Home. Fhone"));
  org_.Label49->setText(QStringLiteral("Pers. Fhone"));
  org_.RecordSelected = false;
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
  org_.BookPath = org_.DataDir + QStringLiteral("Db0.txt");
  org_.Book.Clear();
  org_.Book.SaveBook(org_.BookPath);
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

void TForm3::About1Click() { ShowAbout(); }

void TForm3::Button14Click() {
  org_.ShowStatus(QStringLiteral("Game"));
  if (!Form1)
    return;
  Form1->show();
  Form1->raise();
  Form1->activateWindow();
}

} // namespace kel
