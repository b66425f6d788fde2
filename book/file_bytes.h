#pragma once
// The loaded book file's bytes. The memory is kept from one load to the next when the new file
// fits it well, so that a book loaded again and again (every operation loads it) does not take
// fresh pages from the system each time; otherwise it is given back before the new memory is
// taken.

#include <QtGlobal>

namespace kel {

class TFileBytes {
public:
  TFileBytes() = default;
  // A copy of the bytes; throws std::bad_alloc when there is no memory for them.
  TFileBytes(const TFileBytes &other);
  TFileBytes &operator=(const TFileBytes &) = delete;
  ~TFileBytes();

  const char *Data() const { return data_; }
  qsizetype Size() const { return size_; }

  // Empties the buffer and makes room for at least need bytes.
  bool Prepare(qsizetype need);
  // Makes room for more bytes behind the ones read.
  bool Grow() { return Reserve(capacity_ + capacity_ / 2 + 4096); }
  char *Tail() { return data_ + size_; }
  qsizetype Room() const { return capacity_ - size_; }
  void Added(qsizetype n) { size_ += n; }

  void Release();

private:
  static constexpr qsizetype kSlack = 1024 * 1024;

  bool Reserve(qsizetype capacity);
  void AskForLargePages();

  char *data_ = nullptr;
  qsizetype size_ = 0;
  qsizetype capacity_ = 0;
};

} // namespace kel
