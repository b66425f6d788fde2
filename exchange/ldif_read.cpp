// Reading LDIF: lines unfolded into records, each record's attributes put into the record
// fields.

#include "exchange/contact_fields.h"
#include "exchange/ldif.h"

#include <QByteArrayView>

#include <array>
#include <utility>

namespace kel {
namespace {

// Reasons shown in the import notice.
const char *const kNoName = "no name (no cn, givenName, sn or mail)";
const char *const kUrlValue = "a value given by URL (\":<\"); it was left out";
const char *const kNoColon = "a line that is no attribute (no colon); it was left out";

// What a field is called in the notice, for "more than one %1; the first was kept".
const char *const kFieldNames[kFieldCount] = {"name",       "home phone", "mobile phone",
                                              "work phone", "street",     "city",
                                              "fax",        "e-mail",     "web page"};

// Where an attribute goes: a field and the rank of the attribute among those of that field (the
// lowest rank present wins), or a second line of a street. Names in lower case.
struct TAttribute {
  const char *Name;
  int Field;
  int Rank;
  bool SecondLine; // continues the street of the same rank on a line of its own
};

constexpr int kGiven = -2;   // givenName: a part of the name when there is no cn
constexpr int kSurname = -3; // sn
constexpr int kSecondMail = -4;

constexpr TAttribute kAttributes[] = {
    {"cn", 0, 0, false},
    {"givenname", kGiven, 0, false},
    {"sn", kSurname, 0, false},
    {"homephone", 1, 0, false},
    {"mobile", 2, 0, false},
    {"cellphone", 2, 1, false},
    {"telephonenumber", 3, 0, false},
    {"mozillahomestreet", 4, 0, false},
    {"mozillahomestreet2", 4, 0, true},
    {"street", 4, 1, false},
    {"streetaddress", 4, 2, false},
    {"streetaddress2", 4, 2, true},
    {"mozillahomelocalityname", 5, 0, false},
    {"l", 5, 1, false},
    {"locality", 5, 2, false},
    {"facsimiletelephonenumber", 6, 0, false},
    {"mail", 7, 0, false},
    {"mozillasecondemail", kSecondMail, 0, false},
    {"mozillahomeurl", 8, 0, false},
    {"workurl", 8, 1, false},
    {"homeurl", 8, 2, false},
};

const TAttribute *FindAttribute(const QByteArray &name) {
  for (const TAttribute &attribute : kAttributes) {
    if (name == attribute.Name)
      return &attribute;
  }
  return nullptr;
}

// Whether an objectclass value makes the record a mailing list (Thunderbird writes
// groupOfNames; mozillaAbGroup and groupOfUniqueNames are other programs' words for it).
bool IsListClass(const QByteArray &value) {
  const QByteArray name = value.trimmed().toLower();
  return name == "groupofnames" || name == "groupofuniquenames" || name == "mozillaabgroup";
}

QByteArray WithLineFeeds(QByteArray value) {
  if (value.contains('\r')) {
    value.replace("\r\n", "\n");
    value.replace('\r', '\n');
  }
  return value;
}

// One record's attributes as they come, gathered into the fields at its end.
class TRecordReader {
public:
  TRecordReader(TLdifRead &result, const std::function<void(TRecordFields &entry)> &take)
      : result_(result), take_(take) {}

  bool SawDn() const { return sawDn_; }

  // Takes one unfolded line of the record.
  void Take(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) {
      if (line.trimmed() != "-") // the part separator of a change record
        Note(QString::fromLatin1(kNoColon));
      return;
    }
    QByteArrayView name = line.first(colon).trimmed();
    const qsizetype semicolon = name.indexOf(';'); // options such as cn;lang-de
    if (semicolon >= 0)
      name = name.first(semicolon);
    const QByteArray lower = name.toByteArray().toLower();
    QByteArrayView rest = line.sliced(colon + 1);
    const bool base64 = rest.startsWith(':');
    const bool url = rest.startsWith('<');
    if (base64 || url)
      rest = rest.sliced(1);
    while (rest.startsWith(' '))
      rest = rest.sliced(1);
    if (!open_ && lower == "version" && !sawVersion_) {
      sawVersion_ = true; // the file's version line, in front of the first record
      return;
    }
    open_ = true;
    if (lower == "dn") {
      sawDn_ = true;
      return;
    }
    if (url) {
      Note(QString::fromLatin1(kUrlValue));
      return;
    }
    QByteArray value = base64 ? QByteArray::fromBase64(rest.toByteArray()) : rest.toByteArray();
    if (lower == "changetype") {
      const QByteArray type = value.trimmed().toLower();
      if (type != "add")
        refused_ = QStringLiteral("a change (changetype: %1), not an entry to add")
                       .arg(QString::fromUtf8(type));
      return;
    }
    if (lower == "objectclass") {
      list_ = list_ || IsListClass(value);
      return;
    }
    const TAttribute *attribute = FindAttribute(lower);
    if (!attribute || value.isEmpty())
      return;
    value = WithLineFeeds(std::move(value));
    if (attribute->Field == kGiven || attribute->Field == kSurname) {
      QByteArray &part = attribute->Field == kGiven ? given_ : surname_;
      if (part.isEmpty())
        part = std::move(value);
      return;
    }
    if (attribute->Field == kSecondMail) {
      Note(MoreThanOne(7));
      return;
    }
    const auto field = static_cast<std::size_t>(attribute->Field);
    TSlot &slot = slots_[field];
    if (slot.Rank >= 0 && slot.Rank < attribute->Rank)
      return; // an attribute of lower rank, such as a work street beside the home one
    if (slot.Rank > attribute->Rank) { // this one outranks what was taken
      slot = TSlot();
    }
    slot.Rank = attribute->Rank;
    QByteArray &kept = attribute->SecondLine ? slot.Second : slot.First;
    if (kept.isEmpty())
      kept = std::move(value);
    else
      Note(MoreThanOne(field));
  }

  // Ends the record: its entry, or the reason it is skipped; a mailing list is only counted.
  void Finish() {
    if (open_ && !refused_.isEmpty())
      result_.Skipped.append(refused_);
    else if (open_ && list_)
      ++result_.ListsSkipped;
    else if (open_)
      TakeEntry();
    open_ = false;
    list_ = false;
    refused_.clear();
    notes_.clear();
    slots_ = {};
    given_.clear();
    surname_.clear();
  }

private:
  // The record's entry handed on, or the reason it has no name.
  void TakeEntry() {
    TRecordFields fields;
    for (std::size_t f = 0; f < slots_.size(); ++f) {
      fields[f] = std::move(slots_[f].First);
      if (!slots_[f].Second.isEmpty())
        fields[f] += (fields[f].isEmpty() ? "" : "\n") + slots_[f].Second;
    }
    if (fields[0].trimmed().isEmpty()) {
      QByteArray name = given_.trimmed();
      const QByteArray surname = surname_.trimmed();
      if (!name.isEmpty() && !surname.isEmpty())
        name += ' ';
      name += surname;
      fields[0] = name.isEmpty() ? fields[7].trimmed() : name;
    }
    if (fields[0].trimmed().isEmpty()) {
      result_.Skipped.append(QString::fromLatin1(kNoName));
    } else {
      fields[0] = fields[0].trimmed();
      result_.Dropped.append(notes_);
      take_(fields);
    }
  }

  struct TSlot {
    int Rank = -1;
    QByteArray First;
    QByteArray Second;
  };

  static QString MoreThanOne(std::size_t field) {
    return QStringLiteral("more than one %1; the first was kept")
        .arg(QLatin1String(kFieldNames[field]));
  }

  // Notes a kind of value that could not be kept, once per record.
  void Note(const QString &what) {
    if (!notes_.contains(what))
      notes_.append(what);
  }

  TLdifRead &result_;
  const std::function<void(TRecordFields &entry)> &take_;
  bool open_ = false; // a record has begun
  bool list_ = false; // the record is a mailing list
  bool sawDn_ = false;
  bool sawVersion_ = false;
  QString refused_;
  QStringList notes_;
  std::array<TSlot, kFieldCount> slots_{};
  QByteArray given_;
  QByteArray surname_;
};

} // namespace

TLdifRead ReadLdif(const QByteArray &input) {
  TLdifRead result;
  const TLdifRead read =
      ReadLdif(input, [&result](TRecordFields &entry) { result.Entries.append(std::move(entry)); });
  result.Skipped = read.Skipped;
  result.Dropped = read.Dropped;
  result.ListsSkipped = read.ListsSkipped;
  result.Empty = read.Empty;
  result.NotLdif = read.NotLdif;
  if (result.NotLdif)
    result.Entries.clear();
  return result;
}

TLdifRead ReadLdif(const QByteArray &input, const std::function<void(TRecordFields &entry)> &take) {
  TLdifRead result;
  QByteArrayView bytes(input);
  if (bytes.startsWith("\xEF\xBB\xBF"))
    bytes = bytes.sliced(3);
  if (IsBlankText(bytes)) {
    result.Empty = true;
    return result;
  }
  // Entries are handed on only once the file shows it is LDIF (its first dn: line); those read
  // before it wait here.
  QList<TRecordFields> waiting;
  bool sawDn = false;
  const std::function<void(TRecordFields &)> hand = [&](TRecordFields &entry) {
    if (sawDn)
      take(entry);
    else
      waiting.append(std::move(entry));
  };
  TRecordReader reader(result, hand);
  const char *const data = bytes.data();
  const qsizetype size = bytes.size();
  QByteArray line; // the logical line being gathered
  bool haveLine = false;
  bool comment = false;
  const auto flush = [&] {
    if (haveLine && !comment)
      reader.Take(line);
    haveLine = false;
    line.clear();
  };
  for (qsizetype start = 0; start < size;) {
    qsizetype end = start;
    while (end < size && data[end] != '\n')
      ++end;
    QByteArrayView physical(data + start, end - start);
    if (physical.endsWith('\r'))
      physical.chop(1);
    start = end + 1;
    if (physical.startsWith(' ')) {
      if (haveLine)
        line += physical.sliced(1); // a continuation, less its blank
      continue;
    }
    flush();
    if (physical.isEmpty()) { // the end of a record
      reader.Finish();
      continue;
    }
    comment = physical.startsWith('#');
    line = physical.toByteArray();
    haveLine = true;
    if (!sawDn && reader.SawDn()) {
      sawDn = true;
      for (TRecordFields &entry : waiting)
        take(entry);
      waiting.clear();
    }
  }
  flush();
  reader.Finish();
  result.NotLdif = !reader.SawDn();
  if (result.NotLdif) { // not LDIF: nothing in it is an entry
    result.Skipped.clear();
    result.Dropped.clear();
    result.ListsSkipped = 0;
  } else {
    for (TRecordFields &entry : waiting)
      take(entry);
  }
  return result;
}

QList<TRecordFields> ReadLdifEntries(const QByteArray &bytes, QStringList &skipped) {
  TLdifRead read = ReadLdif(bytes);
  skipped.append(read.Skipped);
  return std::move(read.Entries);
}

} // namespace kel
