#pragma once
// One change of the book as the undo history keeps it: the lines it put in and took out (not a
// copy of the book), and, while the book on disk is still as the change left it, the backup
// that holds the book's other side byte for byte.

#include "book/record_book.h"
#include "core/file_stamp.h"

#include <QString>

#include <vector>

namespace kel {

struct TBookChange {
  QString Name;                 // names the step: "Add Carl Test", "Delete Kim Key"
  std::vector<TLineEdit> Edits; // in the order they were made; none for a whole-book change
  // The book file as the change, its undo or its redo last wrote it.
  TFileStamp Written;
  // The backups made by those writes: the book before the change (made when it was done or
  // redone) and after it (made when it was undone). Empty when none could be kept.
  QString BeforeCopy;
  QString AfterCopy;
};

enum class TChangeWay { cwUndo, cwRedo };

// What became of an undo or redo.
enum class TChangeOutcome {
  coApplied, // the book now holds the other side of the change
  coRefused, // the book no longer holds what the change left; nothing was written
  coNotDone, // an error, or the book was busy: nothing was written, the step stands
};

// Where the session hands each change it made, and says when the book changes to another one.
class TChangeLog {
public:
  virtual ~TChangeLog() = default;
  virtual void Record(TBookChange change) = 0;
  virtual void Reset() = 0;
};

// Takes edits back (undo) or makes them again (redo) on book, each line found where the edit
// left it, or, when other changes moved it, nearest to that place. False when a line is no
// longer there (the book may then be half changed: load it again).
bool ApplyEdits(TRecordBook &book, const std::vector<TLineEdit> &edits, TChangeWay way);

} // namespace kel
