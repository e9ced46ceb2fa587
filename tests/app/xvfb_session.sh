# Sourced by the tests that run real programs on an X server: starts Xvfb
# (DISPLAY exported) and, when asked, the window manager openbox on it, the
# way a desktop session has one. The script defines fail().

xvfb_pid=
wm_pid=
corvex_pid=
work=

# Skips the test (status 77) unless every tool named is installed; makes the
# private folder $work; at exit ends the program ($corvex_pid), the window
# manager and Xvfb, and removes $work.
session_begin() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  trap session_end EXIT
}

session_end() {
  [[ -n $corvex_pid ]] && kill -9 "$corvex_pid" 2>/dev/null || true
  stop_session
  rm -rf "$work"
}

# Starts Xvfb on a free display; sets DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || fail "Xvfb did not start"
  export DISPLAY=:$(cat "$work/display")
}

# Starts openbox and waits until it manages the screen (it names itself on
# the root window).
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "openbox did not start"
}

stop_session() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
}
