#pragma once
// A card's text as the vCard reader sees it, for reading a server card's fields and merging a
// change into it: its content lines, each with its bytes as they stand (folds and line end
// included) and unfolded as the reader unfolds it, the lines of the first card marked, and the
// line the reader fills each row of the field table from.

#include "exchange/vcard_property.h"
#include "exchange/vcard_table.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace kel::card {

struct TContentLine {
  QByteArray Raw;
  QByteArray Text;
  std::optional<vcard::TProperty> Property; // none for a blank line or one without a colon
  bool InCard = false;                      // a line of the first card, not of a card nested in it
  bool Version21 = false;                   // the card's VERSION so far is 2.1
  bool CardBegin = false;                   // the BEGIN:VCARD of the first card
  bool CardEnd = false;                     // the END:VCARD of the first card
};

// The content lines of the text, the lines of its first card marked, by the reader's rules:
// folds and quoted-printable soft line breaks joined, a 2.1 AGENT's nested card passed over, a
// card cut off by the next BEGIN:VCARD skipped.
QList<TContentLine> ContentLines(const QByteArray &text);

// For each row of the field table, the content line the reader fills it from (-1: none), as the
// reader places the properties of a card.
struct TSources {
  std::array<int, vcard::kRowCount> Rows;
  int N = -1;   // the first N
  int End = -1; // the card's END line
};
TSources FindSources(const QList<TContentLine> &lines);

// Whether the property gives a value to a field of the row, as the reader's filling of a row
// decides it.
bool GivesValue(const vcard::TPropertyRow &row, const vcard::TProperty &property, bool version21);

// The line end of the text's first line (CR LF when it has none).
QByteArray LineEndOf(const QByteArray &text);

// The card as the server holds it. A card reaches the sync through the XML of a multiget, whose
// reading turns every CR LF written as it stands into LF (only a CR written as a reference
// survives it); a card whose lines all end in LF has lost its CRs that way, as a card's lines
// end in CR LF, so every LF gets its CR back. A card with a CR anywhere is as the server sent it.
QByteArray WithServerLineEnds(const QByteArray &card);

} // namespace kel::card
