#pragma once
// The find bar: a slim line edit with its label at the top right of the window, beside "Next  >",
// shown by Edit > Find (Ctrl+F). What is typed is looked for at once, in every record of the
// book (the session's Find); F3 shows the next twelve records found; Escape hides the bar and
// puts the result panel back as it was before the bar opened.

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace kel {

class TBookSession;
class TCommandView;

class TFindBar : public QWidget {
  Q_OBJECT
public:
  TFindBar(QWidget *parent, TBookSession &session, TCommandView &view);

  void Open();     // shows the bar with the focus in its edit, the text selected
  void FindNext(); // the next twelve; opens the bar when it is hidden
  void Close();    // hides the bar and puts the panel back

  QLineEdit *Edit() const { return edit_; }
  // The result panel's table: Tab and Down in the bar go there, to pick a found row by keys.
  void SetResults(QWidget *results) { results_ = results; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void TextChanged(const QString &text);

  TBookSession &session_;
  TCommandView &view_;
  QLineEdit *edit_ = nullptr;
  QPointer<QWidget> results_;
  QPointer<QWidget> focusBefore_; // where the focus goes back to when the bar closes
};

} // namespace kel
