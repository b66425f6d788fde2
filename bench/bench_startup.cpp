// Start-up: from process start to the main window on screen, against an empty Qt Widgets window
// built with the same window flags, and the memory each holds once on screen. Each run is a
// fresh process of this program; the runs of the two kinds alternate. Run it on the display the
// program is to be measured on (xvfb-run for a virtual one).

#include "app/startup.h"
#include "bench/bench_support.h"
#include "organizer/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace kel::bench;

namespace {

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Resident memory of this process in kB.
long ResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

// Prints the time and memory once window is exposed, then ends the process.
void ReportWhenExposed(QWidget *window) {
  window->winId();
  QWindow *handle = window->windowHandle();
  QObject::connect(handle, &QWindow::visibleChanged, handle, [] {});
  auto check = [handle] {
    if (!handle->isExposed())
      return false;
    std::printf("%.3f %ld\n", MonotonicMs(), ResidentKb());
    std::fflush(stdout);
    std::_Exit(0);
  };
  class TExposeFilter : public QObject {
  public:
    explicit TExposeFilter(std::function<bool()> check) : check_(std::move(check)) {}
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(
            this, [this] { check_(); }, Qt::QueuedConnection);
      return false;
    }

  private:
    std::function<bool()> check_;
  };
  handle->installEventFilter(new TExposeFilter(check));
}

enum class TKind { Program, Empty, EmptyWithText };

int Child(int argc, char **argv, TKind kind) {
  QApplication app(argc, argv);
  if (kind == TKind::Program) {
    if (!kel::StartProgram())
      return 1;
    ReportWhenExposed(kel::Form3);
  } else {
    auto *window =
        new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Kelvadore 1.2"));
    window->setFixedSize(785, 463);
    // The same window with one line of text: what the font system alone costs at start.
    if (kind == TKind::EmptyWithText)
      window->setCentralWidget(new QLabel(QStringLiteral("Kelvadore 1.2"), window));
    window->show();
    ReportWhenExposed(window);
  }
  return QApplication::exec();
}

struct TRun {
  double ms;
  long kb;
};

TRun RunChild(const QString &self, const char *mode, const QString &dataDir) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  child.setProcessEnvironment(env);
  child.setWorkingDirectory(dataDir);
  const double start = MonotonicMs();
  child.start(self, {QString::fromLatin1(mode)});
  if (!child.waitForFinished(30000))
    Fail("a start did not finish");
  const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 2)
    Fail("a start reported nothing");
  return {parts[0].toDouble() - start, parts[1].toLong()};
}

} // namespace

int main(int argc, char **argv) {
  BenchName = "bench_startup";
  if (argc == 2 && std::strcmp(argv[1], "--program") == 0)
    return Child(argc, argv, TKind::Program);
  if (argc == 2 && std::strcmp(argv[1], "--empty") == 0)
    return Child(argc, argv, TKind::Empty);
  if (argc == 2 && std::strcmp(argv[1], "--text") == 0)
    return Child(argc, argv, TKind::EmptyWithText);

  QCoreApplication app(argc, argv);
  const QString self = QCoreApplication::applicationFilePath();
  QTemporaryDir dir;
  // The program looks for its data beside itself: the bench folder gets the starter files from
  // the build, so the program starts as it does for a user.
  std::vector<double> program, empty, text;
  std::vector<double> programKb, emptyKb, textKb;
  const int runs = argc == 2 ? std::atoi(argv[1]) : 21;
  RunInterleaved(runs, {[&] {
                          const TRun run = RunChild(self, "--program", dir.path());
                          program.push_back(run.ms);
                          programKb.push_back(static_cast<double>(run.kb));
                        },
                        [&] {
                          const TRun run = RunChild(self, "--empty", dir.path());
                          empty.push_back(run.ms);
                          emptyKb.push_back(static_cast<double>(run.kb));
                        },
                        [&] {
                          const TRun run = RunChild(self, "--text", dir.path());
                          text.push_back(run.ms);
                          textKb.push_back(static_cast<double>(run.kb));
                        }});
  const double p = Median(program), e = Median(empty);
  const double pm = Median(programKb), em = Median(emptyKb);
  std::printf("Start to main window exposed, median of %d interleaved fresh processes each\n",
              runs);
  std::printf("%-22s %9s %9s\n", "", "ms", "RSS MB");
  std::printf("%-22s %9.1f %9.1f\n", "empty Qt window", e, em / 1024.0);
  std::printf("%-22s %9.1f %9.1f\n", "same, one line of text", Median(text),
              Median(textKb) / 1024.0);
  std::printf("%-22s %9.1f %9.1f\n", "Kelvadore", p, pm / 1024.0);
  std::printf("%-22s %9.2f %9.2f\n", "ratio", p / e, pm / em);
  std::printf("\nTargets: time ratio <= 1.30, memory ratio <= 1.20\n");
  return 0;
}
