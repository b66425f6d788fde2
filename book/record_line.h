#pragma once
// The record-line format of the book's lines: section markers ("1" and a letter), record lines
// ("3*F0*F1*...*F8*#"), the end line, the template of a new book, and how a file's bytes split
// into lines and lines join into a file's bytes.

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace kel {

inline constexpr int kFieldCount = 9;
// F0 to F8 of one record: the field editor's value rows 0 to 8.
using TRecordFields = std::array<QByteArray, kFieldCount>;

inline const QByteArray kAddressKind = "1";
inline const QByteArray kNoteKind = "3";
inline const QByteArray kEndLine = "1010105";

// Where a record is filed by its title.
enum class TFilingPlace {
  fpRefused, // an empty title, or one of blanks only: not filed
  fpSection, // in the section that Marker opens (in front of the book when it has no such marker)
  fpFront,   // in front of the first section: a title whose first letter is not a Latin letter
};

struct TSectionKey {
  TFilingPlace Place = TFilingPlace::fpRefused;
  QByteArray Marker; // "1"+letter or "1"+letter+"1"; empty unless Place is fpSection

  bool Refused() const { return Place == TFilingPlace::fpRefused; }
  bool operator==(const TSectionKey &) const = default;
};

// The section key for a record kind ("1" or "3") and a title. The title's bytes are read as the
// window shows them (UTF-8, else Latin-1); leading blanks are passed over, and the first letter
// folded: A to Z, and Latin letters with a diacritic or ligatures by their base letter (Ölund o,
// Łukasz l, Ærø a), give the marker "1"+letter, "1"+letter+"1" for a note. Any other first
// character (other scripts, digits, signs) files in front of the first section; an empty title
// or one of blanks only is refused.
TSectionKey SectionKey(const QByteArray &kind, const QByteArray &title);
// Search's key: the same, except that the letter is taken from the name as typed, so a name that
// begins with a blank is refused.
TSectionKey SearchKey(const QByteArray &kind, const QByteArray &name);
QByteArray MakeRecordLine(const TRecordFields &fields);
// Reads F0 to F8 of a record line. In a short hand-made line the text after the last "*" is
// one more field (less a closing "#"), and the fields missing behind it read as empty.
TRecordFields ReadRecordLine(const QByteArray &line);
// The same fields as views into the line, for readers that only look at them.
std::array<QByteArrayView, kFieldCount> RecordFieldViews(QByteArrayView line);
// The lines of a file's bytes by the book's read rules (CR, LF, CR LF; a NUL is an ordinary
// byte of its line).
QList<QByteArray> ParseLines(const QByteArray &bytes);
// The file's bytes of lines: each line followed by CR LF.
QByteArray Serialize(const QList<QByteArray> &lines);
// The lines of a new book: the markers of the three runs of sections and the end line.
QList<QByteArray> TemplateLines();

// What the records under a section line are: address entries ("1a"), notes ("1a1"), or either
// (in front of the first section, where the letter i files both kinds, and under a marker no
// command files under), told apart by their fields.
enum class TSectionRole { srAddresses, srNotes, srMixed };
TSectionRole SectionRole(QByteArrayView marker);
// Where address entries and notes mix, a record with a date and a time in the Date button's
// form in F1 and F2 is a note, any other an address entry.
bool LooksLikeNote(QByteArrayView f1, QByteArrayView f2);

inline bool IsMarkerLine(const QByteArray &line) { return line.startsWith('1'); }
inline bool IsRecordLine(const QByteArray &line) { return line.startsWith('3'); }

} // namespace kel
