#pragma once
// The record book: one ordered list of byte lines (section markers, record lines, the end line)
// loaded from and saved to a plain text file. Lines are bytes and are written back exactly as
// read; only line ends are normalised to CR LF. The lines' format is in record_line.h; the
// file side (load, save) is in book_file.cpp, the line index in record_book.cpp, the walks
// that look for lines in book_walk.cpp.

#include "book/note_index.h"
#include "book/record_line.h"
#include "core/checked_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace kel {

class TFileBytes;

// One line put into or taken out of a book, as a change's journal keeps it: enough to take the
// change back, or make it again, on the book as it stands later.
struct TLineEdit {
  bool Inserted = false; // the line was put in (else taken out)
  int Index = 0;         // where, in the book as it stood right before this edit
  QByteArray Text;       // the line
  QByteArray Above;      // the line above it then; empty at the top of the book
};

// What a scan of the book's lines looks for (find): where in a run of the file's bytes the next
// line worth a look may be, so that the scan passes the bytes between without splitting them
// into lines.
class TLineProbe {
public:
  virtual ~TLineProbe() = default;
  // The first byte in [p, end) that may belong to a line worth a look; end when there is none.
  virtual const char *Next(const char *p, const char *end) const = 0;
  // Whether the byte at (one Next gave, in the run [begin, end)) makes its line worth a look.
  virtual bool Worth(const char *at, const char *begin, const char *end) const = 0;
};

// A record line a scan met: its index, its text, and the line above it that opened its section
// (the last line beginning with "1"; empty in front of the first).
struct TScannedLine {
  int Index = 0;
  QByteArrayView Text;
  QByteArrayView Marker;
};

class TRecordBook {
public:
  // Const members keep caches (texts made, where lines stand): one book must not be used from
  // two threads at once.
  TRecordBook();
  ~TRecordBook();
  TRecordBook(const TRecordBook &other);
  TRecordBook &operator=(const TRecordBook &other);
  TRecordBook(TRecordBook &&other);
  TRecordBook &operator=(TRecordBook &&other);

  // The number of lines. After LoadBook the first call counts the file's lines (one pass over
  // its bytes); walks that only need to know whether a line exists use HasLine or Line instead.
  int Count() const;
  // 0 <= index < Count(), found by passing only the lines up to index.
  bool HasLine(int index) const;
  // All lines as texts (makes a text of every line: for tests and small books).
  const QList<QByteArray> &Lines() const;
  // The line at index; raises "List index out of bounds (%d)" outside the book. The reference
  // stays valid until the book is next changed or loaded.
  const QByteArray &Line(int index) const;

  // Replaces all lines by the file's lines; raises "Cannot open file %s" and keeps the old
  // lines when the file cannot be opened. The old book's memory is given up or reused before
  // the new bytes are read, so a read that fails after the file opened leaves the book empty.
  void LoadBook(const QString &path);
  // Writes every line followed by CR LF, atomically (a temporary file, synced to disk with the
  // result checked, then renamed over path); raises "Cannot create file %s" and leaves the old
  // file untouched and no temporary file behind when any step fails.
  // options: the old file's keeper (backups) and whether hard links are kept.
  TWriteReport SaveBook(const QString &path, const TWriteOptions &options = {}) const;
  // Writes the file's bytes of the book (every line followed by CR LF) into device; false at
  // the first write that fails or falls short, after which nothing more is written.
  bool WriteTo(QIODevice *device) const;

  // Index of the first line equal to text when A-Z and a-z are not told apart; -1 if none.
  int FindLine(const QByteArray &text) const;
  // The end of a section walk started at from (0 <= from, else it raises): the index of the
  // first line at or after from that begins with "1", or Count() when the book ends first.
  // Passes the lines between without making texts of them. A search walks a section fast so:
  // start = FindLine(key) + 1 (or the line after ResumeLine); end = SectionEnd(start); the
  // section's records are the lines in [start, end) that begin with "3", read with Line() only
  // as far as they are shown (Line(start), Line(start + 1), ... each continues from the last);
  // when !HasLine(end) the walk ran off the end of the book, and Line(end) raises its error.
  int SectionEnd(int from) const;
  // Files recordLine right after the line key (found as FindLine finds it), or in front of
  // every line when there is none; the index it now has.
  int InsertRecord(const QByteArray &key, const QByteArray &recordLine);
  // Files recordLine where key says: after its marker as above, or at line 0 for a key that
  // files in front of the book. key must not be refused.
  int InsertRecord(const TSectionKey &key, const QByteArray &recordLine);
  // The first line of the section key names, where a walk over it starts: the line after its
  // marker, or line 0 when the key files in front of the book or its marker is missing.
  int SectionStart(const TSectionKey &key) const;
  // Puts line at index (0 <= index <= Count(), else it raises).
  void InsertLine(int index, const QByteArray &line);
  void DeleteLine(int index);
  // The index of the line equal to text (bytes exactly) nearest to index; -1 when none is.
  int FindLineNear(const QByteArray &text, int index) const;
  // While journal is set, every InsertRecord, InsertLine and DeleteLine is added to it.
  void SetJournal(std::vector<TLineEdit> *journal) { journal_ = journal; }
  // Calls visit for the record lines (lines beginning with "3") the probe finds worth a look, in
  // book order, and for every record line of a piece that is not a run of the file's bytes; stops
  // when visit returns false. The views stay valid until the book changes.
  void ScanLines(const TLineProbe &probe,
                 const std::function<bool(const TScannedLine &line)> &visit) const;
  void AppendTemplate();
  void Clear();
  void SetLines(QList<QByteArray> lines);

  // The dated notes of the book as it stands: found by LoadBook in one pass over the bytes it
  // read (which counts the lines too), and kept right by every line put in or taken out (a
  // section line put in or taken out has the lines looked at again here).
  const TNoteIndex &DatedNotes() const;

  // Work counts since the last LoadBook, SetLines or Clear, for tests that check an operation
  // touches only the lines it should: texts made of lines that stand in the loaded file (by
  // Line, Lines), and lines SaveBook wrote one by one rather than as unchanged runs of the
  // loaded file's bytes (inserted lines, lines whose line end was not CR LF).
  struct TWork {
    qsizetype LinesMade = 0;
    qsizetype LinesWritten = 0;
  };
  TWork Work() const { return work_; }

private:
  [[noreturn]] static void RaiseIndexError(qsizetype index);
  // The book is a sequence of pieces. A loaded book starts as one piece: the run of the file's
  // bytes, never split into lines. InsertRecord and DeleteLine cut a run at a line boundary and
  // put the new line in a piece of texts between; SetLines and AppendTemplate add pieces of
  // texts. So an operation finds its lines by walking the bytes (see line_scan.h), makes texts
  // only of the lines it asks for, and SaveBook writes the unchanged runs as they stand.
  struct TPiece {
    bool Texts = false;
    qsizetype Begin = 0; // a run: bytes [Begin, End) of the file, whole lines
    qsizetype End = 0;
    qsizetype Lines = -1;   // number of lines; -1 while a run is not yet counted
    QList<QByteArray> List; // a piece of texts: its lines
  };
  // A line found: piece, line within the piece, and (in a run) the byte offset of its start.
  struct TPlace {
    std::size_t Piece = 0;
    qsizetype Line = 0;
    qsizetype Offset = 0;
  };
  // A line found before, to walk on from: its place and the index of its piece's first line.
  // Every piece in front of it has been counted. A few are kept (a search finds its marker, the
  // end of the section, then the lines between), and forgotten when the book changes.
  struct TAnchor {
    bool Valid = false;
    TPlace Place;
    qsizetype First = 0;
  };
  static constexpr int kAnchors = 4;
  // A piece of texts this long or shorter takes an inserted line into its list; a longer one is
  // cut at the line.
  static constexpr qsizetype kShortTexts = 64;

  std::optional<TPlace> Locate(qsizetype index) const;
  // Keeps place (in the piece whose first line is first) as an anchor, in slot replace or in
  // the oldest slot; returns the place.
  TPlace Remember(const TPlace &place, qsizetype first, int replace = -1) const;
  qsizetype CountPiece(TPiece &piece) const;
  const QByteArray &Text(const TPlace &place) const;
  void InsertAt(qsizetype index, const QByteArray &line);
  void Changed();
  void Reset();

  std::unique_ptr<TFileBytes> bytes_; // the loaded file's bytes
  mutable std::vector<TPiece> pieces_;
  mutable std::array<TAnchor, kAnchors> anchors_;
  mutable int oldestAnchor_ = 0;
  mutable qsizetype count_ = 0; // number of lines when counted_
  mutable bool counted_ = true;
  mutable std::unordered_map<qsizetype, QByteArray> made_; // texts of run lines, by offset
  mutable std::optional<QList<QByteArray>> all_;           // Lines() until the next change
  mutable TWork work_;
  mutable TNoteIndex notes_;
  // A large book's dated notes are found on a thread of their own while the load returns and the
  // program goes on; it reads only the loaded bytes and fills an index of its own. Whatever
  // reads or changes the notes, or changes or frees the bytes, takes its result first.
  struct TNotesFound {
    bool Ok = false;
    TNoteIndex Index;
    qsizetype Lines = 0;
  };
  mutable std::future<TNotesFound> notesFound_;
  void TakeNotesFound() const;
  void UseNotesFound(TNotesFound found) const;
  void StartNotesScan();
  std::vector<TLineEdit> *journal_ = nullptr;
};

// Records a book's line edits while it lives: the journal of one change.
class TJournal {
public:
  explicit TJournal(TRecordBook &book) : book_(book) { book_.SetJournal(&Edits); }
  TJournal(const TJournal &) = delete;
  TJournal &operator=(const TJournal &) = delete;
  ~TJournal() { book_.SetJournal(nullptr); }

  std::vector<TLineEdit> Edits;

private:
  TRecordBook &book_;
};

} // namespace kel
