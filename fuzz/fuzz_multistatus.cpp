// Arbitrary bytes as a server's multistatus answer. Checked: nothing crashes; an answer that
// reads has only responses with a trimmed, non-empty href and a status 0 or 100..999, and only
// values of properties outside DAV: that hold a text or element names; written back as a server
// would write it, it reads the same again.

#include "fuzz_support.h"
#include "sync/multistatus.h"

#include <cstddef>
#include <cstdint>

using namespace kel;
using namespace kel::fuzz;

namespace {

bool Same(const TDavResponse &a, const TDavResponse &b) {
  return a.Href == b.Href && a.Status == b.Status && a.ETag == b.ETag &&
         a.IsCollection == b.IsCollection && a.Types == b.Types && a.DisplayName == b.DisplayName &&
         a.CurrentUserPrincipal == b.CurrentUserPrincipal && a.SyncToken == b.SyncToken &&
         a.Values == b.Values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  SetDefaultFlags(argc, argv, 4096);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  SetStep(0, "read");
  QString why;
  const std::optional<TMultistatus> read = ReadMultistatus(bytes, &why);
  if (!read) {
    FUZZ_CHECK(!why.isEmpty());
    return 0;
  }
  for (const TDavResponse &response : read->Responses) {
    FUZZ_CHECK(!response.Href.isEmpty());
    FUZZ_CHECK(response.Href == response.Href.trimmed());
    FUZZ_CHECK(response.ETag == response.ETag.trimmed());
    FUZZ_CHECK(response.Status == 0 || (response.Status >= 100 && response.Status <= 999));
    for (const TDavValue &value : response.Values)
      FUZZ_CHECK((!value.Text.isEmpty() || !value.Names.isEmpty()) &&
                 value.Name.first != kDavNamespace);
  }

  SetStep(1, "written back");
  const std::optional<TMultistatus> again = ReadMultistatus(WriteMultistatus(*read), &why);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->SyncToken == read->SyncToken);
  FUZZ_CHECK(again->Responses.size() == read->Responses.size());
  for (size_t i = 0; i < read->Responses.size(); ++i)
    FUZZ_CHECK(Same(again->Responses[i], read->Responses[i]));
  return 0;
}
