# Sourced by the scripts: installs what the build needs when it is missing, and configures the
# Clang build.
kel_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Please run as root, or install: ${missing[*]}" >&2; return 1; }
    sudo="sudo"
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || return 1
}

# libical-dev reads and writes the calendar's objects for the sync of notes (pkg-config finds it).
KEL_BUILD_PACKAGES=(g++ cmake make pkg-config qt6-base-dev qt6-base-dev-tools qtkeychain-qt6-dev libical-dev libgl-dev fonts-dejavu-core fonts-liberation2)
# What scripts/test needs besides the build: the formatter, and man with groff for the man
# page's warnings, python3 whose csv module reads the CSV exports back, python3-vobject which
# reads the vCard exports back, the Radicale CardDAV server the sync client's tests run against
# (its htpasswd file in plain text needs nothing more), Xandikos, the second CalDAV server the
# calendar discovery is tested against, and openssl, which makes a self-signed certificate for
# the certificate trust test; the dunst notification daemon, on a display of Xvfb (xvfb-run,
# xauth) and a bus of dbus-run-session (dbus-daemon), which the reminders' notifications go to;
# and what reads the running program as a screen reader does: the accessibility bus and its
# Python client (with dbus-x11).
KEL_TEST_PACKAGES=(clang-format man-db groff-base python3 python3-vobject radicale xandikos openssl
  dunst xvfb xauth dbus-daemon python3-pyatspi at-spi2-core dbus-x11)
# What the benchmarks need besides the build and Radicale: vdirsyncer, the CardDAV and CalDAV
# sync the sync benchmark is compared with.
KEL_BENCH_PACKAGES=(vdirsyncer)
# What building and checking the Debian package needs: dpkg-shlibdeps (dpkg-dev) and file for
# the computed dependencies, the freedesktop validators for the install test.
KEL_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils appstream)

# The Clang build: the compiler and its sanitizer and libFuzzer runtimes.
KEL_CLANG_PACKAGES=(clang libclang-rt-14-dev)

# kel_configure_clang DIR: the Clang build in DIR with the tests and the fuzz targets, every
# target with AddressSanitizer and UndefinedBehaviorSanitizer. Debug keeps Qt's assertions on;
# -O2 because the fuzz targets run several times faster than at -O0.
kel_configure_clang() {
  local source
  source="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  CC=clang CXX=clang++ cmake -S "$source" -B "$1" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O2" -DKELVADORE_FUZZ=ON -DKELVADORE_TESTS=ON >/dev/null
}
