#pragma once
// The program's version, given once in the top CMakeLists.txt (project(... VERSION ...)) and
// passed to every target that links kel_core.

namespace kel {

inline constexpr const char *kAppVersion = KEL_VERSION;
// The application title: the caption of every window and message box.
inline constexpr const char *kAppTitle = "Kelvadore " KEL_VERSION;

} // namespace kel
