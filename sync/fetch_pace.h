#pragma once
// How many items one multiget asks for and how many multigets are in flight at once, adapted to
// how long the server takes over an answer: fewer and smaller while answers come close to the
// idle limit, back up to the full pace while they come fast. A server that answers one request
// at a time and slowly then still gets every batch answered well within the limit, and a sync
// cut off loses less of what was asked for. Plain logic: the client feeds it the time the
// server spent on each answer (from when it could begin on it to the end of the answer).

#include <QtGlobal>

#include <cstddef>

namespace kel {

class TFetchPace {
public:
  static constexpr qsizetype kMostItems = 250;
  static constexpr qsizetype kFewestItems = 10;
  static constexpr size_t kMostInFlight = 4;

  // idleLimitMs: how long a request may go without progress before it fails.
  explicit TFetchPace(qint64 idleLimitMs) : limitMs_(idleLimitMs) {}

  qsizetype Items() const { return items_; }
  size_t InFlight() const { return inFlight_; }

  // A multiget of items hrefs answered after serviceMs of the server's time. Slower than half
  // the limit: half the items and half as many in flight; faster than an eighth: twice the items
  // and one more in flight. An answer to a batch asked for before the last change in the other
  // direction changes nothing, so that the answers already on their way are not counted twice.
  void Answered(qsizetype items, qint64 serviceMs);

private:
  qint64 limitMs_;
  qsizetype items_ = kMostItems;
  size_t inFlight_ = kMostInFlight;
};

} // namespace kel
