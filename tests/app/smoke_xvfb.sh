#!/usr/bin/env bash
# Starts the real Corvex program under Xvfb: the window appears, a second
# start exits 0 at once and leaves the first running and the settings
# untouched, a start after a killed instance is not stopped by what it left,
# and SIGTERM ends the program cleanly.
# Usage: smoke_xvfb.sh PATH/TO/Corvex [openbox]   (openbox: with a window manager)
set -euo pipefail
corvex=$1
wm=${2:-}
tools=(Xvfb xdotool)
[[ -n $wm ]] && tools+=("$wm" xprop)
source "$(dirname "$0")/xvfb_session.sh"
session_begin "${tools[@]}"
fail() { echo "FAIL: $*"; kill -0 "$xvfb_pid" 2>/dev/null && echo "(Xvfb still running)" || echo "(Xvfb has ended)"; [[ -f $work/log ]] && sed -n 1,40p "$work/log"; exit 1; }

# The program beside its own settings; the service address is a closed
# loopback port, so no report leaves the machine.
cp "$corvex" "$work/Corvex"
printf '[config]\nserver=http://127.0.0.1:9\n' > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work
unset QT_QPA_PLATFORM

start_xvfb
[[ $wm == openbox ]] && start_openbox

# Starts Corvex and waits until its window exists. The X server now and then
# refuses a new connection under load; a start that ends for that reason
# (before any window) is tried again, up to three times.
start() {
  for _ in 1 2 3; do
    "$work/Corvex" >"$work/log" 2>&1 &
    corvex_pid=$!
    for _ in $(seq 400); do
      xdotool search --name '^Corvex$' >/dev/null 2>&1 && return 0
      kill -0 "$corvex_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$corvex_pid" 2>/dev/null && fail "no Corvex window appeared"
    grep -q "could not connect to display" "$work/log" || fail "Corvex ended at start"
  done
  fail "the X server refused every start"
}

start
echo "window appears: ok"

before=$(md5sum < "$work/Corvex.ini")
t0=$(date +%s%N)
timeout 10 "$work/Corvex" "$work/other.kdx" || fail "second start exited with $?"
t1=$(date +%s%N)
(( (t1 - t0) / 1000000 < 8000 )) || fail "second start took $(( (t1 - t0) / 1000000 )) ms"
kill -0 "$corvex_pid" || fail "the first instance ended"
[[ $(md5sum < "$work/Corvex.ini") == "$before" ]] || fail "the second start changed the settings"
echo "second start exits 0 in $(( (t1 - t0) / 1000000 )) ms, first stays: ok"

kill -9 "$corvex_pid"
wait "$corvex_pid" 2>/dev/null || true
for _ in $(seq 50); do xdotool search --name '^Corvex$' >/dev/null 2>&1 || break; sleep 0.1; done
start
echo "start after a killed instance: ok"

kill -TERM "$corvex_pid"
status=0
for _ in $(seq 300); do kill -0 "$corvex_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$corvex_pid" 2>/dev/null && fail "SIGTERM did not end the program"
wait "$corvex_pid" || status=$?
corvex_pid=
[[ $status == 0 ]] || fail "the program ended with status $status after SIGTERM"
echo "SIGTERM ends it with status 0: ok"
