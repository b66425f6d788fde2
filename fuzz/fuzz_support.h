#pragma once
// What every fuzz target shares: a failed check names itself and the step it was on, then
// aborts, so that libFuzzer keeps the input as a crash artifact; and the targets' default flags.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kel::fuzz {

// Where a target is, for the failure report; the targets set it as they go.
struct TStep {
  int Index = -1;        // the step's number in the input, -1 outside the steps
  const char *What = ""; // its name
};

inline TStep &CurrentStep() {
  static TStep step;
  return step;
}

inline void SetStep(int index, const char *what) { CurrentStep() = {index, what}; }

[[noreturn]] inline void FailCheck(const char *condition, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  at step %d (%s)\n", file, line, condition,
               CurrentStep().Index, CurrentStep().What);
  std::abort();
}

// From LLVMFuzzerInitialize, which may change the flags: the targets' defaults for the flags the
// command line does not set.
// - -max_len: each target knows how long an input must be to say all it can; longer inputs
//   only slow the fuzzer down.
// - -entropic_feature_frequency_threshold=32 (libFuzzer's default is 255): a feature seen more
//   often than that no longer counts as rare. With the default, libFuzzer's bookkeeping of rare
//   features took up to 60 % of a run; this doubles fuzz_book_ops's executions per second.
inline void SetDefaultFlags(int *argc, char ***argv, int maxLen) {
  static std::vector<std::string> flags;
  static std::vector<char *> args;
  const auto given = [&](const char *name) {
    for (int i = 1; i < *argc; ++i) {
      if (std::strncmp((*argv)[i], name, std::strlen(name)) == 0)
        return true;
    }
    return false;
  };
  flags.clear();
  if (!given("-max_len="))
    flags.push_back("-max_len=" + std::to_string(maxLen));
  if (!given("-entropic_feature_frequency_threshold="))
    flags.push_back("-entropic_feature_frequency_threshold=32");
  args.assign(*argv, *argv + *argc);
  for (std::string &flag : flags)
    args.insert(args.begin() + 1, flag.data());
  *argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  *argv = args.data();
}

} // namespace kel::fuzz

#define FUZZ_CHECK(condition)                                                                      \
  ((condition) ? void() : ::kel::fuzz::FailCheck(#condition, __FILE__, __LINE__))
