#pragma once
// The tests' side of the preloaded fault library (fault_shim.c): setting and clearing a fault,
// reading its counters, and running the test program with the library preloaded.

#include <QByteArray>
#include <QString>

#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Defined by the fault library when it is preloaded; null otherwise.
extern "C" {
unsigned long kel_fault_hits(void) __attribute__((weak));
unsigned long kel_fault_syncs(void) __attribute__((weak));
}

namespace kel::test {

inline bool FaultShimLoaded() { return kel_fault_hits != nullptr && kel_fault_syncs != nullptr; }
inline unsigned long FaultHits() { return FaultShimLoaded() ? kel_fault_hits() : 0; }
inline unsigned long FaultSyncs() { return FaultShimLoaded() ? kel_fault_syncs() : 0; }

// The fault (a name fault_shim.c knows) on the paths that match pattern, until ClearFault.
inline void SetFault(const char *fault, const QString &pattern) {
  qputenv("KEL_FAULT_PATH", pattern.toLocal8Bit());
  qputenv("KEL_FAULT", fault);
}
// Only the sync counter watches the paths that match pattern.
inline void WatchSyncs(const QString &pattern) {
  qunsetenv("KEL_FAULT");
  qputenv("KEL_FAULT_PATH", pattern.toLocal8Bit());
}
inline void ClearFault() {
  qunsetenv("KEL_FAULT");
  qunsetenv("KEL_FAULT_PATH");
}

namespace detail {
// The AddressSanitizer runtime, when the program loads it as a shared library (GCC does).
inline int FindSanitizerRuntime(dl_phdr_info *info, size_t, void *data) {
  const char *name = info->dlpi_name;
  if (name && (std::strstr(name, "/libasan.so") || std::strstr(name, "libclang_rt.asan"))) {
    *static_cast<std::string *>(data) = name;
    return 1;
  }
  return 0;
}
} // namespace detail

// Runs this program again with the fault library (at shimPath) preloaded unless it already is.
// A shared sanitizer runtime must stay first in LD_PRELOAD, so it is put in front.
inline void RunWithFaultShim(char **argv, const char *shimPath) {
  if (FaultShimLoaded())
    return;
  if (std::getenv("KEL_FAULT_REEXEC")) {
    std::fprintf(stderr, "The fault library %s did not load.\n", shimPath);
    std::exit(2);
  }
  std::string runtime;
  dl_iterate_phdr(detail::FindSanitizerRuntime, &runtime);
  std::string preload = runtime.empty() ? std::string() : runtime + ":";
  preload += shimPath;
  if (const char *old = std::getenv("LD_PRELOAD"); old && *old)
    preload += std::string(":") + old;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  setenv("KEL_FAULT_REEXEC", "1", 1);
  execv("/proc/self/exe", argv);
  std::perror("execv");
  std::exit(2);
}

} // namespace kel::test
