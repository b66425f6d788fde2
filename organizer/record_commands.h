#pragma once
// The main window's record commands: the letter box (ComboBox4, with Label47), "Address Book"
// (Button1) and "Notes" (Button9), "Game" (Button14), "Search" (Button7) and "Next  >"
// (Button10), "Add" (Button6), "Delete" (Button12) and "Edit" (Button13), and the picks of the
// result panel's rows. Each handler reads the field editor, runs the book session's command and
// follows its answer.

#include <QObject>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kel {

class TBookSession;
class TCommandView;
class TFieldEditor;
class TStatusLine;

class TRecordCommands : public QObject {
  Q_OBJECT
public:
  TRecordCommands(QWidget *client, TBookSession &session, TFieldEditor &editor, TCommandView &view,
                  TStatusLine &status);

  // The main window's creation: the letter box shows "a".
  void FormCreate();

  void Button1Click();  // "Address Book"
  void Button9Click();  // "Notes"
  void Button14Click(); // "Game"
  void Button6Click();  // "Add"
  void Button12Click(); // "Delete"
  void Button13Click(); // "Edit"
  void Button7Click();  // "Search"
  void Button10Click(); // "Next  >"
  // A row of the result panel (1 to 12) was clicked.
  void PickRow(int n);

signals:
  void GameRequested();

private:
  void CreateKindButtons(QWidget *client);
  void CreateEditorButtons(QWidget *client);
  void ConnectHandlers();

  TBookSession &session_;
  TFieldEditor &editor_;
  TCommandView &view_;
  TStatusLine &status_;

  QLabel *Label47 = nullptr;
  QComboBox *ComboBox4 = nullptr;
  QPushButton *Button1 = nullptr, *Button9 = nullptr, *Button14 = nullptr;
  QPushButton *Button7 = nullptr, *Button10 = nullptr;
  QPushButton *Button6 = nullptr, *Button12 = nullptr, *Button13 = nullptr;
};

} // namespace kel
