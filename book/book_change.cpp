#include "book/book_change.h"

namespace kel {
namespace {

// Where to put line back: under the line that was above it, nearest to index.
int InsertPlace(const TRecordBook &book, const TLineEdit &edit) {
  if (edit.Above.isEmpty())
    return edit.Index == 0 ? 0 : -1;
  const int above = book.FindLineNear(edit.Above, edit.Index - 1);
  return above < 0 ? -1 : above + 1;
}

bool ApplyEdit(TRecordBook &book, const TLineEdit &edit, bool insert) {
  if (insert) {
    const int at = InsertPlace(book, edit);
    if (at < 0)
      return false;
    book.InsertLine(at, edit.Text);
    return true;
  }
  const int at = book.FindLineNear(edit.Text, edit.Index);
  if (at < 0)
    return false;
  book.DeleteLine(at);
  return true;
}

} // namespace

bool ApplyEdits(TRecordBook &book, const std::vector<TLineEdit> &edits, TChangeWay way) {
  if (way == TChangeWay::cwRedo) {
    for (const TLineEdit &edit : edits) {
      if (!ApplyEdit(book, edit, edit.Inserted))
        return false;
    }
    return true;
  }
  for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
    if (!ApplyEdit(book, *edit, !edit->Inserted))
      return false;
  }
  return true;
}

} // namespace kel
