#!/usr/bin/env bash
# AT-SPI smoke test: starts a program under Xvfb with a session bus, in a
# folder of its own (HOME, runtime folder, "Corvex.ini" whose service address
# is a closed loopback port), and reads its accessible tree with the AT-SPI
# client library as a screen reader does. Skips (77) where Xvfb, the bus or
# the Python bindings are missing. The program speaks Chinese unless
# CORVEX_LANGUAGE names another [config] language (empty: the desktop's).
#   atspi_smoke.sh "ROLE=NAME;ROLE=NAME…" PROGRAM [ARGS…]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null &&
  "$py" -c "import pyatspi" 2>/dev/null || { echo "skipped: Xvfb, dbus or pyatspi missing"; exit 77; }
want=$1
shift
work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
program="$work/$(basename "$1")"
cp "$1" "$program"
shift
printf '[config]\nserver=http://127.0.0.1:9\nlanguage=%s\n' "${CORVEX_LANGUAGE-zh_CN}" > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1400x900x24 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

IFS=';' read -r -a expected <<< "$want"
rc=0
dbus-run-session -- bash -c '
  program=$1 py=$2 script=$3; shift 3
  args=(); while [[ $1 != -- ]]; do args+=("$1"); shift; done; shift
  "$program" "${args[@]}" >"$(dirname "$program")/log" 2>&1 & app=$!
  timeout 40 "$py" "$script" "$(basename "$program")" "$@"; rc=$?
  kill $app 2>/dev/null; wait $app 2>/dev/null
  exit $rc' _ "$program" "$py" "$here/atspi_smoke.py" "$@" -- "${expected[@]}" || rc=$?
exit $rc
