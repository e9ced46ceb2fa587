#!/usr/bin/env bash
# AT-SPI smoke test: shows a layout under Xvfb with a session bus and reads
# its accessible tree with the AT-SPI client library, as a screen reader
# does. Skips (77) where Xvfb, the bus or the Python bindings are missing.
#   atspi_smoke.sh SHOW_LAYOUT SKIN_DIR LAYOUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null &&
  "$py" -c "import pyatspi" 2>/dev/null || { echo "skipped: Xvfb, dbus or pyatspi missing"; exit 77; }

exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x1024x24 2>/dev/null)
read -r -t 10 display <&3 || { echo "Xvfb did not start"; exit 1; }
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
rc=0
dbus-run-session -- bash -c '
  "$1" "$2" "$3" & app=$!
  timeout 40 "$4" "$5" "$(basename "$1")"; rc=$?
  kill $app 2>/dev/null; wait $app 2>/dev/null
  exit $rc' _ "$1" "$2" "$3" "$py" "$here/atspi_smoke.py" || rc=$?
exit $rc
