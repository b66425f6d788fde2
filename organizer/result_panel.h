#pragma once
// The result panel under the field editor: a ruled table (Image1) with twelve rows of a record
// icon and three labels (F0, F1, F2 of a record), showing the rows the book session filled. A
// click on a row's icon or text picks its record into the field editor; Delete and Edit then
// act on it.

#include "book/book_session.h"
#include "organizer/field_editor.h"
#include "organizer/organizer.h"

#include <QByteArray>
#include <QImage>

namespace kel {

class TResultPanel {
public:
  explicit TResultPanel(TOrganizer &organizer) : org_(organizer), editor_(organizer) {}

  // Rules the table on Image1 afresh and puts the record picture into the header.
  void DrawPanelGrid();
  // Hides the twelve row icons and empties the 36 row labels; row states and pick stay.
  void ClearPanel();
  // Shows what a search run left: the panel emptied, then every filled row, then the record it
  // loads into the editor, if any.
  void ShowSearch(const TSearchOutcome &outcome);
  // Picks the record of row n (1 to 12) into the editor, when the row is filled.
  void PickRow(int n);
  // Writes the nine fields of a record line into the editor.
  void ShowRecord(const QByteArray &line);

  // Row clicks: Image4Click .. Image15Click; row 1's icon also picks on a double click.
  void ImageClick(int n) { PickRow(n); }
  void Image4DblClick() { PickRow(1); }

  // The two 15 x 15 row pictures.
  static QImage RecordPicture();
  static QImage PickedPicture();

private:
  void ShowRow(int n);

  TOrganizer &org_;
  TFieldEditor editor_;
};

} // namespace kel
