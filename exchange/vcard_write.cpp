// Writing vCard 4.0: one card per entry, the properties of the field table, text values
// escaped and lines folded at 75 octets. The values are escaped and folded straight into the
// file's bytes, so that a long field costs no more than its bytes in the file.

#include "exchange/contact_fields.h"
#include "exchange/vcard.h"
#include "exchange/vcard_table.h"

#include <QByteArrayView>

namespace kel {
namespace {

using namespace vcard;

constexpr qsizetype kFoldOctets = 75;

// Appends one content line to the file's bytes a piece at a time, folded so that no physical
// line holds more than 75 octets before its CR LF and no fold falls inside a UTF-8 character.
// Continuation lines begin with a blank.
class TLineWriter {
public:
  explicit TLineWriter(QByteArray &out) : out_(out) {}
  ~TLineWriter() { out_ += "\r\n"; }
  TLineWriter(const TLineWriter &) = delete;
  TLineWriter &operator=(const TLineWriter &) = delete;

  // Text that needs no escaping (names, parameters, separators).
  void Put(QByteArrayView text) {
    for (qsizetype i = 0; i < text.size(); i += PutCharacter(text.sliced(i)))
      ;
  }

  // A text value, UTF-8: a backslash, a comma and line breaks escaped always (readers part
  // values at a bare comma in every property), ";" only when structured (a component of N or
  // ADR), where it would part components; in a single value a bare ";" is read as written.
  void PutEscaped(QByteArrayView text, bool structured) {
    for (qsizetype i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '\\' || c == ',' || (structured && c == ';')) {
        Put(QByteArrayView("\\"));
        Put(text.sliced(i, 1));
        ++i;
      } else if (c == '\r' || c == '\n') {
        Put(QByteArrayView("\\n"));
        i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      } else {
        i += PutCharacter(text.sliced(i));
      }
    }
  }

private:
  // Appends the first character of text (its whole UTF-8 sequence), folding first when it
  // would not fit; returns its length.
  qsizetype PutCharacter(QByteArrayView text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = qMin(length, text.size());
    for (qsizetype k = 1; k < length; ++k) { // a broken sequence: only its bytes up to the break
      if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
        length = k;
        break;
      }
    }
    if (used_ + length > kFoldOctets) {
      out_ += "\r\n ";
      used_ = 1;
    }
    out_.append(text.data(), length);
    used_ += length;
    return length;
  }

  QByteArray &out_;
  qsizetype used_ = 0; // octets on the physical line so far
};

// Writes the N value of a full name: split into given and family name only when that is safe
// (two words parted by one space, no comma, the first not ending in a period as titles do),
// else the whole name as family name.
void PutName(TLineWriter &line, const QByteArray &name) {
  const qsizetype space = name.indexOf(' ');
  const bool split = space > 0 && space + 1 < name.size() && name.indexOf(' ', space + 1) < 0 &&
                     !name.contains(',') && name[space - 1] != '.';
  if (split) {
    line.PutEscaped(QByteArrayView(name).sliced(space + 1), true);
    line.Put(";");
    line.PutEscaped(QByteArrayView(name).first(space), true);
    line.Put(";;;");
  } else {
    line.PutEscaped(name, true);
    line.Put(";;;;");
  }
}

} // namespace

void AppendVCard(QByteArray &out, const TRecordFields &entry) {
  // Room for the card as it will most likely be (a few escapes aside), so that a long field
  // does not make the bytes grow, and be copied, step by step. The name is written twice.
  qsizetype size = 256 + entry[0].size();
  for (const QByteArray &field : entry)
    size += field.size() + field.size() / (kFoldOctets - 1) * 3;
  out.reserve(out.size() + size);
  out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  for (std::size_t r = 0; r < kRowCount; ++r) {
    const TPropertyRow &row = kRows[r];
    std::array<QByteArray, 2> texts;
    bool any = false;
    for (std::size_t k = 0; k < row.Parts.size(); ++k) {
      if (row.Parts[k].Field >= 0)
        texts[k] = AsUtf8(entry[static_cast<std::size_t>(row.Parts[k].Field)]);
      any = any || !texts[k].isEmpty();
    }
    if (!any && r != kNameRow)
      continue;
    {
      TLineWriter line(out);
      line.Put(row.Name);
      line.Put(row.Params);
      line.Put(":");
      if (row.Parts[0].Component < 0) {
        line.PutEscaped(texts[0], false);
      } else {
        for (int c = 0; c < kAdrComponents; ++c) {
          if (c > 0)
            line.Put(";");
          for (std::size_t k = 0; k < row.Parts.size(); ++k) {
            if (row.Parts[k].Field >= 0 && row.Parts[k].Component == c)
              line.PutEscaped(texts[k], true);
          }
        }
      }
    }
    if (r == kNameRow) {
      TLineWriter line(out);
      line.Put("N:");
      PutName(line, texts[0]);
    }
  }
  out += "END:VCARD\r\n";
}

QByteArray WriteVCards(const QList<TRecordFields> &entries) {
  return AppendEntries(entries, &AppendVCard);
}

} // namespace kel
