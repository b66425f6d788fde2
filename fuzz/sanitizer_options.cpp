// AddressSanitizer settings built into every fuzz target (ASAN_OPTIONS still overrides them).
// Freed memory stays poisoned for the last 16 MB of frees rather than 256 MB: one input
// allocates far less than that, so a use after free within an input is still caught, and the
// allocator reuses warm pages instead of faulting in fresh ones, which took a third of the time
// per input.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }
