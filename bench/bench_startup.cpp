// Start-up: from process start to the main window on screen, against an empty Qt Widgets window
// built with the same window flags (also with one line of text, and with a menu bar too, to
// show what the font system and Qt's menu bar cost by themselves), and the memory each holds
// once on screen: resident, and the private part of it. Each run is a
// fresh process of this program; the runs of the two kinds alternate. Run it on the display the
// program is to be measured on (xvfb-run for a virtual one).

#include "app/startup.h"
#include "bench/bench_support.h"
#include "core/version.h"
#include "organizer/main_window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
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

// Memory of this process in kB: resident, and the part of it this process wrote (private dirty
// pages: its heap, stacks and window buffers; not the libraries' code, which it shares with
// every program that maps them).
struct TMemory {
  long residentKb = -1;
  long privateKb = 0;
};
TMemory Memory() {
  TMemory memory;
  QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
  if (!rollup.open(QIODevice::ReadOnly))
    return memory;
  const auto value = [](const QByteArray &line) {
    return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
  };
  for (const QByteArray &line : rollup.readAll().split('\n')) {
    if (line.startsWith("Rss:"))
      memory.residentKb = value(line);
    else if (line.startsWith("Private_Dirty:"))
      memory.privateKb += value(line);
  }
  return memory;
}

// Prints the time and memory once window is exposed, then ends the process.
void ReportWhenExposed(QWidget *window) {
  window->winId();
  QWindow *handle = window->windowHandle();
  QObject::connect(handle, &QWindow::visibleChanged, handle, [] {});
  auto check = [handle] {
    if (!handle->isExposed())
      return false;
    const TMemory memory = Memory();
    std::printf("%.3f %ld %ld\n", MonotonicMs(), memory.residentKb, memory.privateKb);
    // KEL_SMAPS=FILE: the process's memory map at that moment, to compare by mapping.
    if (qEnvironmentVariableIsSet("KEL_SMAPS")) {
      QFile in(QStringLiteral("/proc/self/smaps"));
      QFile out(qEnvironmentVariable("KEL_SMAPS"));
      if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
    }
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

enum class TKind { Program, Empty, EmptyWithText, EmptyWithMenu };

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
    window->setWindowTitle(QString::fromLatin1(kel::kAppTitle));
    window->setFixedSize(785, 463);
    // The same window with one line of text: what the font system alone costs at start.
    if (kind != TKind::Empty)
      window->setCentralWidget(new QLabel(QString::fromLatin1(kel::kAppTitle), window));
    // And with a menu bar, which loads every image format plugin at its creation (its
    // extension button's icon): what Qt's own pieces cost before the program's.
    if (kind == TKind::EmptyWithMenu)
      window->menuBar()->addMenu(QStringLiteral("&File"));
    window->show();
    ReportWhenExposed(window);
  }
  return QApplication::exec();
}

struct TRun {
  double ms;
  long kb;
  long privateKb;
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
  if (parts.size() != 3)
    Fail("a start reported nothing");
  return {parts[0].toDouble() - start, parts[1].toLong(), parts[2].toLong()};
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
  if (argc == 2 && std::strcmp(argv[1], "--menu") == 0)
    return Child(argc, argv, TKind::EmptyWithMenu);

  QCoreApplication app(argc, argv);
  const QString self = QCoreApplication::applicationFilePath();
  QTemporaryDir dir;
  // The program looks for its data beside itself: the bench folder gets the starter files from
  // the build, so the program starts as it does for a user.
  struct TSeries {
    const char *mode;
    const char *label;
    std::vector<double> ms, mb, privateMb; // privateMb: the written part
  };
  TSeries series[] = {{"--empty", "empty Qt window", {}, {}, {}},
                      {"--text", "same, one line of text", {}, {}, {}},
                      {"--menu", "same, and a menu bar", {}, {}, {}},
                      {"--program", "Kelvadore", {}, {}, {}}};
  const int runs = argc == 2 ? std::atoi(argv[1]) : 21;
  std::vector<std::function<void()>> kinds;
  for (TSeries &one : series) {
    kinds.push_back([&one, &self, &dir] {
      const TRun run = RunChild(self, one.mode, dir.path());
      one.ms.push_back(run.ms);
      one.mb.push_back(static_cast<double>(run.kb) / 1024.0);
      one.privateMb.push_back(static_cast<double>(run.privateKb) / 1024.0);
    });
  }
  RunInterleaved(runs, {kinds[0], kinds[1], kinds[2], kinds[3]});
  std::printf("Start to main window exposed, median of %d interleaved fresh processes each;\n"
              "RSS = resident memory then, written = the part of it the process wrote itself\n\n",
              runs);
  std::printf("%-22s %9s %9s %10s\n", "", "ms", "RSS MB", "written MB");
  for (const TSeries &one : series)
    std::printf("%-22s %9.1f %9.1f %10.1f\n", one.label, Median(one.ms), Median(one.mb),
                Median(one.privateMb));
  const TSeries &e = series[0], &t = series[1], &m = series[2], &p = series[3];
  std::printf("%-22s %9.2f %9.2f %10.2f\n", "ratio to empty", Median(p.ms) / Median(e.ms),
              Median(p.mb) / Median(e.mb), Median(p.privateMb) / Median(e.privateMb));
  std::printf("%-22s %9.2f %9.2f %10.2f\n", "ratio to one line", Median(p.ms) / Median(t.ms),
              Median(p.mb) / Median(t.mb), Median(p.privateMb) / Median(t.privateMb));
  std::printf("%-22s %9.2f %9.2f %10.2f\n", "ratio to menu bar", Median(p.ms) / Median(m.ms),
              Median(p.mb) / Median(m.mb), Median(p.privateMb) / Median(m.privateMb));
  std::printf(
      "\nTargets: time ratio <= 1.30, memory ratio <= 1.20 (to the empty window); time and\n"
      "memory ratio <= 1.20 to the window with text and a menu bar (the sync's network and\n"
      "keyring libraries are loaded only on the first sync)\n");
  return 0;
}
