// The card merge: a card's content lines kept with their bytes as they stand, the lines the
// field table reads each field from found as the vCard reader finds them, and only the lines of
// changed fields rewritten, removed or added.

#include "sync/card_merge.h"

#include "core/text.h"
#include "exchange/contact_fields.h"
#include "exchange/vcard.h"
#include "exchange/vcard_property.h"
#include "exchange/vcard_table.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <array>
#include <utility>

namespace kel {
namespace {

using namespace vcard;

constexpr qsizetype kFoldOctets = 75;
// Rounds of the merge before the plain rewrite of the mapped properties is taken instead; each
// round only removes or rewrites a line that came up in the place of one taken out.
constexpr int kMergeRounds = 12;

// One content line of the card text: its bytes as they stand (folds and line end included),
// unfolded as the reader unfolds it.
struct TContentLine {
  QByteArray Raw;
  QByteArray Text;
  std::optional<TProperty> Property; // none for a blank line or one without a colon
  bool InCard = false;               // a line of the first card, not of a card nested in it
  bool Version21 = false;            // the card's VERSION so far is 2.1
  bool CardBegin = false;            // the BEGIN:VCARD of the first card
  bool CardEnd = false;              // the END:VCARD of the first card
};

bool StartsWithBlank(QByteArrayView line) {
  return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

bool IsVCardWord(const QByteArray &value) {
  return value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
}

// The card text's physical lines, each with its line end.
QList<QByteArrayView> PhysicalLines(QByteArrayView bytes) {
  QList<QByteArrayView> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype i = start;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
      ++i;
    if (i < bytes.size())
      i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    lines.append(bytes.sliced(start, i - start));
    start = i;
  }
  return lines;
}

QByteArrayView WithoutLineEnd(QByteArrayView line) {
  while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
    line.chop(1);
  return line;
}

// The content lines of the text, the lines of its first card marked, by the reader's rules:
// folds and quoted-printable soft line breaks joined, a 2.1 AGENT's nested card passed over.
QList<TContentLine> ContentLines(const QByteArray &text) {
  QByteArrayView bytes(text);
  QList<TContentLine> lines;
  const QList<QByteArrayView> physical = PhysicalLines(bytes);
  bool version21 = false;
  int state = 0; // 0 before the card, 1 in it, 2 after it
  int nested = 0;
  QByteArray lastName;
  qsizetype cardBegin = 0;
  for (qsizetype p = 0; p < physical.size();) {
    TContentLine line;
    line.Raw = physical[p].toByteArray();
    line.Text = WithoutLineEnd(physical[p]).toByteArray();
    ++p;
    if (!line.Text.isEmpty()) {
      std::optional<bool> quotedPrintable;
      for (;;) {
        if (p < physical.size() && line.Text.endsWith('=')) {
          if (!quotedPrintable)
            quotedPrintable = IsQuotedPrintable(line.Text);
          if (*quotedPrintable) {
            line.Text.chop(1);
            line.Text += WithoutLineEnd(physical[p]);
            line.Raw += physical[p];
            ++p;
            continue;
          }
        }
        if (p < physical.size() && StartsWithBlank(physical[p])) {
          const QByteArrayView more = WithoutLineEnd(physical[p]);
          line.Text += version21 ? more : more.sliced(1);
          line.Raw += physical[p];
          ++p;
          continue;
        }
        break;
      }
      line.Property = ParseProperty(QByteArrayView(line.Text));
    }
    if (line.Property) {
      const TProperty &property = *line.Property;
      const bool begin = property.Name == "BEGIN" && IsVCardWord(property.Value);
      const bool end = property.Name == "END" && IsVCardWord(property.Value);
      if (state == 1) {
        if (nested > 0) {
          nested += begin ? 1 : end ? -1 : 0;
        } else if (property.Name == "AGENT" &&
                   property.Value.trimmed().compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0) {
          nested = 1;
        } else if (begin && lastName == "AGENT") {
          nested = 1;
        } else if (end) {
          state = 2;
          line.CardEnd = true;
        } else if (begin) {
          // The card so far is cut off: the reader skips it and starts again here.
          for (qsizetype j = cardBegin; j < lines.size(); ++j) {
            lines[j].InCard = false;
            lines[j].CardBegin = false;
          }
          cardBegin = lines.size();
          line.CardBegin = true;
          version21 = false;
          lastName.clear();
        } else {
          line.InCard = true;
          lastName = property.Name;
          if (property.Name == "VERSION")
            version21 = property.Value.trimmed() == "2.1";
        }
      } else if (state == 0 && begin) {
        state = 1;
        cardBegin = lines.size();
        line.CardBegin = true;
        version21 = false;
      }
    }
    line.Version21 = version21;
    lines.append(std::move(line));
  }
  return lines;
}

// Whether the property gives a value to a field of the row, as the reader's filling of a row
// decides it.
bool GivesValue(const TPropertyRow &row, const TProperty &property, bool version21) {
  const QString value = DecodeValue(property);
  for (const TPart &part : row.Parts) {
    if (part.Field < 0)
      continue;
    QString text;
    if (part.Component < 0) {
      text = Unescape(value, version21);
      if (part.Field == 0)
        text = text.trimmed();
      if (property.UriValue && text.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive))
        text.remove(0, 4);
    } else {
      const QList<QStringView> components = SplitEscaped(value, u';');
      if (part.Component < components.size())
        text = Unescape(components[part.Component], version21);
    }
    if (!text.isEmpty())
      return true;
  }
  return false;
}

// For each row of the table, the content line the reader fills it from (-1: none), as the
// reader places the properties of a card.
struct TSources {
  std::array<int, kRowCount> Rows;
  int N = -1;   // the first N
  int End = -1; // the card's END line
};

TSources FindSources(const QList<TContentLine> &lines) {
  TSources sources;
  sources.Rows.fill(-1);
  QList<int> others;
  for (int i = 0; i < lines.size(); ++i) {
    const TContentLine &line = lines[i];
    if (line.CardEnd)
      sources.End = i;
    if (!line.InCard)
      continue;
    const TProperty &property = *line.Property;
    if (property.Name == "N") {
      if (sources.N < 0)
        sources.N = i;
      continue;
    }
    const int r = RowByType(property);
    if (r < 0) {
      if (HasRow(property.Name))
        others.append(i);
      continue;
    }
    const auto row = static_cast<std::size_t>(r);
    if (sources.Rows[row] < 0 && GivesValue(kRows[row], property, line.Version21))
      sources.Rows[row] = i;
  }
  for (const int i : others) {
    const TContentLine &line = lines[i];
    for (std::size_t row = 0; row < kRowCount; ++row) {
      if (kRows[row].TakesOthers && sources.Rows[row] < 0 &&
          line.Property->Name == kRows[row].Name) {
        if (GivesValue(kRows[row], *line.Property, line.Version21))
          sources.Rows[row] = i;
        break;
      }
    }
  }
  return sources;
}

// A text value as the writer escapes it: a backslash always, "," and ";" in a component of a
// structured value. The fields hold no line breaks (FiledFields).
QByteArray Escaped(const QByteArray &text, bool structured) {
  QByteArray out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\\' || (structured && (c == ',' || c == ';')))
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

// The record fields as the reader reads them from the first complete card of the text (the
// card whose lines the merge works on); none when there is none or it gives no name.
std::optional<TRecordFields> ReadFields(const QByteArray &card, QString *why) {
  const QList<TContentLine> lines = ContentLines(card);
  QByteArray firstCard;
  bool complete = false;
  for (const TContentLine &line : lines) {
    if (line.CardBegin || !firstCard.isEmpty())
      firstCard += line.Raw;
    if (line.CardEnd) {
      complete = true;
      break;
    }
  }
  std::optional<TRecordFields> first;
  const TVCardRead read = ReadVCards(complete ? firstCard : card, [&](TRecordFields &fields) {
    if (!first)
      first = std::move(fields);
  });
  if (!complete)
    first.reset();
  if (!first && why) {
    if (read.Empty)
      *why = QStringLiteral("the card is empty");
    else if (read.NotVCard)
      *why = QStringLiteral("not a vCard (no BEGIN:VCARD line)");
    else if (!read.Skipped.isEmpty())
      *why = QStringLiteral("the card cannot be read: %1").arg(read.Skipped.front());
    else
      *why = QStringLiteral("the text holds no card");
  }
  return first;
}

// The card as the server holds it. A card reaches the sync through the XML of a multiget, whose
// reading turns every CR LF written as it stands into LF (only a CR written as a reference
// survives it); a card whose lines all end in LF has lost its CRs that way, as a card's lines
// end in CR LF, so every LF gets its CR back. A card with a CR anywhere is as the server sent it.
QByteArray WithServerLineEnds(const QByteArray &card) {
  if (card.contains('\r') || !card.contains('\n'))
    return card;
  QByteArray out = card;
  out.replace("\n", "\r\n");
  return out;
}

QByteArray LineEndOf(const QByteArray &text) {
  const qsizetype at = text.indexOf('\n');
  const qsizetype cr = text.indexOf('\r');
  if (cr >= 0 && (at < 0 || cr < at))
    return cr + 1 < text.size() && text[cr + 1] == '\n' ? QByteArray("\r\n") : QByteArray("\r");
  return at >= 0 ? QByteArray("\n") : QByteArray("\r\n");
}

// One round of the merge of target (filed fields) into the card; with plain, every property of
// the table's names and N is taken out and the fields written anew. None when the card cannot
// be read.
std::optional<QByteArray> MergeRound(const QByteArray &card, const TRecordFields &target,
                                     bool plain) {
  const std::optional<TRecordFields> read = ReadFields(card, nullptr);
  if (!read)
    return std::nullopt;
  const TRecordFields current = FiledFields(*read);
  QList<TContentLine> lines = ContentLines(card);
  const TSources sources = FindSources(lines);
  if (sources.End < 0)
    return std::nullopt;
  const QByteArray lineEnd = LineEndOf(card);
  const bool version21 = lines[sources.End].Version21;
  QByteArray added; // the lines put in front of END:VCARD

  const auto rewrite = [&](int index, const QByteArray &value) {
    TContentLine &line = lines[index];
    line.Raw = Folded(RewrittenHeader(line.Text, line.Version21, value) + ':' + value,
                      line.Version21, lineEnd);
  };

  if (plain) {
    for (TContentLine &line : lines) {
      if (line.InCard && (line.Property->Name == "N" || HasRow(line.Property->Name)))
        line.Raw.clear();
    }
  }
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const TPropertyRow &row = kRows[r];
    bool changed = plain;
    bool empty = true;
    for (const TPart &part : row.Parts) {
      if (part.Field < 0)
        continue;
      const auto field = static_cast<std::size_t>(part.Field);
      changed = changed || current[field] != target[field];
      empty = empty && target[field].isEmpty();
    }
    if (!changed)
      continue;
    const int source = plain ? -1 : sources.Rows[r];
    if (r == kNameRow) {
      const QByteArray &name = target[0];
      int fn = source;
      for (int i = 0; i < lines.size() && fn < 0 && !plain; ++i) {
        if (lines[i].InCard && lines[i].Property->Name == "FN")
          fn = i; // an FN without a name: the name came from N, ORG or e-mail
      }
      const QByteArray value = Escaped(name, false);
      if (fn >= 0)
        rewrite(fn, value);
      else
        added += Folded("FN:" + value, version21, lineEnd);
      if (sources.N >= 0 && !plain)
        rewrite(sources.N, NValue(name));
      else
        added += Folded("N:" + NValue(name), version21, lineEnd);
      continue;
    }
    if (source < 0) {
      if (empty)
        continue;
      QByteArray text = QByteArray(row.Name) + row.Params + ':';
      if (row.Parts[0].Component < 0) {
        text += Escaped(target[static_cast<std::size_t>(row.Parts[0].Field)], false);
      } else {
        for (int c = 0; c < kAdrComponents; ++c) {
          if (c > 0)
            text += ';';
          for (const TPart &part : row.Parts) {
            if (part.Field >= 0 && part.Component == c)
              text += Escaped(target[static_cast<std::size_t>(part.Field)], true);
          }
        }
      }
      added += Folded(text, version21, lineEnd);
      continue;
    }
    TContentLine &line = lines[source];
    if (row.Parts[0].Component < 0) {
      if (empty) {
        line.Raw.clear();
        continue;
      }
      QByteArray value = Escaped(target[static_cast<std::size_t>(row.Parts[0].Field)], false);
      // The reader takes "tel:" off a URI value (of any property): a URI keeps its scheme.
      if (line.Property->UriValue &&
          (line.Property->Name == "TEL" || value.toLower().startsWith("tel:")))
        value.prepend("tel:");
      rewrite(source, value);
      continue;
    }
    int highest = 0;
    for (const TPart &part : row.Parts)
      highest = qMax(highest, part.Component + 1);
    QStringList components = Components(*line.Property, highest);
    for (const TPart &part : row.Parts) {
      if (part.Field >= 0)
        components[part.Component] =
            QString::fromUtf8(Escaped(target[static_cast<std::size_t>(part.Field)], true));
    }
    bool allEmpty = true;
    for (const QString &component : components) {
      if (!Unescape(component, line.Version21).trimmed().remove(u',').isEmpty())
        allEmpty = false;
    }
    if (allEmpty)
      line.Raw.clear();
    else
      rewrite(source, EncodeText(components.join(u';')));
  }

  QByteArray out;
  out.reserve(card.size() + added.size());
  for (int i = 0; i < lines.size(); ++i) {
    if (i == sources.End)
      out += added;
    out += lines[i].Raw;
  }
  return out;
}

void ReplaceRefused(QByteArray &field) {
  for (char &c : field) {
    if (c == '*' || c == '#' || c == '\r' || c == '\n' || c == '\0')
      c = ' ';
  }
}

bool IsPhoneField(std::size_t field) {
  return field == 1 || field == 2 || field == 3 || field == 6;
}

QByteArray PhoneKey(const QByteArray &phone) {
  const QByteArray trimmed = phone.trimmed();
  QByteArray key = trimmed.startsWith('+') ? QByteArray("+") : QByteArray();
  for (const char c : trimmed) {
    if (c >= '0' && c <= '9')
      key += c;
  }
  return key;
}

} // namespace

TRecordFields FiledFields(const TRecordFields &fields) {
  TRecordFields filed;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    QByteArray field = AsUtf8(fields[k]);
    if (field.contains('\r')) { // the reader's line breaks are LF, one per break
      field.replace("\r\n", "\n");
      field.replace('\r', '\n');
    }
    ReplaceRefused(field);
    if (k == 0) // trimmed as the reader trims it, after the refused characters became blanks
      field = EncodeText(QString::fromUtf8(field).trimmed());
    filed[k] = std::move(field);
  }
  return filed;
}

std::optional<TRecordFields> FieldsOfCard(const QByteArray &card, QString *why) {
  std::optional<TRecordFields> fields = ReadFields(card, why);
  if (!fields)
    return std::nullopt;
  TRecordFields filed = FiledFields(*fields);
  if (filed[0].trimmed().isEmpty()) {
    if (why)
      *why = QStringLiteral("the card's name holds only blanks");
    return std::nullopt;
  }
  return filed;
}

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
  const QByteArray server = WithServerLineEnds(agreed);
  QByteArray card = server;
  for (int round = 0; round < kMergeRounds; ++round) {
    const std::optional<QByteArray> merged = MergeRound(card, target, false);
    if (!merged)
      return NewCard(fields, UidOfCard(agreed));
    if (FieldsOfCard(*merged) == target)
      return *merged;
    card = *merged;
  }
  const std::optional<QByteArray> plain = MergeRound(server, target, true);
  return plain ? *plain : NewCard(fields, UidOfCard(agreed));
}

QString UidOfCard(const QByteArray &card) {
  for (const TContentLine &line : ContentLines(card)) {
    if (line.InCard && line.Property->Name == "UID")
      return Unescape(DecodeValue(*line.Property), line.Version21).trimmed();
  }
  return QString();
}

QString NewUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

QString HrefNameOfUid(const QString &uid) {
  return QString::fromLatin1((uid + QStringLiteral(".vcf")).toUtf8().toPercentEncoding({}, "~"));
}

bool SameEntry(const TRecordFields &a, const TRecordFields &b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    const bool same =
        IsPhoneField(k) ? PhoneKey(a[k]) == PhoneKey(b[k]) : a[k].trimmed() == b[k].trimmed();
    if (!same)
      return false;
  }
  return true;
}

} // namespace kel
