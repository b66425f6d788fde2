#pragma once
// The program's own help window: the help file of the data folder shown with its headings, or
// the copy built into the program when that file is missing or cannot be read, so that an
// installed program always has its help. Escape closes it.

#include <QTextBrowser>

namespace kel {

class THelpWindow : public QTextBrowser {
  Q_OBJECT
public:
  explicit THelpWindow(QWidget *parent = nullptr);

  // Shows the help text of path (Markdown, readable as plain text too), or the built-in copy.
  void ShowFile(const QString &path);

  // The help text of path, or the built-in copy when path cannot be read.
  static QString ReadHelpText(const QString &path);

protected:
  void keyPressEvent(QKeyEvent *event) override;
};

} // namespace kel
