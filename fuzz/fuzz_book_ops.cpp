// The organizer's commands on a book, in a fuzz-chosen order: add, edit, delete, search, next,
// pick, New, Open, Save As, the record kind, window activation, other programs writing or
// removing a file, and closing. Each command runs twice: as the main window runs it, and on a
// plain model of lines and a few values (book_model.h). After every step both must hold the
// same bytes in every file, the same book in memory, the same pick, search position and result
// rows, and must have shown and asked the same. The model keeps every line a step does not
// touch as it was, so a line the step did not touch is byte-identical, and the section walk
// shows the same records.
//
// The window's side is the very code the main window runs: the session's command, then
// FollowAnswer with a view whose replies to the question and the file dialog come from the
// script. The fuzz loop does no file I/O: the session reads and writes its books through its
// ReadBook and WriteBook hooks, which keep the files in memory (loading is ParseLines and
// SetLines, saving is Serialize of Lines()). A file the book wrote is not parsed again when
// loaded next: its lines are the lines written, which fuzz_book_parse checks for any book.
//
// Input: the bytes of Test.txt, then "@@@@", then the script: one letter per command and its
// operands. A string ends at "|"; a field list is up to nine strings and ends with ";" or at
// the end of the input. Bytes that name no command are skipped.
//   k<c>          record kind: "3" notes, anything else address entries
//   A             the main window is activated (address entries, no pick)
//   a<fields>     Add
//   e<y><fields>  Edit; "y" answers Yes to "Edit?", anything else No
//   d<y>          Delete
//   s<name>       Search
//   n<name>       Next  >
//   p<r>          click result row r - '0' (rows 1 to 12; ":" ";" "<" are 10 to 12)
//   f<text>       Find: the text typed into the find bar (UTF-8)
//   F             Find Next (F3)
//   E             the find bar closes (Escape)
//   N<y>          File, New
//   O<f> S<f>     File, Open or Save As: "t" Test.txt, "d" Db0.txt, "o" Other.txt, else cancel
//   w<f><text>    another program writes the file
//   x<f>          another program removes the file
//   c             the main window closes (the script ends)

#include "book/answer.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/record_line.h"
#include "book_model.h"
#include "core/raised_error.h"
#include "core/text_fold.h"
#include "fuzz_support.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace kel;
using namespace kel::fuzz;

namespace {

// Steps per input: each one loads, changes and saves the book and compares everything, so
// longer scripts would slow the fuzzer more than they add; a script's book part can already
// hold what many steps would build.
constexpr int kMaxSteps = 16;
const QByteArray kScriptMark("@@@@");
const QString kDataDir = QStringLiteral("mem/");

TNulRule nulRule = TNulRule::EndsText;

enum TNotice { ntNone, ntNoKey, ntForbidden, ntChooseRecord };

// What one step showed and asked: a notice, a raised error, the result rows, a record loaded
// into the editor, a row marked picked; the questions asked and the file dialogs opened.
struct TShown {
  TNotice Notice = ntNone;
  QString Error;
  std::optional<QList<TShownRow>> Rows;
  std::optional<QByteArray> Record;
  int PickedRow = 0;
  QString Forbidden; // the characters named by a "cannot hold" notice
  QStringList Asked; // "caption|text"
  int Dialogs = 0;
};

// The three files a script can name, in the data folder.
const std::array<QString, 3> kFilePaths = {kDataDir + QStringLiteral("Test.txt"),
                                           kDataDir + QStringLiteral("Db0.txt"),
                                           kDataDir + QStringLiteral("Other.txt")};
enum TFileName { fnTest, fnDb0, fnOther };

// The path for a script's file letter; empty when the dialog was cancelled.
QString FilePath(char name) {
  switch (name) {
  case 't':
    return kFilePaths[fnTest];
  case 'd':
    return kFilePaths[fnDb0];
  case 'o':
    return kFilePaths[fnOther];
  default:
    return QString();
  }
}

QString OpenError(const QString &path) { return QStringLiteral("Cannot open file ") + path; }

// A book file in memory: its bytes and, once read, its lines.
struct TFile {
  QByteArray Bytes;
  std::optional<TLines> Lines;
};

// The files of the data folder; a file that does not exist is none.
class TFiles {
public:
  explicit TFiles(const QByteArray &book) {
    files_[fnTest] = TFile{book, std::nullopt};
    files_[fnDb0] = TFile{QByteArray(), std::nullopt}; // emptied when the program last ended
  }

  std::optional<TFile> &operator[](const QString &path) {
    for (size_t n = 0; n < kFilePaths.size(); ++n) {
      if (kFilePaths[n] == path)
        return files_[n];
    }
    FUZZ_CHECK(false); // no other path is ever set
    return files_[0];
  }

  bool operator==(const TFiles &other) const {
    for (size_t n = 0; n < files_.size(); ++n) {
      if (files_[n].has_value() != other.files_[n].has_value() ||
          (files_[n] && files_[n]->Bytes != other.files_[n]->Bytes))
        return false;
    }
    return true;
  }

private:
  std::array<std::optional<TFile>, 3> files_;
};

// ---------------------------------------------------------------------------------------------
// The session's own commands, with its books kept in memory.

class TSessionInMemory {
public:
  TBookSession S;
  TFiles Files;

  explicit TSessionInMemory(const QByteArray &book) : Files(book) {
    S.ReadBook = [this](TRecordBook &into, const QString &path) {
      std::optional<TFile> &file = Files[path];
      if (!file)
        RaiseError(OpenError(path));
      if (!file->Lines)
        file->Lines = ParseLines(file->Bytes);
      into.SetLines(*file->Lines);
    };
    S.WriteBook = [this](const TRecordBook &from, const QString &path) {
      Files[path] = TFile{Serialize(from.Lines()), from.Lines()};
    };
    // The main window's creation and first activation.
    S.Start(kDataDir);
    S.Activate();
  }
  // The session's hooks point at this object's files.
  TSessionInMemory(const TSessionInMemory &) = delete;
  TSessionInMemory &operator=(const TSessionInMemory &) = delete;
};

// A notice a session command answered with, as the model names it.
void NameNotice(const QString &notice, TShown &shown) {
  if (notice.isEmpty())
    return;
  if (notice == QLatin1String(kNoKeyNotice)) {
    shown.Notice = ntNoKey;
  } else if (notice == QLatin1String(kChooseRecordNotice)) {
    shown.Notice = ntChooseRecord;
  } else {
    FUZZ_CHECK(notice.startsWith(QLatin1String("A field cannot hold these characters: ")));
    shown.Notice = ntForbidden;
    shown.Forbidden = notice;
  }
}

// The window's side of one command, played by the script: the replies to its question and its
// file dialog were read with the command; what the answers show is noted.
class TScriptView : public TAnswerView {
public:
  TShown Shown;
  bool Yes = false;
  QString Chosen; // empty: the dialog is cancelled

  void Show(const TAnswer &answer) override {
    NameNotice(answer.Notice, Shown);
    if (!answer.Error.isEmpty())
      Shown.Error = answer.Error;
    if (answer.Rows)
      Shown.Rows = answer.Rows;
    if (answer.Record)
      Shown.Record = answer.Record;
    if (answer.PickedRow)
      Shown.PickedRow = answer.PickedRow;
  }
  bool Ask(const TQuestion &question) override {
    Shown.Asked << question.Caption + QLatin1Char('|') + question.Text;
    return Yes;
  }
  QString ChooseFile(const TFileChoice &choice) override {
    // The book dialogs start in the data folder.
    FUZZ_CHECK(choice.Directory == kDataDir);
    ++Shown.Dialogs;
    return Chosen;
  }
};

// ---------------------------------------------------------------------------------------------
// The same commands on a plain list of lines.

struct TModelRow {
  bool Filled = false;
  int Index = 0;
  QByteArray Text;
  bool Marked = false;
  QByteArray Kind; // set by a find
};

// Find's rule, written plainly: a record matches when a field's folded text holds the folded
// query, or, for an address entry and a query that is a number (3 or more digits with blanks,
// dashes, dots, brackets and a leading +), when the digits of a phone or fax field hold its
// digits.
bool ModelFindMatch(const QByteArray &line, const QByteArray &kind, const QString &typed) {
  const QString query = FoldText(typed.trimmed());
  for (int k = 0; k < kFieldCount; ++k) {
    if (FoldBytes(ModelField(line, k).toByteArray()).contains(query))
      return true;
  }
  const QString text = typed.trimmed();
  QByteArray digits;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const QChar c = text[k];
    if (c >= u'0' && c <= u'9')
      digits += char(c.unicode());
    else if (!QStringLiteral(" -.()").contains(c) && !(c == u'+' && k == 0))
      return false;
  }
  if (digits.size() < 3 || kind != "1")
    return false;
  for (int k : {1, 2, 3, 6}) {
    QByteArray phone;
    for (char c : ModelField(line, k)) {
      if (c >= '0' && c <= '9')
        phone += c;
    }
    if (phone.contains(digits))
      return true;
  }
  return false;
}

// A found record's kind: "1" under a marker of one letter, "3" under one of a letter and "1";
// elsewhere a note only with a date (digits and two dots) and a time (digits, a colon, digits)
// in F1 and F2.
QByteArray ModelFoundKind(const QByteArray &marker, const QByteArray &line) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (marker.size() == 2 && letter(marker[1]))
    return "1";
  if (marker.size() == 3 && letter(marker[1]) && marker[2] == '1')
    return "3";
  const auto shaped = [](QByteArrayView text, char separator, int parts) {
    const QList<QByteArray> pieces = text.toByteArray().split(separator);
    if (pieces.size() != parts)
      return false;
    for (const QByteArray &piece : pieces) {
      if (piece.isEmpty() || piece.size() > 4)
        return false;
      for (char c : piece) {
        if (c < '0' || c > '9')
          return false;
      }
    }
    return true;
  };
  return shaped(ModelField(line, 1), '.', 3) && shaped(ModelField(line, 2), ':', 2) ? "3" : "1";
}

class TModel {
public:
  TLines Lines; // the book in memory
  TFiles Files;
  QString Path;
  bool Notes = false;
  bool Picked = false;
  int PickLine = 0;
  QByteArray PickText;
  int Resume = 0;
  QByteArray SearchName;
  std::array<TModelRow, 12> Rows;
  bool Loaded = false;
  QString FindText;
  int FindPage = 0;
  std::optional<std::array<TModelRow, 12>> RowsBeforeFind;

  explicit TModel(const QByteArray &book) : Files(book), Path(FilePath('t')) {}

  QByteArray Kind() const { return Notes ? "3" : "1"; }

  void Load() {
    std::optional<TFile> &file = Files[Path];
    if (!file)
      RaiseError(OpenError(Path));
    if (!file->Lines)
      file->Lines = ModelParse(file->Bytes, nulRule);
    Lines = *file->Lines;
    Loaded = true;
  }

  void Save(const QString &path) { Files[path] = TFile{ModelSerialize(Lines), Lines}; }

  // Where the record is filed, or refused with the notice: no place for its name, or a byte
  // that would break the line.
  TModelPlace Check(const TModelFields &fields, TShown &shown) const {
    const TModelPlace key = ModelKey(Kind(), fields[0]);
    if (key.Refused) {
      shown.Notice = ntNoKey;
      return {};
    }
    for (const QByteArray &field : fields) {
      for (char c : field) {
        if (c == '*' || c == '#' || c == '\r' || c == '\n' || c == '\0') {
          shown.Notice = ntForbidden;
          return {};
        }
      }
    }
    return key;
  }

  void File(const TModelPlace &key, const TModelFields &fields) {
    Lines.insert(ModelStart(Lines, key), ModelRecordLine(fields));
  }

  void Add(const TModelFields &fields, TShown &shown) {
    const TModelPlace key = Check(fields, shown);
    if (key.Refused)
      return;
    Load();
    File(key, fields);
    Save(Path);
  }

  // Delete and Edit act on the picked record only while the book still holds its line where
  // it was picked; otherwise "Choose record" and the pick is dropped, and nothing is asked.
  // Both ask first.
  bool PickStands(TShown &shown) {
    if (Picked) {
      Load();
      if (PickLine >= 0 && PickLine < Lines.size() && Lines[PickLine] == PickText)
        return true;
      Picked = false;
    }
    shown.Notice = ntChooseRecord;
    return false;
  }

  void Delete(bool yes, TShown &shown) {
    if (!PickStands(shown))
      return;
    shown.Asked << QStringLiteral("Delete record|Delete?");
    if (!yes)
      return;
    Lines.removeAt(PickLine);
    Save(Path);
    Picked = false;
  }

  void Edit(bool yes, const TModelFields &fields, TShown &shown) {
    if (!PickStands(shown))
      return;
    shown.Asked << QStringLiteral("Edit record|Edit?");
    if (!yes)
      return;
    const TModelPlace key = Check(fields, shown);
    if (key.Refused)
      return;
    Lines.removeAt(PickLine);
    File(key, fields);
    Save(Path);
    Picked = false;
  }

  // Search (fresh) and Next (from the first record of the last run): the rows show the
  // section's first twelve records; a record whose name is the trimmed search name is marked
  // and loaded into the editor.
  void Search(bool fresh, const QByteArray &name, TShown &shown) {
    if (fresh)
      Resume = 0;
    else
      Picked = false;
    for (TModelRow &row : Rows)
      row.Filled = false;
    Load();
    RowsBeforeFind.reset();
    SearchName = name;
    shown.Rows = QList<TShownRow>(); // the panel is emptied
    const TModelPlace key = ModelSearchKey(Kind(), name);
    if (key.Refused) {
      shown.Notice = ntNoKey;
      return;
    }
    const int from = fresh ? ModelStart(Lines, key) : Resume + 1;
    const TModelSection section = ModelWalk(Lines, from);
    for (qsizetype k = 0; k < section.Records.size(); ++k) {
      const int at = section.Records[k];
      if (k == 0)
        Resume = at;
      if (k >= qsizetype(Rows.size()))
        continue;
      Rows[size_t(k)] = {true, at, Lines[at], false, {}};
      if (ModelField(Lines[at], 0) == ModelTrim(name)) {
        PickLine = at;
        PickText = Lines[at];
        Rows[size_t(k)].Marked = true;
        shown.Record = Lines[at];
      }
    }
    shown.Rows = ShownRows();
    if (!section.Closed) // the walk ran off the book's end
      shown.Error = QStringLiteral("List index out of bounds (%1)")
                        .arg(std::max<qsizetype>(from, Lines.size()));
  }

  // The filled rows as the panel shows them: F0, F1 and F2 and the picked picture.
  QList<TShownRow> ShownRows() const {
    QList<TShownRow> shown;
    for (size_t n = 0; n < Rows.size(); ++n) {
      const TModelRow &row = Rows[n];
      if (row.Filled)
        shown.append({int(n) + 1,
                      {ModelField(row.Text, 0).toByteArray(), ModelField(row.Text, 1).toByteArray(),
                       ModelField(row.Text, 2).toByteArray()},
                      row.Marked});
    }
    return shown;
  }

  void Pick(int n, TShown &shown) {
    if (n < 1 || n > int(Rows.size()) || !Rows[size_t(n - 1)].Filled)
      return;
    TModelRow &row = Rows[size_t(n - 1)];
    if (!row.Kind.isEmpty())
      Notes = row.Kind == "3";
    Picked = true;
    PickLine = row.Index;
    PickText = row.Text;
    row.Marked = true;
    shown.Record = row.Text;
    shown.PickedRow = n;
  }

  // Find (next: the page after the shown one): every record of the book in order, twelve a
  // page; a page past the last leaves the rows as they are.
  void Find(bool next, const QString &text, TShown &shown) {
    if (!RowsBeforeFind)
      RowsBeforeFind = Rows;
    if (!next) {
      FindText = text;
      FindPage = 0;
    }
    const int page = next ? FindPage + 1 : 0;
    if (FoldText(FindText.trimmed()).isEmpty()) {
      for (TModelRow &row : Rows)
        row.Filled = false;
      shown.Rows = ShownRows();
      return;
    }
    Load();
    QList<TModelRow> found;
    QByteArray marker;
    for (int at = 0; at < Lines.size(); ++at) {
      const QByteArray &line = Lines[at];
      if (line.startsWith('1'))
        marker = line;
      if (!line.startsWith('3'))
        continue;
      const QByteArray kind = ModelFoundKind(marker, line);
      if (ModelFindMatch(line, kind, FindText))
        found.append({true, at, line, false, kind});
    }
    const QList<TModelRow> shownPage = found.mid(qsizetype(page) * 12, 12);
    if (shownPage.isEmpty() && page > 0)
      return;
    for (size_t n = 0; n < Rows.size(); ++n)
      Rows[n] = qsizetype(n) < shownPage.size() ? shownPage[qsizetype(n)] : TModelRow{};
    FindPage = page;
    shown.Rows = ShownRows();
  }

  void EndFind(TShown &shown) {
    if (!RowsBeforeFind)
      return;
    Rows = *RowsBeforeFind;
    RowsBeforeFind.reset();
    FindText.clear();
    FindPage = 0;
    shown.Rows = ShownRows();
  }

  void New(bool yes, TShown &shown) {
    Path = FilePath('t');
    shown.Asked << QStringLiteral("New address book ?|New");
    if (!yes)
      return;
    Path = FilePath('d');
    Load();
    Lines += ModelTemplate();
    Save(Path);
  }

  void Open(const QString &path, TShown &shown) {
    Path = FilePath('t');
    ++shown.Dialogs;
    if (path.isEmpty())
      return;
    Path = path;
    Load();
  }

  void SaveAs(const QString &path, TShown &shown) {
    Path = FilePath('t');
    ++shown.Dialogs;
    if (path.isEmpty())
      return;
    if (!Loaded)
      Load();
    Save(path);
  }

  void Close() {
    Path = FilePath('d');
    Lines.clear();
    Save(Path);
  }
};

// ---------------------------------------------------------------------------------------------
// The script.

class TScript {
public:
  explicit TScript(QByteArrayView bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }
  char Next() { return AtEnd() ? '\0' : bytes_[at_++]; }

  QByteArray String() {
    const qsizetype start = at_;
    while (at_ < bytes_.size() && bytes_[at_] != '|')
      ++at_;
    const QByteArray text = bytes_.sliced(start, at_ - start).toByteArray();
    if (at_ < bytes_.size())
      ++at_;
    return text;
  }

  TRecordFields Fields() {
    TRecordFields fields;
    for (QByteArray &field : fields) {
      if (AtEnd() || bytes_[at_] == ';')
        break;
      field = String();
    }
    if (!AtEnd() && bytes_[at_] == ';')
      ++at_;
    return fields;
  }

private:
  QByteArrayView bytes_;
  qsizetype at_ = 0;
};

void CheckSame(const TSessionInMemory &book, const TModel &model) {
  const TBookSession &s = book.S;
  FUZZ_CHECK(book.Files == model.Files);
  FUZZ_CHECK(s.Book.Lines() == model.Lines);
  FUZZ_CHECK(s.Book.Count() == model.Lines.size());
  FUZZ_CHECK(s.BookPath == model.Path);
  FUZZ_CHECK(s.RecordSelected == model.Picked);
  FUZZ_CHECK(s.SelectedLine == model.PickLine && s.SelectedText == model.PickText);
  FUZZ_CHECK(s.ResumeLine == model.Resume && s.SearchName == model.SearchName);
  for (size_t n = 0; n < model.Rows.size(); ++n) {
    const TPanelRow &row = s.PanelRows[n];
    const TModelRow &expected = model.Rows[n];
    FUZZ_CHECK(row.Filled == expected.Filled);
    FUZZ_CHECK(row.LineIndex == expected.Index && row.LineText == expected.Text);
    FUZZ_CHECK(row.Marked == expected.Marked);
    FUZZ_CHECK(row.Kind == expected.Kind);
  }
  FUZZ_CHECK(s.FindText == model.FindText && s.FindPage == model.FindPage);
  FUZZ_CHECK((s.RecordKind == kNoteKind) == model.Notes);
}

void CheckShown(const TShown &shown, const TShown &expected, const TRecordFields &fields) {
  FUZZ_CHECK(shown.Notice == expected.Notice);
  FUZZ_CHECK(shown.Error == expected.Error);
  FUZZ_CHECK(shown.Rows == expected.Rows);
  FUZZ_CHECK(shown.Record == expected.Record);
  FUZZ_CHECK(shown.PickedRow == expected.PickedRow);
  FUZZ_CHECK(shown.Asked == expected.Asked);
  FUZZ_CHECK(shown.Dialogs == expected.Dialogs);
  if (shown.Notice != ntForbidden)
    return;
  // The notice names exactly the characters that stand in the fields.
  const std::pair<char, const char *> names[] = {
      {'*', "\"*\""}, {'#', "\"#\""}, {'\r', "CR"}, {'\n', "LF"}, {'\0', "NUL"}};
  for (const auto &[c, name] : names) {
    bool present = false;
    for (const QByteArray &field : fields)
      present = present || field.contains(c);
    FUZZ_CHECK(shown.Forbidden.contains(QLatin1String(name)) == present);
  }
}

// Runs a command on the model, as the window's guard would: a raised error ends it and is
// shown.
template <typename F> void Guarded(TShown &shown, F &&command) {
  try {
    command();
  } catch (const TRaisedError &error) {
    shown.Error = error.text();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  SetDefaultFlags(argc, argv, 512);
  nulRule = BookNulRule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype mark = input.indexOf(kScriptMark);
  const QByteArray bookBytes = mark < 0 ? input : input.left(mark);
  TScript script(mark < 0 ? QByteArrayView() : QByteArrayView(input).sliced(mark + 4));

  TSessionInMemory book(bookBytes);
  TModel model(bookBytes);
  for (int step = 0; step < kMaxSteps && !script.AtEnd();) {
    const char command = script.Next();
    // The window's side: the session's command, its answer followed with the script's replies.
    TScriptView view;
    const auto follow = [&](TAnswer answer) { FollowAnswer(book.S, std::move(answer), view); };
    TShown expected;
    TRecordFields fields;
    switch (command) {
    case 'k': {
      const bool notes = script.Next() == '3';
      SetStep(step, "record kind");
      follow(book.S.ChooseKind(notes ? kNoteKind : kAddressKind, QString()));
      model.Notes = notes;
      break;
    }
    case 'A':
      SetStep(step, "activate");
      follow(book.S.Activate());
      model.Notes = false;
      model.Picked = false;
      expected.Rows = QList<TShownRow>(); // the panel is emptied
      break;
    case 'a':
      fields = script.Fields();
      SetStep(step, "add");
      follow(book.S.AddRecord(fields));
      Guarded(expected, [&] { model.Add(fields, expected); });
      break;
    case 'e':
    case 'd': {
      view.Yes = script.Next() == 'y';
      if (command == 'e')
        fields = script.Fields();
      SetStep(step, command == 'e' ? "edit" : "delete");
      follow(command == 'e' ? book.S.Edit(fields) : book.S.Delete());
      Guarded(expected, [&] {
        if (command == 'e')
          model.Edit(view.Yes, fields, expected);
        else
          model.Delete(view.Yes, expected);
      });
      break;
    }
    case 's':
    case 'n': {
      const QByteArray name = script.String();
      const bool fresh = command == 's';
      SetStep(step, fresh ? "search" : "next");
      follow(fresh ? book.S.Search(name) : book.S.Next(name));
      Guarded(expected, [&] { model.Search(fresh, name, expected); });
      break;
    }
    case 'p': {
      const int row = static_cast<unsigned char>(script.Next()) - '0';
      SetStep(step, "pick");
      follow(book.S.PickRow(row));
      model.Pick(row, expected);
      break;
    }
    case 'f':
    case 'F': {
      const bool next = command == 'F';
      const QString text = next ? QString() : QString::fromUtf8(script.String());
      SetStep(step, next ? "find next" : "find");
      follow(next ? book.S.FindNext() : book.S.Find(text));
      Guarded(expected, [&] { model.Find(next, text, expected); });
      break;
    }
    case 'E':
      SetStep(step, "end find");
      follow(book.S.EndFind());
      model.EndFind(expected);
      break;
    case 'N': {
      view.Yes = script.Next() == 'y';
      SetStep(step, "new");
      follow(book.S.New(kDataDir));
      Guarded(expected, [&] { model.New(view.Yes, expected); });
      break;
    }
    case 'O':
    case 'S': {
      view.Chosen = FilePath(script.Next());
      const bool open = command == 'O';
      SetStep(step, open ? "open" : "save as");
      follow(open ? book.S.Open(kDataDir) : book.S.SaveAs(kDataDir));
      Guarded(expected, [&] {
        open ? model.Open(view.Chosen, expected) : model.SaveAs(view.Chosen, expected);
      });
      break;
    }
    case 'w':
    case 'x': {
      const QString path = FilePath(script.Next());
      const QByteArray text = command == 'w' ? script.String() : QByteArray();
      SetStep(step, command == 'w' ? "file written" : "file removed");
      if (path.isEmpty())
        break;
      for (TFiles *files : {&book.Files, &model.Files}) {
        if (command == 'w')
          (*files)[path] = TFile{text, std::nullopt};
        else
          (*files)[path].reset();
      }
      break;
    }
    case 'c':
      SetStep(step, "close");
      follow(book.S.CloseBook());
      Guarded(expected, [&] { model.Close(); });
      CheckShown(view.Shown, expected, fields);
      CheckSame(book, model);
      return 0;
    default:
      continue; // no command
    }
    CheckShown(view.Shown, expected, fields);
    CheckSame(book, model);
    ++step;
  }
  return 0;
}
