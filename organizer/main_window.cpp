#include "organizer/main_window.h"

#include "core/data_dir.h"
#include "history/book_history.h"
#include "organizer/calendar_column.h"
#include "organizer/clock.h"
#include "organizer/command_view.h"
#include "organizer/edit_commands.h"
#include "organizer/field_editor.h"
#include "organizer/file_commands.h"
#include "organizer/find_bar.h"
#include "organizer/help_window.h"
#include "organizer/record_commands.h"
#include "organizer/reminder_part.h"
#include "organizer/result_panel.h"
#include "organizer/status_line.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/screen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace kel {

TForm3 *Form3 = nullptr;

QString TForm3::ProgramDataDir() {
  // The program's own folder for a portable program, the per-user data folder for an
  // installed one.
  return ResolveDataDir(QCoreApplication::applicationDirPath());
}

QString TForm3::DataDir() const {
  if (dataDir_.isEmpty())
    return ProgramDataDir();
  return dataDir_.endsWith(QLatin1Char('/')) ? dataDir_ : dataDir_ + QLatin1Char('/');
}

TForm3::TForm3(const QString &dataDir, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dataDir_(dataDir) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  CreateParts();
  CreateMenus();
  setFixedSize(785, 443 + menuBar()->sizeHint().height());
  SetTabOrder();
  FormCreate();
  TActivationTracker::Instance().Register(this, [this] { RunGuarded([this] { FormActivate(); }); });
}

TForm3::~TForm3() {
  TActivationTracker::Instance().Unregister(this);
  delete help_;
  FormDestroy();
  if (Form3 == this)
    Form3 = nullptr;
}

// The parts on the client area, each putting its controls at their places; the window hands
// them the parts they work with and connects them.
void TForm3::CreateParts() {
  history_ = std::make_unique<TBookHistory>(session_);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("Client"));
  client_->setAccessibleName(QStringLiteral("Organizer"));
  client_->setFont(FormFont(11, false));
  setCentralWidget(client_);
  client_->setFixedSize(785, 443);

  calendar_ = new TCalendarColumn(client_);
  editor_ = new TFieldEditor(client_);
  clock_ = new TClock(client_, *calendar_, *editor_);
  panel_ = new TResultPanel(client_);
  status_ = new TStatusLine(client_);
  view_ = std::make_unique<TCommandView>(session_, this, *editor_, *panel_, *status_);
  records_ = new TRecordCommands(client_, session_, *editor_, *view_, *status_);
  find_ = new TFindBar(client_, session_, *view_);
  find_->SetResults(client_->findChild<QWidget *>(QStringLiteral("Image1")));
  connect(panel_, &TResultPanel::RowPicked, records_, &TRecordCommands::PickRow);
  ConnectHandler(panel_, &TResultPanel::NextRequested, records_, &TRecordCommands::Button10Click);
  ConnectHandler(panel_, &TResultPanel::SearchRequested, records_, &TRecordCommands::Button7Click);
  connect(records_, &TRecordCommands::GameRequested, this, &TForm3::GameRequested);
  reminders_ = new TReminderPart(this, session_, *view_);
  ConnectHandler(clock_, &TClock::Ticked, reminders_, &TReminderPart::Tick);
  status_->StackOnTop();
  WireMarks();
}

// The calendar marks the days that hold notes: drawn again after every command, and looked at
// again at each activation and clock tick, when the book file may have been changed by another
// copy of the program (read again only then). A double click on a day lists its notes.
void TForm3::WireMarks() {
  calendar_->SetNoteCounter(
      [this](const QDate &day) { return session_.DatedNotes().CountOn(day); });
  view_->AfterCommand = [this] { RefreshMarks(true); };
  connect(clock_, &TClock::Ticked, this, Guarded([this] { RefreshMarks(false); }));
  connect(calendar_, &TCalendarColumn::DayChosen, this, Guarded([this](const QDate &day) {
            view_->Run([this, &day] { return session_.ListDayNotes(day); });
          }));
}

void TForm3::RefreshMarks(bool redraw) {
  if (session_.RefreshDatedNotes() || redraw)
    calendar_->UpdateMarks();
}

// The File and Edit menus are their commands' own; the Info menu is the window's.
void TForm3::CreateMenus() {
  files_ = new TFileCommands(menuBar(), session_, *view_, [this] { return DataDir(); });
  connect(files_, &TFileCommands::ExitRequested, this, &QWidget::close);
  edits_ = new TEditCommands(menuBar(), session_, *history_, *view_, *find_);
  QMenu *info = menuBar()->addMenu(QStringLiteral("&Info"));
  Help2 = MakeMenuItem(info, "Help2", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1));
  About1 = MakeMenuItem(info, "About1", QStringLiteral("&About"), QKeySequence());
  ConnectHandler(Help2, &QAction::triggered, this, &TForm3::Help2Click);
  ConnectHandler(About1, &QAction::triggered, this, &TForm3::About1Click);
}

// The keyboard goes through the window from top left to bottom right: the calendar column,
// then the editor column, and last the result panel under it. "Address Book" has the focus at
// start.
void TForm3::SetTabOrder() {
  static const char *const kOrder[] = {
      "Button4", "Button5",    "Button15", "Button3",   "Button2",   "Edit1",
      "Edit2",   "CCalendar1", "Button16", "ComboBox1", "ComboBox2", "ComboBox4",
      "Button1", "Button9",    "Button14", "Button7",   "Button10",  "StringGrid1",
      "Button6", "Button12",   "Button13", "Image1"};
  QWidget *previous = nullptr;
  for (const char *name : kOrder) {
    QWidget *next = client_->findChild<QWidget *>(QString::fromLatin1(name));
    Q_ASSERT(next);
    if (previous && next)
      QWidget::setTabOrder(previous, next);
    previous = next;
  }
  if (QWidget *first = client_->findChild<QWidget *>(QStringLiteral("Button1")))
    first->setFocus();
}

void TForm3::FormCreate() {
  view_->Follow(session_.Start(DataDir()));
  clock_->FormCreate();
  records_->FormCreate();
}

void TForm3::OpenBookFile(const QString &path) {
  view_->Run([this, &path] { return session_.OpenBook(path); });
}

void TForm3::FormActivate() {
  emit Activated();
  // Today's year and month into the edits, the calendar's date into the date label.
  calendar_->FormActivate();
  panel_->DrawPanelGrid(editor_->Background());
  view_->Follow(session_.Activate());
}

void TForm3::closeEvent(QCloseEvent *event) {
  if (closing_) {
    event->accept();
    return;
  }
  closing_ = true;
  RunGuarded([this] { FormClose(); });
  event->accept();
  emit Ended();
}

void TForm3::FormClose() {
  // The scratch book is emptied whenever the program ends. Should it not be writable, the error
  // is shown and the program ends all the same: nothing in it has to survive.
  view_->Follow(session_.CloseBook());
}

// Nothing to release by hand: the row pictures and every control belong to the window.
void TForm3::FormDestroy() {}

// Help shows the program's own help window at once; F1 while it stands brings it to the front.
void TForm3::Help2Click() {
  const QString path = DataDir() + QStringLiteral("Help.hlp");
  status_->Show(QDir::toNativeSeparators(path));
  if (!help_) {
    help_ = new THelpWindow;
    help_->ShowFile(path);
    CenterOnScreen(help_);
  }
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void TForm3::About1Click() { emit AboutRequested(); }

} // namespace kel
