#include "book/book_session.h"

#include "core/raised_error.h"

#include <QStringList>

namespace kel {
namespace {

const std::array<const char *, kFieldCount> kAddressLabels = {
    " Full Name", " Home Fhone", " Personal Fhone", " Business Fhone", " Str. Addres",
    " City",      " Fax",        " e-mail",         " Web page"};
const std::array<const char *, kFieldCount> kNoteLabels = {" Title", " Date", " Time", " ", " ",
                                                           " ",      " ",     " ",     " "};

QString NoKeyNotice() { return QString::fromLatin1(kNoKeyNotice); }
QString ChooseRecordNotice() { return QString::fromLatin1(kChooseRecordNotice); }

} // namespace

QString FieldLabel(const QByteArray &kind, int row) {
  const auto &labels = kind == kNoteKind ? kNoteLabels : kAddressLabels;
  return QString::fromLatin1(labels.at(static_cast<size_t>(row)));
}

QString ForbiddenCharacters(const TRecordFields &fields) {
  struct TForbidden {
    char Byte;
    const char *Name;
  };
  static constexpr TForbidden kForbidden[] = {{'*', "\"*\""},
                                              {'#', "\"#\""},
                                              {'\r', "CR (line break)"},
                                              {'\n', "LF (line break)"},
                                              {'\0', "NUL (zero byte)"}};
  QStringList found;
  for (const TForbidden &forbidden : kForbidden) {
    for (const QByteArray &field : fields) {
      if (field.contains(forbidden.Byte)) {
        found << QString::fromLatin1(forbidden.Name);
        break;
      }
    }
  }
  return found.join(QStringLiteral(", "));
}

QByteArray TrimName(const QByteArray &name) {
  qsizetype begin = 0, end = name.size();
  while (begin < end && static_cast<unsigned char>(name[begin]) <= 32)
    ++begin;
  while (end > begin && static_cast<unsigned char>(name[end - 1]) <= 32)
    --end;
  return name.mid(begin, end - begin);
}

void TBookSession::ResetBookPath(const QString &dir) {
  DataDir = dir;
  BookPath = DataDir + QStringLiteral("Test.txt");
}

void TBookSession::LoadBook() {
  if (ReadBook)
    ReadBook(Book, BookPath);
  else
    Book.LoadBook(BookPath);
  BookLoadedThisRun = true;
}

void TBookSession::SaveBook(const QString &path) const {
  if (WriteBook)
    WriteBook(Book, path);
  else
    Book.SaveBook(path);
}

std::optional<QByteArray> TBookSession::CheckRecord(const QByteArray &kind,
                                                    const TRecordFields &fields,
                                                    QString &notice) const {
  const std::optional<QByteArray> key = SectionKey(kind, fields[0]);
  if (!key) {
    notice = NoKeyNotice();
    return std::nullopt;
  }
  const QString forbidden = ForbiddenCharacters(fields);
  if (!forbidden.isEmpty()) {
    notice = QStringLiteral("A field cannot hold these characters: %1. Nothing was filed.")
                 .arg(forbidden);
    return std::nullopt;
  }
  return key;
}

QString TBookSession::AddRecord(const TRecordFields &fields) {
  if (fields[0].isEmpty())
    return NoKeyNotice();
  return FileRecord(RecordKind, fields);
}

QString TBookSession::FileRecord(const QByteArray &kind, const TRecordFields &fields) {
  QString notice;
  const std::optional<QByteArray> key = CheckRecord(kind, fields, notice);
  if (!key)
    return notice;
  LoadBook();
  Book.InsertRecord(*key, MakeRecordLine(fields));
  SaveBook(BookPath);
  return QString();
}

bool TBookSession::LoadPickedBook() {
  LoadBook();
  // An Add, a File command or a later search may have moved the lines since the pick: the
  // index then names another line, which must not be touched.
  const int index = SelectedLine;
  if (index < 0 || !Book.HasLine(index) || Book.Line(index) != SelectedText) {
    RecordSelected = false;
    return false;
  }
  return true;
}

QString TBookSession::CheckPick() {
  if (!RecordSelected || !LoadPickedBook())
    return ChooseRecordNotice();
  return QString();
}

QString TBookSession::DeletePicked() {
  if (!LoadPickedBook())
    return ChooseRecordNotice();
  Book.DeleteLine(SelectedLine);
  SaveBook(BookPath);
  RecordSelected = false;
  return QString();
}

QString TBookSession::EditPicked(const TRecordFields &fields) {
  QString notice;
  const std::optional<QByteArray> key = CheckRecord(RecordKind, fields, notice);
  if (!key)
    return notice;
  // One change cycle: the old line goes and the new one is filed in the same save, so a
  // failing save can never leave the record deleted and not filed again.
  if (!LoadPickedBook())
    return ChooseRecordNotice();
  Book.DeleteLine(SelectedLine);
  Book.InsertRecord(*key, MakeRecordLine(fields));
  SaveBook(BookPath);
  RecordSelected = false;
  return QString();
}

TSearchOutcome TBookSession::Search(const QByteArray &name) {
  ResumeLine = 0;
  return RunSearch(TSearchMode::smFresh, name);
}

TSearchOutcome TBookSession::Next(const QByteArray &name) {
  RecordSelected = false;
  return RunSearch(TSearchMode::smContinue, name);
}

TSearchOutcome TBookSession::RunSearch(TSearchMode mode, const QByteArray &name) {
  for (TPanelRow &row : PanelRows)
    row.Filled = false;
  LoadBook();
  SearchName = name;
  TSearchOutcome outcome;
  // The key is taken from the name as typed: a leading blank gives none.
  const std::optional<QByteArray> key = SectionKey(RecordKind, name);
  int position = key ? Book.FindLine(*key) : -1;
  if (mode == TSearchMode::smContinue)
    position = ResumeLine;
  ++position;
  if (!key) {
    outcome.Notice = NoKeyNotice();
    return outcome;
  }
  // The whole section is walked, also past the twelfth record. A book whose last section is
  // not closed runs off its end here: Line() raises, and the rows filled so far stay.
  try {
    int row = 0;
    for (;; ++position) {
      const QByteArray &line = Book.Line(position);
      if (IsMarkerLine(line))
        break;
      if (!IsRecordLine(line))
        continue;
      ++row;
      if (row == 1)
        ResumeLine = position;
      FillRow(row, line, position, name, outcome);
    }
  } catch (const TRaisedError &error) {
    outcome.Error = error.text();
  }
  return outcome;
}

void TBookSession::FillRow(int n, const QByteArray &line, int index, const QByteArray &name,
                           TSearchOutcome &outcome) {
  if (n < 1 || n > kPanelRows)
    return;
  TPanelRow &row = PanelRows[static_cast<size_t>(n - 1)];
  row.Filled = true;
  row.LineText = line;
  row.LineIndex = index;
  row.Marked = false;
  if (ReadRecordLine(line)[0] == TrimName(name)) {
    // The automatic pick: the record is shown and marked, but not picked by the user.
    SelectedLine = index;
    SelectedText = line;
    row.Marked = true;
    outcome.RecordShown = line;
  }
}

std::optional<QByteArray> TBookSession::PickRow(int n) {
  if (n < 1 || n > kPanelRows)
    return std::nullopt;
  TPanelRow &row = PanelRows[static_cast<size_t>(n - 1)];
  if (!row.Filled)
    return std::nullopt;
  RecordSelected = true;
  SelectedLine = row.LineIndex;
  SelectedText = row.LineText;
  row.Marked = true;
  return row.LineText;
}

void TBookSession::NewBook() {
  BookPath = DataDir + QStringLiteral("Db0.txt");
  LoadBook();
  Book.AppendTemplate();
  SaveBook(BookPath);
}

void TBookSession::OpenBook(const QString &path) {
  BookPath = path;
  LoadBook();
}

void TBookSession::SaveBookAs(const QString &path) {
  if (!BookLoadedThisRun)
    LoadBook();
  SaveBook(path);
}

void TBookSession::CloseBook() {
  BookPath = DataDir + QStringLiteral("Db0.txt");
  Book.Clear();
  SaveBook(BookPath);
}

} // namespace kel
