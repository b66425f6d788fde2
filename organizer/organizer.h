#pragma once
// What the main window's parts share for the whole run: the book session below the windows
// (book, book path, record kind, pick, search state, result rows) and the main window's
// controls. The main window creates the controls; each part (field editor, record commands,
// result panel, calendar, file commands) works on them through this one object.

#include "book/book_session.h"
#include "ui/busy_cursor.h"

#include <QByteArray>
#include <QString>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;

namespace kel {

class TPicture;
class TCCalendar;

struct TOrganizer {
  // The organizer's logic state and commands.
  TBookSession Session;

  // The main window, parent of the dialogs it opens.
  QWidget *Form = nullptr;

  // Calendar and clock.
  QPushButton *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
  QPushButton *Button15 = nullptr, *Button16 = nullptr;
  QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
  QLabel *Label16 = nullptr, *Label17 = nullptr;
  TCCalendar *CCalendar1 = nullptr;
  QLabel *Panel1 = nullptr;
  QLabel *Label2 = nullptr, *Label18 = nullptr, *Label19 = nullptr;
  QLabel *Label20 = nullptr, *Label21 = nullptr, *Label47 = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox4 = nullptr;
  QTimer *Timer1 = nullptr;

  // Record kinds, game.
  QPushButton *Button1 = nullptr, *Button9 = nullptr, *Button14 = nullptr;

  // Field editor and its commands.
  QPushButton *Button7 = nullptr, *Button10 = nullptr; // "Search", "Next  >"
  QLabel *Panel2 = nullptr;
  QTableWidget *StringGrid1 = nullptr;
  QPushButton *Button6 = nullptr, *Button12 = nullptr, *Button13 = nullptr; // Add, Delete, Edit

  // Result panel.
  TPicture *Image1 = nullptr; // the ruled table
  TPicture *Image3 = nullptr; // header icon
  QLabel *Label3 = nullptr, *Label48 = nullptr, *Label49 = nullptr;
  std::array<TPicture *, kPanelRows> RowIcons{}; // Image4 .. Image15
  std::array<QLabel *, kPanelRows> NameLabels{}; // Label4 .. Label15
  std::array<QLabel *, kPanelRows> Col2Labels{}; // Label23 .. Label34
  std::array<QLabel *, kPanelRows> Col3Labels{}; // Label35 .. Label46

  // Status bar's one panel.
  QLabel *StatusPanel = nullptr;

  void ShowStatus(const QString &text);
  // Runs a command on the book with the busy cursor shown while it runs when the book file is
  // large enough for the command to take a noticeable time.
  template <class F> auto WhileBusy(F &&command) {
    const TBusyCursor busy(BookIsLarge());
    return command();
  }
  bool BookIsLarge() const;
};

} // namespace kel
