#pragma once
// The File menu: "New" starts a book from the template in the scratch book "Db0.txt", "Open"
// chooses the book file that record operations use, "Save As" writes the book in memory to a
// file of the user's choice, "Restore from Backup..." puts a backup of the book back,
// "Import..." and "Export..." exchange address entries with a vCard, CSV or LDIF file,
// "Sync..." syncs them both ways with a CardDAV server and the notes with a CalDAV calendar,
// "Exit" closes the main window.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenuBar;

namespace kel {

class TBookSession;
class TCommandView;

class TFileCommands : public QObject {
  Q_OBJECT
public:
  // dataDir gives the data folder, with its trailing separator, as each command finds it.
  TFileCommands(QMenuBar *menuBar, TBookSession &session, TCommandView &view,
                std::function<QString()> dataDir);

  void Exit1Click();   // File, "New"
  void Open1Click();   // File, "Open"
  void SaveAs1Click(); // File, "Save As"
  void RestoreClick(); // File, "Restore from Backup..."
  void Import1Click(); // File, "Import..."
  void Export1Click(); // File, "Export..."
  void Sync1Click();   // File, "Sync..."
  void Exit2Click();   // File, "Exit"

signals:
  void ExitRequested();

private:
  void CreateMenu(QMenuBar *menuBar);
  void ConnectHandlers();

  TBookSession &session_;
  TCommandView &view_;
  std::function<QString()> dataDir_;

  QAction *Exit1 = nullptr, *Open1 = nullptr, *SaveAs1 = nullptr, *Exit2 = nullptr;
  QAction *Restore1 = nullptr, *Import1 = nullptr, *Export1 = nullptr, *Sync1 = nullptr;
};

} // namespace kel
