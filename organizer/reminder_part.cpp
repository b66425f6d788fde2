/*
 * Turns the clock's ticks into checks for due notes and brings the results to the user. Tick
 * decides whether a check is needed, and Deliver sends what it found, storing the notes of each
 * notification in sent_ under a tag. The notification signals come back with that tag alone, so
 * sent_ is the link from an answer to its notes. Open then leads either to the Reminders window or
 * straight to the note in the main window.
 */
#include "organizer/reminder_part.h"

#include "book/book_session.h"
#include "calendar/today.h"
#include "core/text.h"
#include "organizer/command_view.h"
#include "organizer/desktop_notices.h"
#include "organizer/reminder_window.h"
#include "ui/activation.h"

#include <QWidget>

namespace kel {
namespace {
// How many notes a gathered notification names; the window lists them all.
constexpr int kNamedInGathered = 5;

QString TitleOf(const TDueNote &note) {
  const QString title = DecodeBytes(note.Title).trimmed();
  return title.isEmpty() ? QStringLiteral("(no title)") : title;
}

// "18.12.2026 09:00" or "18.12.2026" for a day note.
QString WhenOf(const TDueNote &note) {
  const QString time = TReminderWindow::TimeText(note);
  const QString date = TReminderWindow::DateText(note);
  return time.isEmpty() ? date : date + QLatin1Char(' ') + time;
}
} // namespace

TReminderPart::TReminderPart(QWidget *form, TBookSession &session, TCommandView &view)
    : QObject(form), form_(form), session_(session), view_(view), reminders_(session) {
  notices_ = new TDesktopNotices(this);
  // A gathered notification was already listed in the window by Deliver, so only a single note is
  // added here. The contains test matters: value() on an unknown tag would give an empty entry
  // with Gathered false.
  connect(notices_, &TDesktopNotices::Unanswered, this, [this](int tag) {
    if (sent_.contains(tag) && !sent_.value(tag).Gathered)
      ShowInWindow(tag);
    sent_.remove(tag);
  });
  connect(notices_, &TDesktopNotices::OpenRequested, this, &TReminderPart::Open);
  connect(notices_, &TDesktopNotices::Closed, this, [this](int tag) { sent_.remove(tag); });
}

TReminderWindow *TReminderPart::Window() const { return window_; }

QString TReminderPart::MissedSummary(int count) {
  return count == 1 ? QStringLiteral("1 reminder while Kelvadore was closed")
                    : QStringLiteral("%1 reminders while Kelvadore was closed").arg(count);
}

void TReminderPart::Tick() {
  const QDateTime now = CurrentDateTime();
  const qint64 minute = now.toSecsSinceEpoch() / 60;
  const TFileStamp stamp = StampOf(session_.BookPath);
  // A busy round is tried again on every tick; otherwise one check per minute is enough while path
  // and file stay the same. The minute is whole seconds divided by 60, so 119 s gives 1 and 120 s
  // gives 2.
  if (!busy_ && session_.BookPath == checkedPath_ && minute == checkedMinute_ &&
      stamp.SameState(checkedStamp_))
    return;
  // The stamp was taken before the check, so a file changed while the check runs differs at the
  // next tick and is checked again.
  checkedPath_ = session_.BookPath;
  checkedMinute_ = minute;
  checkedStamp_ = stamp;
  const TReminderRound round = reminders_.Check(now);
  busy_ = round.Busy;
  Deliver(round);
}

void TReminderPart::Deliver(const TReminderRound &round) {
  if (round.Due.isEmpty())
    return;
  // With 7 missed notes the body has five lines and then "and 2 more". The std::min keeps first()
  // within the list when there are fewer than five.
  if (round.Missed) {
    const QString summary = MissedSummary(round.Due.size());
    QStringList lines;
    for (const TDueNote &note :
         round.Due.first(std::min<qsizetype>(round.Due.size(), kNamedInGathered)))
      lines << WhenOf(note) + QLatin1Char(' ') + TitleOf(note);
    if (round.Due.size() > kNamedInGathered)
      lines << QStringLiteral("and %1 more").arg(round.Due.size() - kNamedInGathered);
    const int tag = Remember({round.Due, true, summary});
    notices_->Send(tag, summary, lines.join(QLatin1Char('\n')));
    ShowInWindow(tag);
    return;
  }
  for (const TDueNote &note : round.Due) {
    QString body = WhenOf(note);
    const QString text = DecodeBytes(note.FirstLine).trimmed();
    if (!text.isEmpty())
      body += QLatin1Char('\n') + text;
    // Stored before Send, so a signal for this tag finds its note. The heading shows only if the
    // note ends up in the Reminders window.
    const int tag = Remember({{note}, false, QStringLiteral("Reminders")});
    notices_->Send(tag, TitleOf(note), body);
  }
}

int TReminderPart::Remember(TSent sent) {
  const int tag = nextTag_++;
  sent_.insert(tag, std::move(sent));
  return tag;
}

void TReminderPart::ShowInWindow(int tag) {
  const TSent sent = sent_.value(tag);
  if (!window_) {
    window_ = new TReminderWindow(form_);
    connect(window_, &TReminderWindow::OpenRequested, this, &TReminderPart::OpenNote);
  }
  window_->AddNotes(sent.Heading, sent.Notes);
}

void TReminderPart::Open(int tag) {
  if (!sent_.contains(tag))
    return;
  // A copy, so the note's text passed on by reference stays valid even if the entry leaves sent_
  // meanwhile.
  const TSent sent = sent_.value(tag);
  if (sent.Gathered || sent.Notes.size() != 1) {
    ShowInWindow(tag);
    // Needed because the Reminders window is set to show without taking the focus; here the user
    // asked for it.
    window_->activateWindow();
    return;
  }
  OpenNote(sent.Notes.first().Line, sent.Notes.first().LineText);
}

void TReminderPart::OpenNote(int line, const QByteArray &lineText) {
  // Clears the minimized bit alone, so a maximized window comes back maximized.
  form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  form_->show();
  form_->raise();
  form_->activateWindow();
  // The window's activation runs first (it empties the panel and turns the editor to address
  // entries), then the note is loaded over it.
  TActivationTracker::Instance().WindowActivated(form_);
  view_.Run([&] { return PickNote(session_, line, lineText); });
}

} // namespace kel
