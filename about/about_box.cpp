#include "about/about_box.h"

#include "ui/accessible_grid.h"
#include "ui/activation.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/picture.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <iterator>

namespace kel {

TForm2 *Form2 = nullptr;
int TForm2::AboutPage = 0;

namespace {
const char *const kHeader[] = {
    "           ",                     // eleven blanks
    "   ",                             // three blanks
    "   ",                             // three blanks
    "         Kelvadore ",             // nine blanks, the name, one blank
    ("         version " KEL_VERSION), // nine blanks, "version", one blank, the version
};
} // namespace

TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setFixedSize(496, 405);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(pal);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 8, 353, 393);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette memoPal = Memo1->palette();
  memoPal.setColor(QPalette::Base, Qt::white);
  memoPal.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(memoPal);

  Image1 = new TPicture(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(376, 8, 105, 57);
  Image1->SetCanvas(LoadPicture(QStringLiteral("logo"), devicePixelRatioF()));
  Image1->setAccessibleName(QStringLiteral("Kelvadore logo"));
  SetAccessibleMaker(Image1, [](QWidget *logo) -> QAccessibleInterface * {
    return new QAccessibleWidget(logo, QAccessible::Graphic);
  });
  SetAccessibleMaker(this, [](QWidget *box) -> QAccessibleInterface * {
    return new QAccessibleWidget(box, QAccessible::Dialog);
  });
  Memo1->setAccessibleName(QStringLiteral("About Kelvadore"));
  NameScrollBars(Memo1);

  Button1 = new QPushButton(QStringLiteral("Exit"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(384, 368, 75, 25);
  connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));

  TActivationTracker::Instance().Register(this, [this] { RunGuarded([this] { FormActivate(); }); });
}

TForm2::~TForm2() { TActivationTracker::Instance().Unregister(this); }

void TForm2::FormActivate() {
  Memo1->clear();
  if (AboutPage != 1)
    return;
  QFont font = Memo1->font();
  font.setPointSize(18);
  Memo1->setFont(font);
  Memo1->setPlainText(QString::fromLatin1(kHeader[0]));
  for (std::size_t i = 1; i < std::size(kHeader); ++i)
    Memo1->appendPlainText(QString::fromLatin1(kHeader[i]));
}

void TForm2::Button1Click() { close(); }

void TForm2::closeEvent(QCloseEvent *event) {
  // Closing only hides the box; it lives until the program ends.
  event->accept();
}

void TForm2::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter:
    RunGuarded([this] { Button1Click(); });
    break;
  default:
    QWidget::keyPressEvent(event);
  }
}

void ShowAbout() {
  TForm2::AboutPage = 1;
  if (!Form2)
    return;
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}

void CloseAbout() {
  if (Form2 && Form2->isVisible())
    Form2->hide();
}

} // namespace kel
