#include "book/book_session.h"

#include "book/answered.h"
#include "book/record_line.h"
#include "core/raised_error.h"
#include "core/text.h"

#include <QDir>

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

// The name a step shows for a record line: its first field.
QString RecordName(const QByteArray &line) {
  return DecodeBytes(TrimName(ReadRecordLine(line)[0]));
}

} // namespace

TKindShown KindShown(const QByteArray &kind) {
  TKindShown shown;
  shown.Title = kind == kNoteKind ? QStringLiteral("Notes") : QStringLiteral("Address Book");
  for (int row = 0; row < kFieldCount; ++row)
    shown.Labels[static_cast<size_t>(row)] = FieldLabel(kind, row);
  return shown;
}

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
  if (ReadBook) {
    ReadBook(Book, BookPath);
    BookLoadedThisRun = true;
    holdsPath_ = BookPath;
    return;
  }
  // The stamp is taken before the read: a file replaced while it is read has a newer one, and
  // is read again next time.
  const TFileStamp stamp = StampOf(BookPath);
  if (loadedPath_ != BookPath || !stamp.SameState(loadedStamp_)) {
    ForgetLoadedBook();
    holdsPath_.clear(); // a load that fails half way leaves the book empty
    Book.LoadBook(BookPath);
    loadedPath_ = BookPath;
    loadedStamp_ = stamp;
    holdsPath_ = BookPath;
  }
  BookLoadedThisRun = true;
}

TAnswer TBookSession::Activate() {
  noteList_.reset();
  RecordKind = kAddressKind;
  RecordSelected = false;
  TAnswer answer;
  answer.Kind = KindShown(kAddressKind);
  // The name header stays as it stands (it may still read "Title").
  answer.Headers.Second = QStringLiteral("Home. Fhone");
  answer.Headers.Third = QStringLiteral("Pers. Fhone");
  answer.Rows = QList<TShownRow>();
  return answer;
}

TAnswer TBookSession::ChooseKind(const QByteArray &kind, const QString &letter) {
  const bool notes = kind == kNoteKind;
  RecordKind = notes ? kNoteKind : kAddressKind;
  TAnswer answer;
  answer.Kind = KindShown(RecordKind);
  answer.NewEntry = letter;
  if (notes) {
    // The second and third headers are the labels of rows 1 and 2.
    answer.Headers.Name = QStringLiteral("        Title");
    answer.Headers.Second = FieldLabel(kNoteKind, 1);
    answer.Headers.Third = FieldLabel(kNoteKind, 2);
  } else {
    answer.Headers.Name = QStringLiteral("        Full name");
    answer.Headers.Second = QStringLiteral("Home. Fhone");
    answer.Headers.Third = QStringLiteral("Pers. Fhone");
  }
  answer.Status = answer.Kind->Title;
  return answer;
}

TSectionKey TBookSession::CheckRecord(const QByteArray &kind, const TRecordFields &fields,
                                      QString &notice) const {
  const TSectionKey key = SectionKey(kind, fields[0]);
  if (key.Refused()) {
    notice = NoKeyNotice();
    return key;
  }
  const QString forbidden = ForbiddenCharacters(fields);
  if (!forbidden.isEmpty()) {
    notice = QStringLiteral("A field cannot hold these characters: %1. Nothing was filed.")
                 .arg(forbidden);
    return {};
  }
  return key;
}

TAnswer TBookSession::AddRecord(const TRecordFields &fields) {
  if (fields[0].isEmpty()) {
    TAnswer answer;
    answer.Notice = NoKeyNotice();
    return answer;
  }
  return FileRecord(RecordKind, fields);
}

TAnswer TBookSession::FileRecord(const QByteArray &kind, const TRecordFields &fields) {
  TAnswer checked;
  const TSectionKey key = CheckRecord(kind, fields, checked.Notice);
  if (key.Refused())
    return checked;
  return ChangeCycle(
      BookPath, [this, kind, fields] { return FileRecord(kind, fields); },
      [&](TAnswer &answer) {
        LoadBook();
        TJournal journal(Book);
        Book.InsertRecord(key, MakeRecordLine(fields));
        SaveChange(QStringLiteral("Add %1").arg(DecodeBytes(TrimName(fields[0]))), journal.Edits,
                   answer);
      });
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

TAnswer TBookSession::Delete() {
  return Answered([&](TAnswer &answer) {
    answer.Notice = CheckPick();
    if (answer.Notice.isEmpty())
      answer.Question = TQuestion{QStringLiteral("Delete?"),
                                  QStringLiteral("Delete record"),
                                  {TStepKind::skDeletePicked, {}, {}}};
  });
}

TAnswer TBookSession::Edit(const TRecordFields &fields) {
  return Answered([&](TAnswer &answer) {
    answer.Notice = CheckPick();
    if (answer.Notice.isEmpty())
      answer.Question = TQuestion{QStringLiteral("Edit?"),
                                  QStringLiteral("Edit record"),
                                  {TStepKind::skEditPicked, fields, {}}};
  });
}

// Delete and Edit after Yes: one change cycle on the picked record, refused with "Choose
// record" when the book no longer holds it where it was picked; change then works on the book,
// and the step is named by verb and the record's name as it was.
TAnswer TBookSession::ChangePicked(const QString &verb, std::function<TAnswer()> retry,
                                   const std::function<void()> &change) {
  return ChangeCycle(BookPath, std::move(retry), [&](TAnswer &answer) {
    if (!LoadPickedBook()) {
      answer.Notice = ChooseRecordNotice();
      return;
    }
    const QString name = RecordName(SelectedText);
    TJournal journal(Book);
    change();
    SaveChange(verb + QLatin1Char(' ') + name, journal.Edits, answer);
    RecordSelected = false;
  });
}

TAnswer TBookSession::DeletePicked() {
  return ChangePicked(
      QStringLiteral("Delete"), [this] { return DeletePicked(); },
      [this] { Book.DeleteLine(SelectedLine); });
}

TAnswer TBookSession::EditPicked(const TRecordFields &fields) {
  TAnswer checked;
  const TSectionKey key = CheckRecord(RecordKind, fields, checked.Notice);
  if (key.Refused())
    return checked;
  // The old line goes and the new one is filed in the same save, so a failing save can never
  // leave the record deleted and not filed again.
  return ChangePicked(
      QStringLiteral("Edit"), [this, fields] { return EditPicked(fields); },
      [&] {
        Book.DeleteLine(SelectedLine);
        Book.InsertRecord(key, MakeRecordLine(fields));
      });
}

} // namespace kel
