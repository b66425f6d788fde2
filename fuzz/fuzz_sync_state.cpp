// Arbitrary bytes as a sync state file. Checked: the parse never crashes; a damaged file gives a
// one-line reason; a file read gives a state with one pair per href, whose bytes read back to
// the same state.

#include "fuzz_support.h"
#include "sync/sync_state.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace kel;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::SetDefaultFlags(argc, argv, 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  TSyncState state;
  state.SyncToken = "before";
  QString why;
  const TStateRead read = ParseSyncState(bytes, state, &why);
  if (read == TStateRead::srDamaged) {
    FUZZ_CHECK(!why.isEmpty() && !why.contains(u'\n'));
    FUZZ_CHECK(state.SyncToken == "before" && state.Pairs.empty());
    return 0;
  }
  FUZZ_CHECK(read == TStateRead::srRead);
  QSet<QString> hrefs;
  for (const TSyncPair &pair : state.Pairs) {
    FUZZ_CHECK(!pair.Href.isEmpty());
    hrefs.insert(pair.Href);
  }
  FUZZ_CHECK(hrefs.size() == static_cast<qsizetype>(state.Pairs.size()));
  TSyncState back;
  FUZZ_CHECK(ParseSyncState(SyncStateBytes(state), back) == TStateRead::srRead);
  FUZZ_CHECK(back == state);
  return 0;
}
