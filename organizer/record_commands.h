#pragma once
// The main window's record commands: "Address Book" and "Notes" (the record kind), "Add",
// "Delete", "Edit", "Search" and "Next  >", and the picks on the result panel's rows. Each
// handler reads the editor, runs the book session's command and shows what it reports.

#include "organizer/organizer.h"

class QObject;

namespace kel {

class TRecordCommands {
public:
  explicit TRecordCommands(TOrganizer &organizer) : org_(organizer) {}

  void Button6Click();  // Add
  void Button12Click(); // Delete
  void Button13Click(); // Edit
  void Button7Click();  // "Search"
  void Button10Click(); // "Next  >"

private:
  // The pick check before Delete's or Edit's question, then the question itself.
  bool ConfirmPickedRecord(const QString &question, const QString &caption);
  void ShowSearch(const TSearchOutcome &outcome);

  TOrganizer &org_;
};

// Connects the mode buttons, Add, Delete, Edit, Search, Next and the result rows (icons and
// texts) to their handlers; every handler runs guarded, and context ends the connections.
void ConnectRecordHandlers(TOrganizer &organizer, QObject *context);

} // namespace kel
