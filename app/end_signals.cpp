#include "app/end_signals.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace kel {
namespace {

// Clears the way for the end, then ends. A box or dialog is a nested event loop: it is closed
// as its close button closes it (a question answers No, a file dialog is cancelled), and the
// end waits until the loop is back at its top level, where the user's own close would have
// run. Repeated until the loop ends: closing one box can lead to another, and the end itself
// may show one (a scratch book that cannot be written).
class TEnding : public QObject {
public:
  TEnding(std::function<void()> end, QObject *parent) : QObject(parent), end_(std::move(end)) {
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &TEnding::Step);
  }

  void Begin() {
    if (retry_.isActive())
      return;
    retry_.start();
    Step();
  }

private:
  static constexpr int kRetryMs = 20;

  void Step() {
    if (QThread::currentThread()->loopLevel() > 1) {
      if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
      return;
    }
    if (ended_)
      return;
    ended_ = true;
    end_();
  }

  std::function<void()> end_;
  QTimer retry_;
  bool ended_ = false;
};

#if defined(Q_OS_UNIX)

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the event loop; -1 until CatchEndSignals made it.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t caughtSignal = 0;

void OnEndSignal(int number) {
  if (caughtSignal != 0)
    ::_exit(128 + number);
  caughtSignal = number;
  const int savedErrno = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

bool MakeSignalPipe() {
  if (::pipe(signalPipe) != 0)
    return false;
  for (int fd : signalPipe) {
    // Not handed to the programs the program starts; the handler never waits on a full pipe.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

#endif

} // namespace

void CatchEndSignals() {
#if defined(Q_OS_UNIX)
  // Without the pipe the signals keep their default: they end the program at once.
  if (signalPipe[0] >= 0 || !MakeSignalPipe())
    return;
  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kEndSignals)
    sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (int number : kEndSignals) {
    struct sigaction old = {};
    if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      ::sigaction(number, &action, nullptr);
  }
#endif
}

void EndOnCaughtSignals(std::function<void()> end) {
#if defined(Q_OS_UNIX)
  if (signalPipe[0] < 0)
    return;
  auto *ending = new TEnding(std::move(end), qApp);
  auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, ending);
  QObject::connect(notifier, &QSocketNotifier::activated, ending, [notifier, ending] {
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) > 0) {
    }
    notifier->setEnabled(false);
    ending->Begin();
  });
#else
  (void)end;
#endif
}

} // namespace kel
