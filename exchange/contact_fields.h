#pragma once
// Address entries between the book and an exchange format: the entries a book exports, and the
// filing of imported entries as Add files them. A format (vCard, later CSV or LDIF) only turns
// its bytes into record fields and back; this part is the same for every one of them.

#include "book/record_book.h"
#include "book/record_line.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kel {

// The address entries of the book, in book order, for export: the records of the sections
// whose markers FindLine finds for "1a" to "1z", and the records in front of the first marker,
// where Add files the names that begin with no Latin letter (other scripts, digits, signs) and
// those of a letter without a marker (the letter i in every book made from the template). Notes of
// such names stand there too and the book cannot tell them apart, so they come along, just as a
// search for such a name lists them. A record under a second copy of a marker, which no search
// finds, is left out.
QList<TRecordFields> AddressEntries(const TRecordBook &book);

// Files the entries as Add files address entries, without loading or saving: "*", "#", CR, LF
// and NUL in a field become spaces, the place is SectionKey("1", name) (a section, or the front
// of the book), and an entry without a name, or whose name holds only blanks, is skipped with
// its reason added to skipped. The book ends as Add would leave it filing the entries one by one
// from the last to the first: each section lists them in their order here, in front of the entries
// it already held. Returns how many were filed.
int FileAddressEntries(TRecordBook &book, QList<TRecordFields> entries, QStringList &skipped);

// FileAddressEntries an entry at a time, for an import that reads its file entry by entry: only
// each entry's record line is kept until Finish files them all, so that the entries are never
// all held at once.
class TAddressFiler {
public:
  TAddressFiler(TRecordBook &book, QStringList &skipped) : book_(book), skipped_(skipped) {}
  // Takes the next entry (its fields are used up), or adds the reason it is skipped.
  void Add(TRecordFields &fields);
  // Files the entries taken; returns how many were filed.
  int Finish();

private:
  // An entry to be filed: the index of its section's marker before the import (-1: the front of
  // the book), its place among the entries and its record line.
  struct TFiling {
    int Marker;
    qsizetype Order;
    QByteArray Line;
  };

  TRecordBook &book_;
  QStringList &skipped_;
  std::vector<TFiling> filed_;
  QHash<QByteArray, int> markers_; // section key -> FindLine, looked up once per key
};

// Calls visit with the address entries of the book, in the order and by the rules of
// AddressEntries, one at a time, without making texts of the book's lines on the way: the
// fields visit gets stand in the book's bytes and are valid only while visit runs.
void VisitAddressEntries(const TRecordBook &book,
                         const std::function<void(const TRecordFields &entry)> &visit);
// The same, with each entry's line as the scan gives it (its index, its text and the marker
// above it).
void VisitAddressEntryLines(
    const TRecordBook &book,
    const std::function<void(const TScannedLine &line, const TRecordFields &entry)> &visit);

// The same for the records of a kind (kAddressKind, kNoteKind): those of the kind's sections
// whose markers FindLine finds, and every record in front of the first marker.
void VisitRecordLines(
    const TRecordBook &book, const QByteArray &kind,
    const std::function<void(const TScannedLine &line, const TRecordFields &entry)> &visit);

// A format's writer of one entry: appends the entry's bytes to out.
using TAppendEntry = std::function<void(QByteArray &out, const TRecordFields &entry)>;
// The bytes of the entries as append writes them, one after the other, after head.
QByteArray AppendEntries(const QList<TRecordFields> &entries, const TAppendEntry &append,
                         QByteArray head = QByteArray());

// Whether the bytes hold nothing but blanks and line ends: a file with nothing to import.
bool IsBlankText(QByteArrayView bytes);
// The texts in the order they first occur, each with how often it occurs (for the lines of an
// import notice).
QList<std::pair<QString, int>> CountedTexts(const QStringList &texts);

// A field's bytes as UTF-8 text, as the window shows them: the same bytes (shared, not copied)
// when they are valid UTF-8, else read as Latin-1. The same as EncodeText(DecodeBytes(field))
// without making the whole text on the way, so a long field costs no more than its bytes.
QByteArray AsUtf8(const QByteArray &field);

} // namespace kel
