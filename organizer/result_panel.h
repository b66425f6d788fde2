#pragma once
// The result panel under the field editor: a ruled table (Image1) with a header icon (Image3),
// three headers (Label3, Label48, Label49) and twelve rows of a record icon (Image4 to Image15)
// and three labels (Label4 to Label15, Label23 to Label34, Label35 to Label46) showing F0, F1
// and F2 of a record. A click on a row's icon or text reports the row as picked.
// The table also takes the keyboard (by Tab): Up and Down move a highlight over the filled
// rows, Return, Enter and Space pick the highlighted row as a click would, Page Down asks for
// Next and Page Up for a fresh Search (back to the section's first records).

#include "book/answer.h"
#include "book/book_session.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>

#include <array>

class QLabel;
class QWidget;

namespace kel {

class TPicture;

class TResultPanel : public QObject {
  Q_OBJECT
public:
  explicit TResultPanel(QWidget *client);

  // Rules the table on Image1 afresh on the given background and puts the record picture into
  // the header.
  void DrawPanelGrid(const QColor &background);
  // Hides the twelve row icons and empties the 36 row labels.
  void ClearPanel();
  // The panel emptied, then every given row shown.
  void ShowRows(const QList<TShownRow> &rows);
  // Row n's icon shows the picked picture.
  void MarkPicked(int n);
  // Writes the headers that are given, each label sized to its whole text.
  void SetHeaders(const THeaders &headers);

  // Row clicks: Image4Click .. Image15Click (rows 1 to 12); row 1's icon also picks on a
  // double click.
  void ImageClick(int n);
  void Image4DblClick();

  // The two 15 x 15 row pictures.
  static QImage RecordPicture();
  static QImage PickedPicture();

  // The row the keyboard highlight stands on (1 to 12), 0 when the panel shows no row.
  int HighlightedRow() const { return highlighted_; }
  // The rows that show a record (1 to 12), and a row's text as a reader hears it: its columns
  // joined by commas.
  QList<int> FilledRows() const;
  QString RowText(int n) const;

signals:
  void RowPicked(int n);
  void NextRequested();
  void SearchRequested();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void CreateRows(QWidget *client);
  void ConnectRows();
  bool RowFilled(int n) const;
  // Puts the highlight on row n, or on the nearest filled row above it; shows it while the
  // table has the focus.
  void Highlight(int n);
  void MoveHighlight(int step);
  bool HandleKey(int key);

  TPicture *Image1 = nullptr;    // the ruled table
  TPicture *Image3 = nullptr;    // header icon
  QWidget *highlight_ = nullptr; // the keyboard's row, between the table and the rows
  int highlighted_ = 0;
  QLabel *Label3 = nullptr, *Label48 = nullptr, *Label49 = nullptr;
  std::array<TPicture *, kPanelRows> rowIcons_{}; // Image4 .. Image15
  std::array<QLabel *, kPanelRows> nameLabels_{}; // Label4 .. Label15
  std::array<QLabel *, kPanelRows> col2Labels_{}; // Label23 .. Label34
  std::array<QLabel *, kPanelRows> col3Labels_{}; // Label35 .. Label46
  QImage recordShown_, pickedShown_;              // the row pictures as drawn
};

} // namespace kel
