// The record book's file: loading a book file into its bytes, and writing the book's bytes,
// through the one checked whole-file writer when it goes to a file.

#include "book/file_bytes.h"
#include "book/line_scan.h"
#include "book/record_book.h"
#include "core/checked_writer.h"
#include "core/file_errors.h"

#include <QByteArrayView>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace kel {
namespace {

// Size of the buffer through which the book's lines written one by one and short runs of the
// loaded file's bytes go out: large enough to keep system calls few, small enough for the cache.
constexpr qsizetype kChunkSize = 256 * 1024;
// Runs of the loaded file's bytes at least this long are written straight from the file's bytes.
constexpr qsizetype kDirectRun = 64 * 1024;

// Writes the book's bytes in order: whole lines with a CR LF added, and runs of bytes of the
// loaded file that stand as they are to be written. Short pieces gather in a chunk; long runs go
// out straight from the file's bytes. Keeps the first failure and writes nothing after it.
class TBookWriter {
public:
  explicit TBookWriter(QIODevice *device)
      : device_(device), chunk_(kChunkSize, Qt::Uninitialized) {}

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
    if (ok_)
      ok_ = WriteAll(device_, QByteArrayView(data, size));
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

  QIODevice *device_;
  QByteArray chunk_;
  qsizetype used_ = 0;
  const char *runStart_ = nullptr;
  qsizetype runSize_ = 0;
  bool ok_ = true;
};

} // namespace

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
  StartNotesScan();
}

void TRecordBook::StartNotesScan() {
  if (bytes_->Size() == 0)
    return;
  TPiece piece;
  piece.Begin = 0;
  piece.End = bytes_->Size();
  pieces_.push_back(piece);
  counted_ = false;
  const char *const begin = bytes_->Data();
  const char *const end = begin + bytes_->Size();
  const auto findNotes = [begin, end] {
    // One pass over the bytes read finds the section lines and the dated notes, and counts the
    // lines on the way.
    TNotesFound found;
    try {
      TNoteScan scan(found.Index);
      found.Lines = scan.ScanRun(begin, end);
      scan.Finish();
      found.Ok = true;
    } catch (...) {
      // Out of memory on the way: the notes are found again when first asked for.
    }
    return found;
  };
  // A small book is looked over at once; a large one (where the pass takes milliseconds) on a
  // thread, so that the load costs no more than its read.
  constexpr qsizetype kLargeBook = 4 << 20;
  notes_.MarkStale();
  if (bytes_->Size() < kLargeBook)
    UseNotesFound(findNotes());
  else
    notesFound_ = std::async(std::launch::async, findNotes);
}

TWriteReport TRecordBook::SaveBook(const QString &path, const TWriteOptions &options) const {
  return WriteWholeFile(
      path, [this](QIODevice *device) { return WriteTo(device); }, options);
}

bool TRecordBook::WriteTo(QIODevice *device) const {
  TBookWriter writer(device);
  const char *const data = bytes_->Data();
  for (const TPiece &piece : pieces_) {
    if (piece.Texts) {
      for (const QByteArray &line : piece.List)
        writer.Line(line);
      work_.LinesWritten += piece.List.size();
      continue;
    }
    // A run goes out as it stands as far as its lines end in CR LF; a line that ends otherwise
    // is written with CR LF, and the run goes on after it.
    const char *const end = data + piece.End;
    for (const char *p = data + piece.Begin; p < end;) {
      const char *const written = scan::WrittenFormEnd(p, end);
      if (written > p)
        writer.FileBytes(p, written - p);
      if (written == end)
        break;
      const scan::TLineEnd line = scan::NextLine(written, end);
      writer.Line(QByteArrayView(written, line.LineEnd - written));
      ++work_.LinesWritten;
      p = line.Next;
    }
  }
  return writer.Finish();
}

} // namespace kel
