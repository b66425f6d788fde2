/*
 * Lists due notes in a separate window and reports which one the user wants to open. AddNotes
 * fills the rows and hides each note's line number and full line text in them; OpenCurrent reads
 * these back and emits them, so loading the note is left to whoever is connected. Closing only
 * hides the window, and the next AddNotes uses it again.
 */
#include "organizer/reminder_window.h"

#include "core/text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kel {
namespace {
// The roles start at Qt::UserRole to stay clear of those Qt uses itself for display.
enum TReminderRole { rrLine = Qt::UserRole, rrText };
} // namespace

TReminderWindow::TReminderWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ReminderWindow"));
  setWindowTitle(QStringLiteral("Reminders"));
  // A reminder may come while the user is typing elsewhere, so showing the window must not take
  // the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("ReminderHeading"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("ReminderList"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Title"),
                          QStringLiteral("Text")});
  list_->header()->setStretchLastSection(true);
  open_ = new QPushButton(QStringLiteral("&Open"), this);
  open_->setObjectName(QStringLiteral("ReminderOpen"));
  close_ = new QPushButton(QStringLiteral("&Close"), this);
  close_->setObjectName(QStringLiteral("ReminderClose"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(open_);
  buttons->addWidget(close_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(520, 260);
  connect(list_, &QTreeWidget::itemActivated, this, [this] { OpenCurrent(); });
  connect(open_, &QPushButton::clicked, this, [this] { OpenCurrent(); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

QString TReminderWindow::DateText(const TDueNote &note) {
  return note.Due.date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Minute counts from midnight: 545 gives 545 / 60 = 9 and 545 % 60 = 5, so "09:05". A negative
// value means a note without a time and gives an empty text.
QString TReminderWindow::TimeText(const TDueNote &note) {
  return note.Minute < 0 ? QString()
                         : QStringLiteral("%1:%2")
                               .arg(note.Minute / 60, 2, 10, QLatin1Char('0'))
                               .arg(note.Minute % 60, 2, 10, QLatin1Char('0'));
}

void TReminderWindow::AddNotes(const QString &heading, const QList<TDueNote> &notes) {
  // Notes are appended while the window is open, but a closed window starts with an empty list.
  // The heading is replaced either way.
  if (!isVisible())
    list_->clear();
  heading_->setText(heading);
  for (const TDueNote &note : notes) {
    auto *item = new QTreeWidgetItem(list_, {DateText(note), TimeText(note),
                                             DecodeBytes(note.Title), DecodeBytes(note.FirstLine)});
    item->setData(0, rrLine, note.Line);
    item->setData(0, rrText, note.LineText);
  }
  // The fourth column is left out because the header stretches the last section.
  for (int column = 0; column < 3; ++column)
    list_->resizeColumnToContents(column);
  // Gives the Open button a row to work on, without moving a choice the user already made.
  if (!list_->currentItem() && list_->topLevelItemCount() > 0)
    list_->setCurrentItem(list_->topLevelItem(0));
  show();
  raise();
}

// Does nothing when the list has no current row.
void TReminderWindow::OpenCurrent() {
  const QTreeWidgetItem *item = list_->currentItem();
  if (item)
    emit OpenRequested(item->data(0, rrLine).toInt(), item->data(0, rrText).toByteArray());
}

} // namespace kel
