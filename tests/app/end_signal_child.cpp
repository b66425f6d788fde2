// The program as it starts for real (kel::RunProgram), with one thing done in it once its event
// loop runs, for the end-signal and command-line tests: KEL_END_SCENARIO names it.
//   help      Info, Help: the help window
//   notice    Delete with no record picked: the notice box
//   question  a search, row 1 picked, Delete: the question "Delete?"
//   dialog    File, Open: the file dialog
//   status    prints the status line as "status <text>" (the command line's book)
// Every window that comes on screen is announced on stdout as "shown <class> <title>", so that the
// test knows when a box or the help viewer stands.

#include "app/startup.h"
#include "organizer/field_editor.h"
#include "organizer/main_window.h"
#include "tests/support/children.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace kel;
using namespace kel::test;

namespace {

class TShownWindows : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show && widget && widget->isWindow()) {
      std::printf("shown %s %s\n", widget->metaObject()->className(),
                  qPrintable(widget->windowTitle()));
      std::fflush(stdout);
    }
    return false;
  }
};

void Click(const char *button) {
  QTest::mouseClick(Child<QPushButton>(*Form3, button), Qt::LeftButton);
}

void RunScenario(const QByteArray &scenario) {
  if (scenario == "help") {
    Child<QAction>(*Form3, "Help2")->trigger();
  } else if (scenario == "notice") {
    Click("Button12");
  } else if (scenario == "question") {
    Child<QTableWidget>(*Form3, "StringGrid1")->item(0, kValueColumn)->setText(QStringLiteral("A"));
    Click("Button7");
    QTest::mouseClick(Child<QWidget>(*Form3, "Image4"), Qt::LeftButton);
    Click("Button12");
  } else if (scenario == "dialog") {
    Child<QAction>(*Form3, "Open1")->trigger();
  } else if (scenario == "status") {
    std::printf("status %s\n", qPrintable(Child<QLabel>(*Form3, "StatusPanel")->text()));
    std::fflush(stdout);
  }
}

// Runs as the application object is made: the scenario waits for the event loop. The command
// line's own core application object, made before it, has no windows and no event loop.
void PlanScenario() {
  // QCoreApplication::instance(), not qApp: qApp casts to QApplication before asking.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
    return;
  qApp->installEventFilter(new TShownWindows(qApp));
  const QByteArray scenario = qgetenv("KEL_END_SCENARIO");
  QTimer::singleShot(0, qApp, [scenario] { RunScenario(scenario); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(PlanScenario)

int main(int argc, char **argv) { return RunProgram(argc, argv); }
