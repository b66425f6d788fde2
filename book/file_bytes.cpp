#include "book/file_bytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace kel {

TFileBytes::TFileBytes(const TFileBytes &other) {
  if (other.size_ > 0 && Reserve(other.size_)) {
    std::memcpy(data_, other.data_, static_cast<std::size_t>(other.size_));
    size_ = other.size_;
  } else if (other.size_ > 0) {
    throw std::bad_alloc();
  }
}

TFileBytes::~TFileBytes() { std::free(data_); }

bool TFileBytes::Prepare(qsizetype need) {
  size_ = 0;
  if (capacity_ >= need && capacity_ / 2 <= need + kSlack)
    return true;
  Release();
  return Reserve(need + need / 64 + 4096); // room for a book that grew a little since
}

void TFileBytes::Release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool TFileBytes::Reserve(qsizetype capacity) {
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
void TFileBytes::AskForLargePages() {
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

} // namespace kel
