#pragma once
// The About box: product name and version in a read-only text area, a logo and an Exit button.
// It stands on screen for a moment at start and is hidden (never destroyed) when closed, by its
// button or by Escape, Return or Enter.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace kel {

class TPicture;

class TForm2 : public QWidget {
  Q_OBJECT
public:
  explicit TForm2(QWidget *parent = nullptr);
  ~TForm2() override;

  QPlainTextEdit *Memo1 = nullptr;
  TPicture *Image1 = nullptr;
  QPushButton *Button1 = nullptr;

  void FormActivate();
  void Button1Click();

  // 0 until the first About command, then 1: what the text area shows on activation.
  static int AboutPage;

protected:
  void closeEvent(QCloseEvent *event) override;
  // Escape, Return and Enter close the box as its Exit button does.
  void keyPressEvent(QKeyEvent *event) override;
};

// The one About box; created by the program's start-up, null before.
extern TForm2 *Form2;

// The About command of both windows: shows the box on its product page, not modally.
void ShowAbout();
// Hides the About box if it is open (both windows' activation does this).
void CloseAbout();

} // namespace kel
