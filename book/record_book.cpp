#include "book/record_book.h"

#include "book/line_scan.h"
#include "core/raised_error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace kel {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

QString ShownPath(const QString &path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void RaiseIndexError(qsizetype index) {
  RaiseError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

[[noreturn]] void RaiseOpenError(const QString &path) {
  RaiseError(QStringLiteral("Cannot open file %1").arg(ShownPath(path)));
}

// Size of the buffer through which SaveBook writes the lines it writes one by one and short runs
// of the loaded file's bytes: large enough to keep system calls few, small enough for the cache.
constexpr qsizetype kChunkSize = 256 * 1024;
// Runs of the loaded file's bytes at least this long are written straight from the file's bytes.
constexpr qsizetype kDirectRun = 64 * 1024;

qint64 WriteStep(QFileDevice &file, const char *data, qint64 size) {
  return file.write(data, size);
}

// The written bytes on disk before the rename, with the result checked: Qt 6.4's
// QSaveFile::commit() syncs too but ignores the result, and would rename a file whose bytes may
// never reach the disk.
bool SyncStep(QFileDevice &file) {
  const int fd = file.handle();
  if (fd < 0)
    return false;
#if defined(Q_OS_WIN)
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#else
  // fsync rather than fdatasync: the file's times go to disk with its bytes, so the sync that
  // commit() runs after this one finds nothing left to write.
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

TSaveSteps &SaveSteps() {
  static TSaveSteps steps{&WriteStep, &SyncStep};
  return steps;
}

// Writes the book's bytes in order: whole lines with a CR LF added, and runs of bytes of the
// loaded file that stand as they are to be written. Short pieces gather in a chunk; long runs go
// out straight from the file's bytes. Keeps the first failure.
class TBookWriter {
public:
  explicit TBookWriter(QFileDevice &file)
      : file_(file), steps_(SaveSteps()), chunk_(kChunkSize, Qt::Uninitialized) {}

  void Line(QByteArrayView line) {
    EndRun();
    if (line.size() >= kDirectRun) {
      EndChunk();
      Write(line.data(), line.size());
    } else {
      Append(line.data(), line.size());
    }
    Append("\r\n", 2);
  }

  // Bytes of the loaded file, whole lines each with its CR LF, to go out unchanged.
  void FileBytes(const char *bytes, qsizetype size) {
    if (runSize_ > 0 && runStart_ + runSize_ == bytes) {
      runSize_ += size;
      return;
    }
    EndRun();
    runStart_ = bytes;
    runSize_ = size;
  }

  bool Finish() {
    EndRun();
    EndChunk();
    return ok_;
  }

private:
  void Write(const char *data, qsizetype size) {
    if (ok_ && size > 0)
      ok_ = steps_.Write(file_, data, size) == size;
  }
  void Append(const char *data, qsizetype size) {
    while (size > 0) {
      const qsizetype n = std::min(size, kChunkSize - used_);
      std::memcpy(chunk_.data() + used_, data, static_cast<std::size_t>(n));
      used_ += n;
      data += n;
      size -= n;
      if (used_ == kChunkSize)
        EndChunk();
    }
  }
  void EndChunk() {
    Write(chunk_.constData(), used_);
    used_ = 0;
  }
  void EndRun() {
    if (runSize_ >= kDirectRun) {
      EndChunk();
      Write(runStart_, runSize_);
    } else if (runSize_ > 0) {
      Append(runStart_, runSize_);
    }
    runSize_ = 0;
  }

  QFileDevice &file_;
  const TSaveSteps steps_;
  QByteArray chunk_;
  qsizetype used_ = 0;
  const char *runStart_ = nullptr;
  qsizetype runSize_ = 0;
  bool ok_ = true;
};

} // namespace

// The loaded file's bytes. The memory is kept from one load to the next when the new file fits
// it well, so that a book loaded again and again (every operation loads it) does not take fresh
// pages from the system each time; otherwise it is given back before the new memory is taken.
class TRecordBook::TBuffer {
public:
  TBuffer() = default;
  TBuffer(const TBuffer &other) {
    if (other.size_ > 0 && Reserve(other.size_)) {
      std::memcpy(data_, other.data_, static_cast<std::size_t>(other.size_));
      size_ = other.size_;
    } else if (other.size_ > 0) {
      throw std::bad_alloc();
    }
  }
  TBuffer &operator=(const TBuffer &) = delete;
  ~TBuffer() { std::free(data_); }

  const char *Data() const { return data_; }
  qsizetype Size() const { return size_; }

  // Empties the buffer and makes room for at least need bytes.
  bool Prepare(qsizetype need) {
    size_ = 0;
    if (capacity_ >= need && capacity_ / 2 <= need + kSlack)
      return true;
    Release();
    return Reserve(need + need / 64 + 4096); // room for a book that grew a little since
  }
  // Makes room for more bytes behind the ones read.
  bool Grow() { return Reserve(capacity_ + capacity_ / 2 + 4096); }
  char *Tail() { return data_ + size_; }
  qsizetype Room() const { return capacity_ - size_; }
  void Added(qsizetype n) { size_ += n; }

  void Release() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

private:
  static constexpr qsizetype kSlack = 1024 * 1024;

  bool Reserve(qsizetype capacity) {
    void *grown = std::realloc(data_, static_cast<std::size_t>(capacity));
    if (!grown)
      return false;
    data_ = static_cast<char *>(grown);
    capacity_ = capacity;
    AskForLargePages();
    return true;
  }

  // A large book is read into memory the system has not handed out yet: asking for large pages
  // lets it hand out 2 MB at a time instead of 4 KB (a hint; nothing changes where it is unknown).
  void AskForLargePages() {
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2 * 1024 * 1024;
    if (capacity_ < 2 * static_cast<qsizetype>(kLarge))
      return;
    const auto start = reinterpret_cast<std::uintptr_t>(data_);
    const std::uintptr_t from = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t to = (start + static_cast<std::uintptr_t>(capacity_)) & ~(kLarge - 1);
    if (to > from)
      ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
  }

  char *data_ = nullptr;
  qsizetype size_ = 0;
  qsizetype capacity_ = 0;
};

TRecordBook::TRecordBook() : bytes_(std::make_unique<TBuffer>()) {}

TRecordBook::~TRecordBook() = default;

TRecordBook::TRecordBook(const TRecordBook &other)
    : bytes_(std::make_unique<TBuffer>(*other.bytes_)), pieces_(other.pieces_),
      anchors_(other.anchors_), oldestAnchor_(other.oldestAnchor_), count_(other.count_),
      counted_(other.counted_), made_(other.made_), all_(other.all_), work_(other.work_) {}

TRecordBook &TRecordBook::operator=(const TRecordBook &other) {
  if (this != &other) {
    TRecordBook copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TRecordBook::TRecordBook(TRecordBook &&other)
    : bytes_(std::exchange(other.bytes_, std::make_unique<TBuffer>())),
      pieces_(std::move(other.pieces_)), anchors_(other.anchors_),
      oldestAnchor_(other.oldestAnchor_), count_(other.count_), counted_(other.counted_),
      made_(std::move(other.made_)), all_(std::move(other.all_)), work_(other.work_) {
  other.Reset();
}

TRecordBook &TRecordBook::operator=(TRecordBook &&other) {
  if (this != &other) {
    std::swap(bytes_, other.bytes_);
    pieces_ = std::move(other.pieces_);
    anchors_ = other.anchors_;
    oldestAnchor_ = other.oldestAnchor_;
    count_ = other.count_;
    counted_ = other.counted_;
    made_ = std::move(other.made_);
    all_ = std::move(other.all_);
    work_ = other.work_;
    other.Clear();
  }
  return *this;
}

TSaveSteps TRecordBook::SetSaveSteps(TSaveSteps steps) {
  const TSaveSteps previous = SaveSteps();
  SaveSteps() = steps;
  return previous;
}

TSaveSteps TRecordBook::DefaultSaveSteps() { return TSaveSteps{&WriteStep, &SyncStep}; }

void TRecordBook::Reset() {
  pieces_.clear();
  made_.clear();
  all_.reset();
  anchors_ = {};
  count_ = 0;
  counted_ = true;
  work_ = TWork();
}

void TRecordBook::Changed() {
  anchors_ = {};
  all_.reset();
}

qsizetype TRecordBook::CountPiece(TPiece &piece) const {
  if (piece.lines < 0)
    piece.lines = scan::CountLines(bytes_->Data() + piece.begin, bytes_->Data() + piece.end);
  return piece.lines;
}

int TRecordBook::Count() const {
  if (!counted_) {
    qsizetype count = 0;
    for (TPiece &piece : pieces_)
      count += piece.texts ? piece.list.size() : CountPiece(piece);
    count_ = count;
    counted_ = true;
  }
  return static_cast<int>(count_);
}

TRecordBook::TPlace TRecordBook::Remember(const TPlace &place, qsizetype first, int replace) const {
  if (replace < 0) {
    replace = oldestAnchor_;
    oldestAnchor_ = (oldestAnchor_ + 1) % kAnchors;
  }
  anchors_[static_cast<std::size_t>(replace)] = TAnchor{true, place, first};
  return place;
}

std::optional<TRecordBook::TPlace> TRecordBook::Locate(qsizetype index) const {
  if (index < 0)
    return std::nullopt;
  // Start at the anchor closest in front of index, or at the first piece.
  int from = -1;
  for (int a = 0; a < kAnchors; ++a) {
    const TAnchor &anchor = anchors_[static_cast<std::size_t>(a)];
    if (anchor.valid && anchor.first + anchor.place.line <= index &&
        (from < 0 || anchor.first + anchor.place.line >
                         anchors_[static_cast<std::size_t>(from)].first +
                             anchors_[static_cast<std::size_t>(from)].place.line))
      from = a;
  }
  std::size_t k = 0;
  qsizetype first = 0; // index of piece k's first line
  if (from >= 0) {
    k = anchors_[static_cast<std::size_t>(from)].place.piece;
    first = anchors_[static_cast<std::size_t>(from)].first;
  }
  const char *const data = bytes_->Data();
  for (; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    const qsizetype line = index - first;
    if (piece.texts) {
      if (line < piece.list.size())
        return Remember(TPlace{k, line, 0}, first, from);
      first += piece.list.size();
      continue;
    }
    if (piece.lines >= 0 && line >= piece.lines) {
      first += piece.lines;
      continue;
    }
    // In this run, or the run is not counted yet: walk its lines from its start, or from the
    // anchor when that stands in it.
    qsizetype fromLine = 0;
    qsizetype fromOffset = piece.begin;
    if (from >= 0 && anchors_[static_cast<std::size_t>(from)].place.piece == k) {
      fromLine = anchors_[static_cast<std::size_t>(from)].place.line;
      fromOffset = anchors_[static_cast<std::size_t>(from)].place.offset;
    }
    const scan::TStop stop = scan::SkipLines(data + fromOffset, data + piece.end, line - fromLine);
    if (stop.found)
      return Remember(TPlace{k, line, stop.at - data}, first, from);
    piece.lines = fromLine + stop.lines;
    first += piece.lines;
  }
  if (!counted_) { // every piece was passed, so every piece is counted now
    count_ = first;
    counted_ = true;
  }
  return std::nullopt;
}

const QByteArray &TRecordBook::Text(const TPlace &place) const {
  const TPiece &piece = pieces_[place.piece];
  if (piece.texts)
    return piece.list.at(place.line);
  auto it = made_.find(place.offset);
  if (it == made_.end()) {
    const char *const data = bytes_->Data();
    const char *start = data + place.offset;
    const scan::TLineEnd end = scan::NextLine(start, data + piece.end);
    it = made_.emplace(place.offset, QByteArray(start, end.lineEnd - start)).first;
    ++work_.linesMade;
  }
  return it->second;
}

bool TRecordBook::HasLine(int index) const { return Locate(index).has_value(); }

const QByteArray &TRecordBook::Line(int index) const {
  const std::optional<TPlace> place = Locate(index);
  if (!place)
    RaiseIndexError(index);
  return Text(*place);
}

const QList<QByteArray> &TRecordBook::Lines() const {
  if (!all_) {
    QList<QByteArray> lines;
    lines.reserve(Count());
    const char *const data = bytes_->Data();
    for (const TPiece &piece : pieces_) {
      if (piece.texts) {
        lines.append(piece.list);
        continue;
      }
      for (const char *p = data + piece.begin, *end = data + piece.end; p < end;) {
        const scan::TLineEnd line = scan::NextLine(p, end);
        const auto it = made_.find(p - data);
        if (it != made_.end()) {
          lines.append(it->second);
        } else {
          lines.append(QByteArray(p, line.lineEnd - p));
          ++work_.linesMade;
        }
        p = line.next;
      }
    }
    all_ = std::move(lines);
  }
  return *all_;
}

void TRecordBook::Clear() {
  Reset();
  bytes_->Release();
}

void TRecordBook::SetLines(QList<QByteArray> lines) {
  Clear();
  count_ = lines.size();
  if (!lines.isEmpty()) {
    TPiece piece;
    piece.texts = true;
    piece.list = std::move(lines);
    pieces_.push_back(std::move(piece));
  }
}

QList<QByteArray> TRecordBook::ParseLines(const QByteArray &bytes) {
  QList<QByteArray> lines;
  for (const char *p = bytes.constData(), *end = p + bytes.size(); p < end;) {
    const scan::TLineEnd line = scan::NextLine(p, end);
    lines.append(QByteArray(p, line.lineEnd - p));
    p = line.next;
  }
  return lines;
}

QByteArray TRecordBook::Serialize(const QList<QByteArray> &lines) {
  qsizetype size = 0;
  for (const QByteArray &line : lines)
    size += line.size() + 2;
  QByteArray bytes(size, Qt::Uninitialized);
  char *out = bytes.data();
  for (const QByteArray &line : lines) {
    if (!line.isEmpty())
      std::memcpy(out, line.constData(), static_cast<std::size_t>(line.size()));
    out += line.size();
    *out++ = '\r';
    *out++ = '\n';
  }
  return bytes;
}

void TRecordBook::LoadBook(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    RaiseOpenError(path);
  // The old book goes before the new bytes come in: its memory is reused or given back first.
  Reset();
  bool ok = bytes_->Prepare(std::max<qsizetype>(file.size(), 0) + 1);
  while (ok) {
    if (bytes_->Room() == 0 && !bytes_->Grow()) {
      ok = false;
      break;
    }
    const qint64 n = file.read(bytes_->Tail(), bytes_->Room());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes_->Added(n);
  }
  if (!ok || file.error() != QFileDevice::NoError) {
    Clear();
    RaiseOpenError(path);
  }
  if (bytes_->Size() > 0) {
    TPiece piece;
    piece.begin = 0;
    piece.end = bytes_->Size();
    pieces_.push_back(piece);
    counted_ = false;
  }
}

void TRecordBook::SaveBook(const QString &path) const {
  bool saved = false;
  {
    // QSaveFile writes a temporary file and renames it over the old one only in commit(). The
    // file is unbuffered, so a failing write shows in the write's result. A save that fails
    // before the rename is cancelled, and the destructor removes its temporary file; the old
    // file stays as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      TBookWriter writer(file);
      const char *const data = bytes_->Data();
      for (const TPiece &piece : pieces_) {
        if (piece.texts) {
          for (const QByteArray &line : piece.list)
            writer.Line(line);
          work_.linesWritten += piece.list.size();
          continue;
        }
        // A run goes out as it stands as far as its lines end in CR LF; a line that ends
        // otherwise is written with CR LF, and the run goes on after it.
        const char *const end = data + piece.end;
        for (const char *p = data + piece.begin; p < end;) {
          const char *const written = scan::WrittenFormEnd(p, end);
          if (written > p)
            writer.FileBytes(p, written - p);
          if (written == end)
            break;
          const scan::TLineEnd line = scan::NextLine(written, end);
          writer.Line(QByteArrayView(written, line.lineEnd - written));
          ++work_.linesWritten;
          p = line.next;
        }
      }
      if (writer.Finish() && file.flush() && SaveSteps().Sync(file))
        saved = file.commit();
      else
        file.cancelWriting();
    }
  }
  if (!saved)
    RaiseError(QStringLiteral("Cannot create file %1").arg(ShownPath(path)));
}

int TRecordBook::FindLine(const QByteArray &text) const {
  const char *const data = bytes_->Data();
  qsizetype first = 0;
  for (std::size_t k = 0; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    if (piece.texts) {
      for (qsizetype i = 0; i < piece.list.size(); ++i) {
        if (scan::EqualFolded(piece.list.at(i), text)) {
          Remember(TPlace{k, i, 0}, first);
          return static_cast<int>(first + i);
        }
      }
      first += piece.list.size();
      continue;
    }
    const scan::TStop stop = scan::FindLine(data + piece.begin, data + piece.end, text);
    if (stop.found) {
      Remember(TPlace{k, stop.lines, stop.at - data}, first);
      return static_cast<int>(first + stop.lines);
    }
    piece.lines = stop.lines;
    first += stop.lines;
  }
  return -1;
}

int TRecordBook::SectionEnd(int from) const {
  if (from < 0)
    RaiseIndexError(from);
  const std::optional<TPlace> place = Locate(from);
  if (!place)
    return Count();
  const char *const data = bytes_->Data();
  qsizetype first = 0; // index of the first line of piece k
  for (const TAnchor &anchor : anchors_) {
    if (anchor.valid && anchor.place.piece == place->piece)
      first = anchor.first; // Locate left an anchor at place
  }
  for (std::size_t k = place->piece; k < pieces_.size(); ++k) {
    TPiece &piece = pieces_[k];
    const bool start = k == place->piece;
    const qsizetype fromLine = start ? place->line : 0;
    if (piece.texts) {
      for (qsizetype i = fromLine; i < piece.list.size(); ++i) {
        if (IsMarkerLine(piece.list.at(i))) {
          Remember(TPlace{k, i, 0}, first);
          return static_cast<int>(first + i);
        }
      }
      first += piece.list.size();
      continue;
    }
    const qsizetype fromOffset = start ? place->offset : piece.begin;
    const scan::TStop stop = scan::FindLineStarting(data + fromOffset, data + piece.end, '1');
    if (stop.found) {
      const qsizetype line = fromLine + stop.lines;
      Remember(TPlace{k, line, stop.at - data}, first);
      return static_cast<int>(first + line);
    }
    piece.lines = fromLine + stop.lines;
    first += piece.lines;
  }
  count_ = first; // every piece was passed
  counted_ = true;
  return static_cast<int>(first);
}

void TRecordBook::InsertRecord(const QByteArray &key, const QByteArray &recordLine) {
  InsertAt(FindLine(key) + 1, recordLine);
}

void TRecordBook::InsertAt(qsizetype index, const QByteArray &line) {
  const std::optional<TPlace> place = Locate(index);
  TPiece texts;
  texts.texts = true;
  texts.list.append(line);
  if (!place) { // index is Count(): the end of the book
    if (!pieces_.empty() && pieces_.back().texts)
      pieces_.back().list.append(line);
    else
      pieces_.push_back(std::move(texts));
  } else {
    const std::size_t k = place->piece;
    TPiece &piece = pieces_[k];
    if (piece.texts) {
      piece.list.insert(place->line, line);
    } else if (place->line == 0) {
      if (k > 0 && pieces_[k - 1].texts)
        pieces_[k - 1].list.append(line);
      else
        pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(k), std::move(texts));
    } else { // cut the run in front of the line
      TPiece after = piece;
      after.begin = place->offset;
      after.lines = piece.lines < 0 ? -1 : piece.lines - place->line;
      piece.end = place->offset;
      piece.lines = place->line;
      const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(k) + 1;
      pieces_.insert(pieces_.insert(at, std::move(texts)) + 1, std::move(after));
    }
  }
  if (counted_)
    ++count_;
  Changed();
}

void TRecordBook::DeleteLine(int index) {
  const std::optional<TPlace> place = Locate(index);
  if (!place)
    RaiseIndexError(index);
  const std::size_t k = place->piece;
  TPiece &piece = pieces_[k];
  const auto at = pieces_.begin() + static_cast<std::ptrdiff_t>(k);
  if (piece.texts) {
    piece.list.removeAt(place->line);
    if (piece.list.isEmpty())
      pieces_.erase(at);
  } else { // cut the line out of the run
    const char *const data = bytes_->Data();
    TPiece after = piece;
    after.begin = scan::NextLine(data + place->offset, data + piece.end).next - data;
    after.lines = piece.lines < 0 ? -1 : piece.lines - place->line - 1;
    piece.end = place->offset;
    piece.lines = place->line;
    const bool keepAfter = after.begin < after.end;
    if (piece.begin < piece.end) {
      if (keepAfter)
        pieces_.insert(at + 1, std::move(after));
    } else if (keepAfter) {
      *at = std::move(after);
    } else {
      pieces_.erase(at);
    }
  }
  if (counted_)
    --count_;
  Changed();
}

QList<QByteArray> TRecordBook::TemplateLines() {
  // Made once; every copy shares its lines.
  static const QList<QByteArray> lines = [] {
    QList<QByteArray> made;
    made.reserve(76);
    for (const char *run : {"", "1", "2"}) {
      for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (letter != 'i')
          made.append(QByteArray("1") + letter + run);
      }
    }
    made.append(kEndLine);
    return made;
  }();
  return lines;
}

void TRecordBook::AppendTemplate() {
  const QList<QByteArray> lines = TemplateLines();
  if (!pieces_.empty() && pieces_.back().texts) {
    pieces_.back().list.append(lines);
  } else {
    TPiece piece;
    piece.texts = true;
    piece.list = lines;
    pieces_.push_back(std::move(piece));
  }
  if (counted_)
    count_ += lines.size();
  Changed();
}

std::optional<QByteArray> TRecordBook::SectionKey(const QByteArray &kind, const QByteArray &title) {
  if (title.isEmpty())
    return std::nullopt;
  const char letter = FoldAscii(title[0]);
  if (letter < 'a' || letter > 'z')
    return std::nullopt;
  QByteArray key = QByteArray("1") + letter;
  if (kind == kNoteKind)
    key += '1';
  return key;
}

QByteArray TRecordBook::MakeRecordLine(const TRecordFields &fields) {
  qsizetype size = 3; // "3*" and "#"
  for (const QByteArray &field : fields)
    size += field.size() + 1;
  QByteArray line;
  line.reserve(size);
  line += "3*";
  for (const QByteArray &field : fields) {
    line += field;
    line += '*';
  }
  line += '#';
  return line;
}

TRecordFields TRecordBook::ReadRecordLine(const QByteArray &line) {
  TRecordFields fields;
  qsizetype start = line.indexOf('*');
  if (start < 0)
    return fields;
  for (int k = 0; k < kFieldCount; ++k) {
    const qsizetype next = line.indexOf('*', start + 1);
    if (next < 0) {
      // A short hand-made line: text left without its closing "*" is this field, less a closing
      // "#"; the fields after it read as empty.
      fields[k] = line.mid(start + 1);
      if (fields[k].endsWith('#'))
        fields[k].chop(1);
      break;
    }
    fields[k] = line.mid(start + 1, next - start - 1);
    start = next;
  }
  return fields;
}

} // namespace kel
