/*
 * Builds the letter box and the eight command buttons and turns each click into one call on the
 * book session. The kind buttons and a row pick hand the session's answer straight to the command
 * view's Follow, while Add, Delete, Edit, Search and Next give its Run a closure that makes the
 * call. What a command needs from the field editor is read before Run starts. The Game button
 * leaves the session alone: it writes the status line and emits a signal.
 */
#include "organizer/record_commands.h"

#include "book/book_session.h"
#include "organizer/command_view.h"
#include "organizer/field_editor.h"
#include "organizer/status_line.h"
#include "ui/controls.h"
#include "ui/guard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace kel {

// The buttons have to exist before ConnectHandlers, which uses their pointers; until the two
// Create calls they are null. The four references are kept as they are, so what they refer to must
// still be there whenever a handler runs.
TRecordCommands::TRecordCommands(QWidget *client, TBookSession &session, TFieldEditor &editor,
                                 TCommandView &view, TStatusLine &status)
    : QObject(client), session_(session), editor_(editor), view_(view), status_(status) {
  CreateKindButtons(client);
  CreateEditorButtons(client);
  ConnectHandlers();
}

// The letter box, the record kinds and the game: the lower left of the window.
void TRecordCommands::CreateKindButtons(QWidget *c) {
  const QFont bold13 = FormFont(13, true);
  Label47 = MakeLabel(c, "Label47", QStringLiteral("letter"), 8, 312, FormFont(11, false));
  QStringList letters;
  for (char letter = 'a'; letter <= 'z'; ++letter)
    letters << QString(QLatin1Char(letter));
  ComboBox4 = MakeComboBox(c, "ComboBox4", letters, 56, 304, 41, 24);
  ComboBox4->setFont(bold13);
  Label47->setBuddy(ComboBox4);
  NameBox(ComboBox4, QStringLiteral("letter"));
  // The letter after & is the button's Alt key and is repeated by hand in its tooltip, so change
  // both together. The eight letters here and in CreateEditorButtons (B, O, G, S, N, A, L, D) are
  // all different; with a shared one Qt would only move the focus instead of clicking.
  Button1 = MakeButton(c, "Button1", QStringLiteral("Address &Book"), 8, 336, 225, 25, &bold13);
  Button9 = MakeButton(c, "Button9", QStringLiteral("N&otes"), 8, 368, 225, 25, &bold13);
  Button14 = MakeButton(c, "Button14", QStringLiteral("&Game"), 8, 400, 225, 25, &bold13);
  Button1->setToolTip(QStringLiteral("Work with address entries of the chosen letter (Alt+B)"));
  Button9->setToolTip(QStringLiteral("Work with notes of the chosen letter (Alt+O)"));
  Button14->setToolTip(QStringLiteral("Open the knights game (Alt+G)"));
}

// Search and Next above the field editor, Add, Delete and Edit beside it.
void TRecordCommands::CreateEditorButtons(QWidget *c) {
  Button7 = MakeButton(c, "Button7", QStringLiteral("&Search"), 400, 5, 75, 17);
  Button10 = MakeButton(c, "Button10", QStringLiteral("&Next  >"), 496, 5, 75, 17);
  Button6 = MakeButton(c, "Button6", QStringLiteral("&Add"), 696, 64, 75, 17);
  Button12 = MakeButton(c, "Button12", QStringLiteral("De&lete"), 696, 88, 75, 17);
  Button13 = MakeButton(c, "Button13", QStringLiteral("E&dit"), 696, 112, 75, 17);
  Button7->setToolTip(QStringLiteral("List the records under the first letter of the name, or "
                                     "load the record of that whole name (Alt+S)"));
  Button10->setToolTip(QStringLiteral("Move the list one record further down (Alt+N)"));
  Button6->setToolTip(QStringLiteral("Add the record in the editor to the book (Alt+A)"));
  Button12->setToolTip(QStringLiteral("Delete the picked record from the book (Alt+L)"));
  Button13->setToolTip(QStringLiteral("Replace the picked record by the editor's values (Alt+D)"));
}

// Nothing is connected to ComboBox4: its letter is read when Button1 or Button9 is clicked, so
// changing the letter alone starts no command.
void TRecordCommands::ConnectHandlers() {
  const auto clicked = &QPushButton::clicked;
  ConnectHandler(Button1, clicked, this, &TRecordCommands::Button1Click);
  ConnectHandler(Button9, clicked, this, &TRecordCommands::Button9Click);
  ConnectHandler(Button14, clicked, this, &TRecordCommands::Button14Click);
  ConnectHandler(Button6, clicked, this, &TRecordCommands::Button6Click);
  ConnectHandler(Button12, clicked, this, &TRecordCommands::Button12Click);
  ConnectHandler(Button13, clicked, this, &TRecordCommands::Button13Click);
  ConnectHandler(Button7, clicked, this, &TRecordCommands::Button7Click);
  ConnectHandler(Button10, clicked, this, &TRecordCommands::Button10Click);
}

void TRecordCommands::FormCreate() { ComboBox4->setCurrentText(QStringLiteral("a")); }

void TRecordCommands::Button1Click() {
  view_.Follow(session_.ChooseKind(kAddressKind, ComboBox4->currentText()));
}

void TRecordCommands::Button9Click() {
  view_.Follow(session_.ChooseKind(kNoteKind, ComboBox4->currentText()));
}

// The status text is set before the signal, because directly connected slots run inside the emit.
void TRecordCommands::Button14Click() {
  status_.Show(QStringLiteral("Game"));
  emit GameRequested();
}

// The closure holds fields by reference, so it is valid only until this method returns.
void TRecordCommands::Button6Click() {
  const TRecordFields fields = editor_.ReadRecordFields();
  view_.Run([&] { return session_.AddRecord(fields); });
}

// The editor is not read: Delete gets no argument and works from the session's own state.
void TRecordCommands::Button12Click() {
  view_.Run([&] { return session_.Delete(); });
}

// Only the new values are passed; which record they replace is for the session to know.
void TRecordCommands::Button13Click() {
  const TRecordFields fields = editor_.ReadRecordFields();
  view_.Run([&] { return session_.Edit(fields); });
}

void TRecordCommands::Button7Click() {
  const QByteArray name = editor_.ReadField(0);
  view_.Run([&] { return session_.Search(name); });
}

// The name is read afresh on each click, so text changed since the last Search or Next is what
// gets passed.
void TRecordCommands::Button10Click() {
  const QByteArray name = editor_.ReadField(0);
  view_.Run([&] { return session_.Next(name); });
}

// n counts from 1 and is passed on unchanged, with no range check here.
void TRecordCommands::PickRow(int n) { view_.Follow(session_.PickRow(n)); }

} // namespace kel
