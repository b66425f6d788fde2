// The card merge: a card's content lines kept with their bytes as they stand, the lines the
// field table reads each field from found as the vCard reader finds them (card_lines.h), and
// only the lines of changed fields rewritten, removed or added.

#include "sync/card_merge.h"

#include "core/text.h"
#include "exchange/vcard.h"
#include "sync/card_lines.h"

#include <QList>
#include <QStringList>

namespace kel {
namespace {

using namespace vcard;
using card::TContentLine;
using card::TSources;

constexpr qsizetype kFoldOctets = 75;
// Rounds of the merge before the plain rewrite of the mapped properties is taken instead; each
// round only removes or rewrites a line that came up in the place of one taken out.
constexpr int kMergeRounds = 12;

// A text value as the writer escapes it: a backslash and "," always (readers part values at a
// bare comma in every property), ";" only in a component of a structured value; a value the
// card marks as a URI keeps its commas, which belong to the URI. The fields hold no line breaks
// (FiledFields).
QByteArray Escaped(const QByteArray &text, bool structured, bool uri = false) {
  QByteArray out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\\' || (c == ',' && !uri) || (structured && c == ';'))
      out += '\\';
    out += c;
  }
  return out;
}

// The N value the writer makes of a name: given and family name only when the name is exactly
// two words parted by one space, with no comma and no period ending the first word.
QByteArray NValue(const QByteArray &name) {
  const qsizetype space = name.indexOf(' ');
  const bool split = space > 0 && space + 1 < name.size() && name.indexOf(' ', space + 1) < 0 &&
                     !name.contains(',') && name[space - 1] != '.';
  if (split)
    return Escaped(name.sliced(space + 1), true) + ';' + Escaped(name.first(space), true) + ";;;";
  return Escaped(name, true) + ";;;;";
}

// A content line as physical lines: folded at 75 octets (never inside a UTF-8 character) in
// 3.0 and 4.0; a 2.1 reader keeps the blank of a fold, so there the line stays whole.
QByteArray Folded(const QByteArray &text, bool version21, const QByteArray &lineEnd) {
  if (version21)
    return text + lineEnd;
  QByteArray out;
  out.reserve(text.size() + text.size() / 70 * 3 + 2);
  qsizetype used = 0;
  for (qsizetype i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = qMin(length, text.size() - i);
    for (qsizetype k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        length = k;
        break;
      }
    }
    if (used + length > kFoldOctets) {
      out += lineEnd;
      out += ' ';
      used = 1;
    }
    out.append(text.constData() + i, length);
    used += length;
    i += length;
  }
  return out + lineEnd;
}

bool IsAscii(const QByteArray &bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

// The line's name and parameters (group kept) for a new value written as plain UTF-8: a
// transfer encoding and character set dropped; in 2.1, CHARSET=UTF-8 for a value that is not
// ASCII.
QByteArray RewrittenHeader(const QByteArray &text, bool version21, const QByteArray &value) {
  qsizetype colon = -1;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size() && colon < 0; ++i) {
    if (text[i] == '"')
      quoted = !quoted;
    else if (text[i] == ':' && !quoted)
      colon = i;
  }
  if (colon < 0)
    colon = text.indexOf(':');
  const QByteArray header = text.first(colon);
  QByteArray out;
  quoted = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= header.size(); ++i) {
    if (i < header.size() && header[i] == '"')
      quoted = !quoted;
    if (i < header.size() && (header[i] != ';' || quoted))
      continue;
    const QByteArray part = header.sliced(start, i - start);
    start = i + 1;
    if (out.isEmpty()) {
      out = part;
      continue;
    }
    const qsizetype equals = part.indexOf('=');
    const QByteArray key = (equals < 0 ? part : part.first(equals)).trimmed().toUpper();
    if (key == "ENCODING" || key == "CHARSET" || key == "QUOTED-PRINTABLE" || key == "BASE64" ||
        key == "8BIT" || key == "7BIT")
      continue;
    out += ';' + part;
  }
  if (version21 && !IsAscii(value))
    out += ";CHARSET=UTF-8";
  return out;
}

// The components of a structured value (escapes kept), at least count of them.
QStringList Components(const TProperty &property, int count) {
  const QString value = DecodeValue(property);
  QStringList components;
  for (const QStringView component : SplitEscaped(value, u';'))
    components.append(component.toString());
  while (components.size() < count)
    components.append(QString());
  return components;
}

// One round of the merge of target (filed fields) into a card; with plain, every property of
// the table's names and N is taken out and the fields written anew.
class TMergeRound {
public:
  TMergeRound(const QByteArray &card, const TRecordFields &target, bool plain)
      : card_(card), target_(target), plain_(plain) {}

  // The merged card; none when the card cannot be read.
  std::optional<QByteArray> Merge() {
    const std::optional<TRecordFields> read = ReadCardFields(card_);
    if (!read)
      return std::nullopt;
    current_ = FiledFields(*read);
    lines_ = card::ContentLines(card_);
    sources_ = card::FindSources(lines_);
    if (sources_.End < 0)
      return std::nullopt;
    lineEnd_ = card::LineEndOf(card_);
    version21_ = lines_[sources_.End].Version21;
    if (plain_) {
      for (TContentLine &line : lines_) {
        if (line.InCard && (line.Property->Name == "N" || HasRow(line.Property->Name)))
          line.Raw.clear();
      }
    }
    for (std::size_t r = 0; r < kRowCount; ++r)
      MergeRow(r);
    QByteArray out;
    out.reserve(card_.size() + added_.size());
    for (int i = 0; i < lines_.size(); ++i) {
      if (i == sources_.End)
        out += added_;
      out += lines_[i].Raw;
    }
    return out;
  }

private:
  const QByteArray &Target(const TPart &part) const {
    return target_[static_cast<std::size_t>(part.Field)];
  }

  void MergeRow(std::size_t r) {
    const TPropertyRow &row = kRows[r];
    bool changed = plain_;
    bool empty = true;
    for (const TPart &part : row.Parts) {
      if (part.Field < 0)
        continue;
      changed = changed || current_[static_cast<std::size_t>(part.Field)] != Target(part);
      empty = empty && Target(part).isEmpty();
    }
    if (!changed)
      return;
    const int source = plain_ ? -1 : sources_.Rows[r];
    if (r == kNameRow)
      MergeName(source);
    else if (source < 0 && !empty)
      AddRow(row);
    else if (source >= 0 && row.Parts[0].Component < 0)
      MergeValue(row, source, empty);
    else if (source >= 0)
      MergeComponents(row, source);
  }

  void Rewrite(int index, const QByteArray &value) {
    TContentLine &line = lines_[index];
    line.Raw = Folded(RewrittenHeader(line.Text, line.Version21, value) + ':' + value,
                      line.Version21, lineEnd_);
  }

  void MergeName(int source) {
    const QByteArray &name = target_[0];
    int fn = source;
    for (int i = 0; i < lines_.size() && fn < 0 && !plain_; ++i) {
      if (lines_[i].InCard && lines_[i].Property->Name == "FN")
        fn = i; // an FN without a name: the name came from N, ORG or e-mail
    }
    const QByteArray value = Escaped(name, false);
    if (fn >= 0)
      Rewrite(fn, value);
    else
      added_ += Folded("FN:" + value, version21_, lineEnd_);
    if (sources_.N >= 0 && !plain_)
      Rewrite(sources_.N, NValue(name));
    else
      added_ += Folded("N:" + NValue(name), version21_, lineEnd_);
  }

  // A property for a field the card has none for, as the writer writes it.
  void AddRow(const TPropertyRow &row) {
    QByteArray text = QByteArray(row.Name) + row.Params + ':';
    if (row.Parts[0].Component < 0) {
      text += Escaped(Target(row.Parts[0]), false);
    } else {
      for (int c = 0; c < kAdrComponents; ++c) {
        if (c > 0)
          text += ';';
        for (const TPart &part : row.Parts) {
          if (part.Field >= 0 && part.Component == c)
            text += Escaped(Target(part), true);
        }
      }
    }
    added_ += Folded(text, version21_, lineEnd_);
  }

  void MergeValue(const TPropertyRow &row, int source, bool empty) {
    TContentLine &line = lines_[source];
    if (empty) {
      line.Raw.clear();
      return;
    }
    QByteArray value = Escaped(Target(row.Parts[0]), false, line.Property->UriValue);
    // The reader takes "tel:" off a URI value (of any property): a URI keeps its scheme.
    if (line.Property->UriValue &&
        (line.Property->Name == "TEL" || value.toLower().startsWith("tel:")))
      value.prepend("tel:");
    Rewrite(source, value);
  }

  // Only the row's components of a structured value; the property goes when all are empty.
  void MergeComponents(const TPropertyRow &row, int source) {
    TContentLine &line = lines_[source];
    int highest = 0;
    for (const TPart &part : row.Parts)
      highest = qMax(highest, part.Component + 1);
    QStringList components = Components(*line.Property, highest);
    for (const TPart &part : row.Parts) {
      if (part.Field >= 0)
        components[part.Component] = QString::fromUtf8(Escaped(Target(part), true));
    }
    bool allEmpty = true;
    for (const QString &component : components) {
      if (!Unescape(component, line.Version21).trimmed().remove(u',').isEmpty())
        allEmpty = false;
    }
    if (allEmpty)
      line.Raw.clear();
    else
      Rewrite(source, EncodeText(components.join(u';')));
  }

  const QByteArray &card_;
  const TRecordFields &target_;
  const bool plain_;
  TRecordFields current_;
  QList<TContentLine> lines_;
  TSources sources_;
  QByteArray lineEnd_;
  bool version21_ = false;
  QByteArray added_; // the lines put in front of END:VCARD
};

} // namespace

QByteArray NewCard(const TRecordFields &fields, const QString &uid) {
  QByteArray card = WriteVCards({fields});
  if (!uid.isEmpty()) {
    const QByteArray version = "VERSION:4.0\r\n";
    const qsizetype at = card.indexOf(version) + version.size();
    card.insert(at, Folded("UID:" + Escaped(uid.toUtf8(), false), false, "\r\n"));
  }
  return card;
}

QByteArray MergeIntoCard(const QByteArray &agreed, const TRecordFields &fields) {
  const TRecordFields target = FiledFields(fields);
  if (FieldsOfCard(agreed) == target)
    return agreed;
  const QByteArray server = card::WithServerLineEnds(agreed);
  QByteArray card = server;
  for (int round = 0; round < kMergeRounds; ++round) {
    const std::optional<QByteArray> merged = TMergeRound(card, target, false).Merge();
    if (!merged)
      return NewCard(fields, UidOfCard(agreed));
    if (FieldsOfCard(*merged) == target)
      return *merged;
    card = *merged;
  }
  const std::optional<QByteArray> plain = TMergeRound(server, target, true).Merge();
  return plain ? *plain : NewCard(fields, UidOfCard(agreed));
}

} // namespace kel
