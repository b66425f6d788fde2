// Writing vCard 4.0: one card per entry, the properties of the field table, text values
// escaped and lines folded at 75 octets.

#include "core/text.h"
#include "exchange/vcard.h"
#include "exchange/vcard_table.h"

#include <QStringList>

namespace kel {
namespace {

using namespace vcard;

constexpr qsizetype kFoldOctets = 75;

// Text value escaping of vCard 3.0 and 4.0: a backslash and line breaks always; "," and ";"
// only in a component of a structured value, where they would part components or values.
QString Escape(const QString &text, bool structured) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\' || (structured && (c == u',' || c == u';'))) {
      out += u'\\';
      out += c;
    } else if (c == u'\r' || c == u'\n') {
      out += QStringLiteral("\\n");
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Appends one content line, folded so that no physical line holds more than 75 octets before
// its CR LF; a fold never falls inside a UTF-8 character. Continuation lines begin with a blank.
void AppendFolded(QByteArray &out, const QByteArray &line) {
  const char *data = line.constData();
  const qsizetype size = line.size();
  qsizetype start = 0;          // of the part not yet appended
  qsizetype room = kFoldOctets; // octets this physical line may hold
  while (size - start > room) {
    qsizetype fold = start + room; // back to the first byte of the character there
    while (fold > start && (static_cast<unsigned char>(data[fold]) & 0xC0) == 0x80)
      --fold;
    if (fold == start) // not UTF-8 (never so for text from EncodeText): fold where it is full
      fold = start + room;
    out.append(data + start, fold - start);
    out += "\r\n ";
    start = fold;
    room = kFoldOctets - 1;
  }
  out.append(data + start, size - start);
  out += "\r\n";
}

// The N value of a full name: split into given and family name only when that is safe (two
// words parted by one space, no comma, the first not ending in a period as titles do), else the
// whole name as family name.
QString NameValue(const QString &name) {
  const QStringList words = name.split(u' ');
  if (words.size() == 2 && !words[0].isEmpty() && !words[1].isEmpty() && !name.contains(u',') &&
      !words[0].endsWith(u'.'))
    return Escape(words[1], true) + u';' + Escape(words[0], true) + QStringLiteral(";;;");
  return Escape(name, true) + QStringLiteral(";;;;");
}

} // namespace

QByteArray WriteVCards(const QList<TRecordFields> &entries) {
  QByteArray out;
  for (const TRecordFields &entry : entries) {
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    for (std::size_t r = 0; r < kRowCount; ++r) {
      const TPropertyRow &row = kRows[r];
      std::array<QString, 2> texts;
      bool any = false;
      for (std::size_t k = 0; k < row.Parts.size(); ++k) {
        if (row.Parts[k].Field >= 0)
          texts[k] = DecodeBytes(entry[static_cast<std::size_t>(row.Parts[k].Field)]);
        any = any || !texts[k].isEmpty();
      }
      if (!any && r != kNameRow)
        continue;
      QString value;
      if (row.Parts[0].Component < 0) {
        value = Escape(texts[0], false);
      } else {
        QStringList components(kAdrComponents);
        for (std::size_t k = 0; k < row.Parts.size(); ++k) {
          if (row.Parts[k].Field >= 0)
            components[row.Parts[k].Component] = Escape(texts[k], true);
        }
        value = components.join(u';');
      }
      AppendFolded(out, QByteArray(row.Name) + row.Params + ':' + EncodeText(value));
      if (r == kNameRow)
        AppendFolded(out, "N:" + EncodeText(NameValue(texts[0])));
    }
    out += "END:VCARD\r\n";
  }
  return out;
}

} // namespace kel
