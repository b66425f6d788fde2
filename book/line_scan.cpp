/*
 * Runs the line walks on the fastest instruction set the processor has. The same kernel source is
 * included up to three times, each time in its own namespace and under other target options, and a
 * table holds the function pointers of each build. The public functions forward through Kernels(),
 * which picks the table entry by the detected processor or by the number UseBuild stored.
 * EqualFolded alone goes straight to the base build.
 */
#include "book/line_scan.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KEL_SCAN_SSE2 1
#endif
// Further builds of the walks for x86-64 processors with AVX2 (most since 2013) and with
// AVX-512BW, chosen at run time; GCC and Clang only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KEL_SCAN_DISPATCH 1
#endif

namespace kel::scan {

namespace base {
#include "book/line_scan_kernels.inc"
} // namespace base

#ifdef KEL_SCAN_DISPATCH
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif
// Defined around this one inclusion, so the kernel source can tell which build it is being
// compiled for.
#define KEL_SCAN_AVX2 1
namespace avx2 {
#include "book/line_scan_kernels.inc"
} // namespace avx2
#undef KEL_SCAN_AVX2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,popcnt"))),                   \
                             apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,popcnt")
#endif
#define KEL_SCAN_AVX512 1
namespace avx512 {
#include "book/line_scan_kernels.inc"
} // namespace avx512
#undef KEL_SCAN_AVX512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

// The builds of the walks: 0 for every processor, 1 AVX2, 2 AVX-512BW.
int BuildsHere() {
#ifdef KEL_SCAN_DISPATCH
  // Detected once, on the first call. The result is a count, so the highest build number is one
  // less: 3 means builds 0, 1 and 2 can run.
  static const int builds = [] {
    __builtin_cpu_init();
    // The AVX2 build is compiled with popcnt as well, so a processor lacking either would meet an
    // illegal instruction in it.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("popcnt"))
      return 1;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 3 : 2;
  }();
  return builds;
#else
  return 1;
#endif
}

// -1 means no build was asked for. Relaxed order is enough, as no other data is published through
// this number.
std::atomic<int> chosenBuild{-1};

int Build() {
  // Loaded once, so the value tested is the value returned even if UseBuild runs in between.
  const int chosen = chosenBuild.load(std::memory_order_relaxed);
  return chosen >= 0 ? chosen : BuildsHere() - 1;
}

} // namespace

int Builds() { return BuildsHere(); }

void UseBuild(int build) {
  // A number this processor cannot run becomes -1: with two builds, UseBuild(2) leads back to
  // build 1. So Build() stays inside the table.
  chosenBuild.store(build >= 0 && build < BuildsHere() ? build : -1, std::memory_order_relaxed);
}

namespace {

// The walks of one build.
struct TKernels {
  TLineEnd (*nextLine)(const char *, const char *);
  TStop (*skipLines)(const char *, const char *, qsizetype);
  TStop (*findLine)(const char *, const char *, const char *, qsizetype);
  TStop (*findLineStarting)(const char *, const char *, char);
  const char *(*writtenFormEnd)(const char *, const char *);
  const char *(*findPair)(const char *, const char *, const TPairProbe &);
};

// The initializers are positional and must keep the order of the fields in TKernels.
#define KEL_SCAN_KERNELS(build)                                                                    \
  TKernels {                                                                                       \
    &build::NextLine, &build::SkipLines, &build::FindLine, &build::FindLineStarting,               \
        &build::WrittenFormEnd, &build::FindPair                                                   \
  }

const TKernels &Kernels() {
  // The position in the table is the build number, so the order must match BuildsHere().
  static const TKernels builds[] = {
      KEL_SCAN_KERNELS(base),
#ifdef KEL_SCAN_DISPATCH
      KEL_SCAN_KERNELS(avx2),
      KEL_SCAN_KERNELS(avx512),
#endif
  };
  return builds[Build()];
}

} // namespace

bool EqualFolded(QByteArrayView a, QByteArrayView b) {
  // The kernel takes a single length for both texts, so the sizes must agree before it is called.
  return a.size() == b.size() && base::EqualFolded(a.data(), b.data(), a.size());
}

TLineEnd NextLine(const char *p, const char *end) { return Kernels().nextLine(p, end); }

TStop SkipLines(const char *p, const char *end, qsizetype n) {
  return Kernels().skipLines(p, end, n);
}

qsizetype CountLines(const char *p, const char *end) {
  // No text holds that many lines, so the walk runs to the end and its count covers them all.
  return SkipLines(p, end, PTRDIFF_MAX).Lines;
}

TStop FindLine(const char *p, const char *end, QByteArrayView text) {
  return Kernels().findLine(p, end, text.data(), text.size());
}

TStop FindLineStarting(const char *p, const char *end, char c) {
  return Kernels().findLineStarting(p, end, c);
}

const char *WrittenFormEnd(const char *p, const char *end) {
  return Kernels().writtenFormEnd(p, end);
}

const char *FindPair(const char *p, const char *end, const TPairProbe &probe) {
  return Kernels().findPair(p, end, probe);
}

} // namespace kel::scan
