#!/usr/bin/env bash
# Runs a test program on a session bus and an X display of its own (dbus-run-session with a bus
# that starts no service on demand, xvfb-run), so that only a notification daemon the test
# starts itself serves it.
set -eu
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export KEL_PRIVATE_BUS=1
exec xvfb-run -a -s "-screen 0 1024x768x24" \
  dbus-run-session --config-file="$here/private_bus.conf" -- "$@"
