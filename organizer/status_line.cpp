/*
 * Lays a status bar with one stretching label along the foot of the client area and swaps that
 * label's text on request.
 */
#include "organizer/status_line.h"

#include "ui/controls.h"

#include <QLabel>
#include <QStatusBar>

namespace kel {

TStatusLine::TStatusLine(QWidget *client) : QObject(client) {
  StatusBar1 = Place(new QStatusBar(client), "StatusBar1", 0, 424, 785, 19);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFont(FormFont(11, false));
  StatusPanel = new QLabel(StatusBar1);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusPanel->setMinimumWidth(50);
  StatusBar1->addWidget(StatusPanel, 1);
  StatusBar1->setAccessibleName(QStringLiteral("Status line"));
}

void TStatusLine::Show(const QString &text) {
  StatusPanel->setText(text);
  // The text is the panel's name: a reader hears it change.
  if (StatusPanel->accessibleName() != text)
    StatusPanel->setAccessibleName(text);
}

// Sibling widgets stack in creation order, so this has to run after the controls the bar should
// cover exist.
void TStatusLine::StackOnTop() { StatusBar1->raise(); }

} // namespace kel
