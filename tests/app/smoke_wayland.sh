#!/usr/bin/env bash
# Starts the real Corvex on Wayland (weston's headless back end, pixman, no
# GPU): the program comes up on the Wayland platform, its window is on the
# screen (a screenshot with weston-screenshooter shows more than the empty
# desktop), and SIGTERM ends it with status 0.
# Usage: smoke_wayland.sh PATH/TO/Corvex
set -euo pipefail
corvex=$1
for tool in weston weston-screenshooter convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }
work=$(mktemp -d)
weston_pid=
corvex_pid=
cleanup() {
  [[ -n $corvex_pid ]] && kill -9 "$corvex_pid" 2>/dev/null || true
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in weston.log log; do [[ -f $work/$f ]] && { echo "== $f"; sed -n 1,30p "$work/$f"; }; done; exit 1; }

cp "$corvex" "$work/Corvex"
printf '[config]\nserver=http://127.0.0.1:9\n' > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work
unset DISPLAY

# --debug lets weston-screenshooter take its picture.
weston --backend=headless-backend.so --use-pixman --width=1400 --height=900 \
  --socket=corvex-smoke --idle-time=0 --debug >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do [[ -S $XDG_RUNTIME_DIR/corvex-smoke ]] && break; sleep 0.1; done
[[ -S $XDG_RUNTIME_DIR/corvex-smoke ]] || fail "weston did not start"
export WAYLAND_DISPLAY=corvex-smoke

shot() {  # takes a screenshot into $work/$1
  rm -f "$work"/wayland-screenshot*.png
  (cd "$work" && timeout 20 weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$work"/wayland-screenshot*.png "$work/$1"
}
colours() { convert "$work/$1" -format %k info:; }
shot empty.png || fail "weston-screenshooter took no picture"

QT_QPA_PLATFORM=wayland "$work/Corvex" >"$work/log" 2>&1 &
corvex_pid=$!
# The window is up when the screen shows more colours than the empty desktop.
before=$(colours empty.png)
up=
for _ in $(seq 60); do
  kill -0 "$corvex_pid" 2>/dev/null || fail "Corvex ended at start"
  if shot now.png && (( $(colours now.png) > before + 20 )); then up=1; break; fi
  sleep 0.5
done
[[ -n $up ]] || fail "no Corvex window on the screen"
grep -qi "could not\|failed to" "$work/log" && fail "Corvex complained at start"
echo "window on the Wayland screen: ok"

kill -TERM "$corvex_pid"
for _ in $(seq 300); do kill -0 "$corvex_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$corvex_pid" 2>/dev/null && fail "SIGTERM did not end the program"
status=0
wait "$corvex_pid" || status=$?
corvex_pid=
[[ $status == 0 ]] || fail "the program ended with status $status after SIGTERM"
echo "SIGTERM ends it with status 0: ok"
