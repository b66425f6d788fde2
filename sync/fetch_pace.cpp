/*
 * Adapts batch size and parallelism to answer time: with a 60000 ms limit, over 30000 slows down,
 * under 7500 speeds up.
 */
#include "sync/fetch_pace.h"

#include <algorithm>

namespace kel {

void TFetchPace::Answered(qsizetype items, qint64 serviceMs) {
  if (2 * serviceMs > limitMs_ && items <= items_) {
    items_ = std::max(kFewestItems, items_ / 2);
    inFlight_ = std::max<size_t>(1, inFlight_ / 2);
  } else if (8 * serviceMs < limitMs_ && items >= items_) {
    items_ = std::min(kMostItems, items_ * 2);
    inFlight_ = std::min(kMostInFlight, inFlight_ + 1);
  }
}

} // namespace kel
