#!/usr/bin/env bash
# Reads the running program through the accessibility bus as a screen reader does: the program
# on a virtual screen (Xvfb) inside a D-Bus session of its own, where the accessibility bus and
# its registry start on demand, and atspi_walk.py (Debian's pyatspi, run by the system's own
# Python) walks and drives it.
#   atspi_test.sh PROGRAM RESOURCES FIXTURES
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../../scripts/deps.sh"
kel_need_packages python3-pyatspi at-spi2-core dbus-x11 xvfb xauth
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1024x768x24" \
  dbus-run-session -- /usr/bin/python3 "$here/atspi_walk.py" "$@"
