#pragma once
// The File menu's book commands: New starts a book from the template in the scratch book
// "Db0.txt", Open chooses the book file that record operations use, Save As writes the book in
// memory to a file of the user's choice.

class QObject;

namespace kel {

class TForm3;

class TFileCommands {
public:
  explicit TFileCommands(TForm3 &form) : form_(form) {}

  void Exit1Click();       // File, "New"
  void Open1Click();       // File, "Open"
  void SaveAs1Click();     // File, "Save As"
  void ImportVCardClick(); // File, "Import vCard..."
  void ExportVCardClick(); // File, "Export vCard..."

private:
  template <class F> void ThenShowBookPath(F &&command);

  TForm3 &form_;
};

// Connects the three menu items; every handler runs guarded.
void ConnectFileCommands(TForm3 &form);

} // namespace kel
