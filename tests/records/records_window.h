#pragma once
// Drives the main window's record workflow as a user would: typing into the editor's value
// cells, clicking the buttons and the row icons, over a book in a temporary data folder.

#include "book/record_book.h"
#include "book/record_line.h"
#include "organizer/field_editor.h"
#include "organizer/result_panel.h"
#include "tests/support/main_window_fixture.h"
#include "ui/picture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace kel::test {

inline QByteArray FixtureBytes(const char *name) {
  return ReadBytes(QStringLiteral(KEL_FIXTURES "/") + QLatin1String(name));
}

class TRecordsWindow : public TMainWindowFixture {
public:
  // A fresh window over a data folder whose Test.txt holds bookBytes (none when null).
  bool Start(const QByteArray &bookBytes) {
    if (!Prepare())
      return false;
    if (!bookBytes.isNull() && !WriteBook(bookBytes))
      return false;
    return Open({.WaitExposed = true});
  }

  QString BookPath() const { return DataPath(QStringLiteral("Test.txt")); }

  bool WriteBook(const QByteArray &bytes) {
    QFile file(BookPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
  }
  QByteArray BookBytes() const { return ReadBytes(BookPath()); }
  QList<QByteArray> BookLines() const { return ParseLines(BookBytes()); }

  // Double-clicks the value cell of row, replaces its text by typing, and presses Enter unless
  // the editor is to be left open (as when the user clicks a button straight away).
  void Type(int row, const QString &text, bool leaveOpen = false) {
    QTableWidget *grid = Grid();
    const QModelIndex index = grid->model()->index(row, kValueColumn);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(index));
    QVERIFY2(editor, "no cell editor opened");
    editor->selectAll();
    if (text.isEmpty())
      QTest::keyClick(editor, Qt::Key_Delete);
    else
      QTest::keyClicks(editor, text);
    if (!leaveOpen) {
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents(); // the view commits the value from its event loop
    }
  }
  // Puts a text into a cell the way a paste of several lines can (no editor involved).
  void Paste(int row, const QString &text) { Grid()->item(row, kValueColumn)->setText(text); }
  QString Value(int row) {
    const QTableWidgetItem *item = Grid()->item(row, kValueColumn);
    return item ? item->text() : QString();
  }
  QString Label(int row) {
    const QTableWidgetItem *item = Grid()->item(row, kLabelColumn);
    return item ? item->text() : QString();
  }
  QStringList Values() {
    QStringList values;
    for (int row = 0; row < kFieldCount; ++row)
      values << Value(row);
    return values;
  }

  QTableWidget *Grid() { return Control<QTableWidget>("StringGrid1"); }
  QPushButton *Button(const char *name) { return Control<QPushButton>(name); }
  void Click(const char *button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
  void Add() { Click("Button6"); }
  void Delete() { Click("Button12"); }
  void Edit() { Click("Button13"); }
  void Search() { Click("Button7"); }
  void Next() { Click("Button10"); }
  void AddressBook() { Click("Button1"); }
  void Notes() { Click("Button9"); }
  void SearchFor(const QString &name) {
    Type(0, name);
    Search();
  }

  // Row n (1 to 12) of the result panel: its icon Image4 .. Image15 and its labels, column 1
  // Label4 .. Label15, column 2 Label23 .. Label34, column 3 Label35 .. Label46.
  TPicture *Icon(int n) { return Control<TPicture>("Image", n + 3); }
  QLabel *RowLabel(int n, int column) {
    static constexpr int kFirst[3] = {4, 23, 35};
    return Control<QLabel>("Label", kFirst[column - 1] + n - 1);
  }
  // Clicks the icon of row n (1 to 12); false when the icon is not on screen.
  bool ClickRow(int n) {
    if (!Icon(n)->isVisible())
      return false;
    QTest::mouseClick(Icon(n), Qt::LeftButton);
    return true;
  }
  bool RowPicked(int n) {
    return Icon(n)->Image() == TPicture::WithTransparentCorner(TResultPanel::PickedPicture());
  }
  // Column 1 of the rows whose icon is shown, from row 1 down.
  QStringList ShownNames() {
    QStringList names;
    for (int n = 1; n <= kPanelRows && Icon(n)->isVisible(); ++n)
      names << RowLabel(n, 1)->text();
    return names;
  }
  // Tabs from "Edit" into the result panel, the window active; true when the panel has the focus.
  bool TabToPanel() {
    Form().activateWindow();
    if (!QTest::qWaitForWindowActive(&Form()))
      return false;
    Button("Button13")->setFocus();
    QTest::keyClick(Button("Button13"), Qt::Key_Tab);
    return Panel()->hasFocus();
  }
  TPicture *Panel() { return Control<TPicture>("Image1"); }
  // A key pressed on whatever has the focus.
  void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  int ShownIcons() {
    int count = 0;
    for (int n = 1; n <= kPanelRows; ++n)
      count += Icon(n)->isVisible() ? 1 : 0;
    return count;
  }
};

} // namespace kel::test
