#pragma once
// The result panel under the field editor: a ruled table (Image1) with twelve rows of a record
// icon and three labels (F0, F1, F2 of a record). A click on a row's icon picks its record into
// the field editor; Delete and Edit then act on it.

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
  // Shows record line `line` (book index `index`) in row n (1 and up; rows past 12 are not
  // shown) and picks it at once when its F0 equals the trimmed search name exactly.
  void FillRow(int n, const QByteArray &line, int index, const QByteArray &name);
  // Picks the record of row n (1 to 12) into the editor, when the row is filled.
  void PickRow(int n);
  // Writes the nine fields of a record line into the editor.
  void ShowRecord(const QByteArray &line);

  void Image4Click() { PickRow(1); }
  void Image5Click() { PickRow(2); }
  void Image6Click() { PickRow(3); }
  void Image7Click() { PickRow(4); }
  void Image8Click() { PickRow(5); }
  void Image9Click() { PickRow(6); }
  void Image10Click() { PickRow(7); }
  void Image11Click() { PickRow(8); }
  void Image12Click() { PickRow(9); }
  void Image13Click() { PickRow(10); }
  void Image14Click() { PickRow(11); }
  void Image15Click() { PickRow(12); }
  void Image4DblClick() { PickRow(1); }

  // The two 15 x 15 row pictures.
  static QImage RecordPicture();
  static QImage PickedPicture();
  // A name with every leading and trailing character of code 32 or below removed.
  static QByteArray TrimName(const QByteArray &name);

private:
  TOrganizer &org_;
  TFieldEditor editor_;
};

} // namespace kel
