#pragma once
// The commands that change records: "Add" (Button6), "Delete" (Button12) and "Edit" (Button13).
// Each is one change cycle on the book file: load, change the lines, save atomically.

#include "organizer/field_editor.h"
#include "organizer/organizer.h"
#include "book/record_book.h"

#include <QString>

#include <optional>

namespace kel {

inline const char *const kNoKeyNotice = "Input Full Name or first letter";
inline const char *const kChooseRecordNotice = "Choose record";

// The characters a field cannot hold without breaking its record line ("*", "#", CR, LF),
// named for a notice; empty when the fields are clean.
QString ForbiddenCharacters(const TRecordFields &fields);

class TRecordCommands {
public:
  explicit TRecordCommands(TOrganizer &organizer) : org_(organizer), editor_(organizer) {}

  void Button6Click();  // Add
  void Button12Click(); // Delete
  void Button13Click(); // Edit

  // Files one record as the first of its section. Shows a notice and files nothing when F0
  // gives no section key or a field holds a character that would break the line.
  void FileRecord(const QByteArray &kind, const TRecordFields &fields);
  // Removes the picked record line (one change cycle). False, with the notice shown and the
  // pick dropped, when the book no longer holds the picked line at its index.
  bool RemoveSelectedLine();

private:
  // The section key for the fields, or the matching notice shown and none.
  std::optional<QByteArray> CheckRecord(const QByteArray &kind, const TRecordFields &fields);
  // Loads the book and tests that the picked line still stands at SelectedLine.
  bool LoadPickedBook();

  TOrganizer &org_;
  TFieldEditor editor_;
};

} // namespace kel
