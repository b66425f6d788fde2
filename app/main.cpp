// Kelvadore: the organizer window, the game window and the About box.

#include "app/startup.h"

#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  if (!kel::StartProgram())
    return 1;
  const int result = QApplication::exec();
  kel::EndProgram();
  return result;
}
