#pragma once
// The record book: one ordered list of byte lines (section markers, record lines, the end line)
// loaded from and saved to a plain text file. Lines are bytes and are written back exactly as
// read; only line ends are normalised to CR LF.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kel {

inline constexpr int kFieldCount = 9;
// F0 to F8 of one record: the field editor's value rows 0 to 8.
using TRecordFields = std::array<QByteArray, kFieldCount>;

inline const QByteArray kAddressKind = "1";
inline const QByteArray kNoteKind = "3";
inline const QByteArray kEndLine = "1010105";

class TRecordBook {
public:
  int Count() const { return static_cast<int>(lines_.size()); }
  // All lines as texts.
  const QList<QByteArray> &Lines() const;
  // The line at index; raises "List index out of bounds (%d)" outside the book.
  const QByteArray &Line(int index) const;

  // Replaces all lines by the file's lines; raises "Cannot open file %s" and keeps the old
  // lines when the file cannot be read.
  void LoadBook(const QString &path);
  // Writes every line followed by CR LF, atomically; raises "Cannot create file %s" and leaves
  // the old file untouched when it cannot be written.
  void SaveBook(const QString &path) const;

  // Index of the first line equal to text when A-Z and a-z are not told apart; -1 if none.
  int FindLine(const QByteArray &text) const;
  void InsertRecord(const QByteArray &key, const QByteArray &recordLine);
  void DeleteLine(int index);
  void AppendTemplate();
  void Clear();
  void SetLines(QList<QByteArray> lines);

  // The section key for a record kind ("1" or "3") and a title: "1"+letter or "1"+letter+"1";
  // none unless the title's first byte folds to a letter a to z.
  static std::optional<QByteArray> SectionKey(const QByteArray &kind, const QByteArray &title);
  static QByteArray MakeRecordLine(const TRecordFields &fields);
  // Reads F0 to F8 of a record line. In a short hand-made line the text after the last "*" is
  // one more field (less a closing "#"), and the fields missing behind it read as empty.
  static TRecordFields ReadRecordLine(const QByteArray &line);
  // The lines of a file's bytes by the book's read rules (CR, LF, CR LF; NUL ends the text).
  static QList<QByteArray> ParseLines(const QByteArray &bytes);
  static QByteArray Serialize(const QList<QByteArray> &lines);
  static QList<QByteArray> TemplateLines();

  static bool IsMarkerLine(const QByteArray &line) { return line.startsWith('1'); }
  static bool IsRecordLine(const QByteArray &line) { return line.startsWith('3'); }

private:
  // A loaded book keeps the file's bytes and where each line stands in them; a line becomes a
  // text of its own in lines_ only when it is asked for. Every operation loads and saves the
  // whole file but touches few lines, so most lines go from the file's bytes straight back to
  // the new file. offset is -1 once lines_ holds the line (asked for, inserted or set).
  struct TSpan {
    qsizetype offset;
    qsizetype size;
  };
  QByteArrayView View(qsizetype index) const;
  void MakeText(qsizetype index) const;

  QByteArray fileBytes_;
  mutable std::vector<TSpan> spans_;
  mutable QList<QByteArray> lines_;
};

} // namespace kel
