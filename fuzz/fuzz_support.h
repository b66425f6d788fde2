#pragma once
// What every fuzz target shares: a failed check names itself and the step it was on, then
// aborts, so that libFuzzer keeps the input as a crash artifact; and each target's longest
// input as its default.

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

// From LLVMFuzzerInitialize, which may change the flags: -max_len=maxLen unless the command
// line sets a length. Each target knows how long an input must be to say all it can; longer
// inputs only slow the fuzzer down.
inline void SetDefaultMaxLen(int *argc, char ***argv, int maxLen) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)
      return;
  }
  static std::string flag;
  static std::vector<char *> args;
  flag = "-max_len=" + std::to_string(maxLen);
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}

} // namespace kel::fuzz

#define FUZZ_CHECK(condition)                                                                      \
  ((condition) ? void() : ::kel::fuzz::FailCheck(#condition, __FILE__, __LINE__))
