#!/usr/bin/env bash
# The real Corvex on Xvfb with a window manager (openbox), driven only by
# keyboard and mouse through xdotool, every outcome read back with corvex-cli:
#   keys:  Enter in the unlock field opens the vault and the window stays up
#          (not minimised by the same Enter reaching the next page);
#   mouse: a right-click on a file that is not the selected one, then the
#          menu by keyboard ("删除文件"), deletes the right-clicked file only.
#          Only with CORVEX_WALK_MOUSE=1: with openbox the file stays stored
#          (the popup menu does not take the keys there yet).
# Usage: desktop_walk.sh PATH/TO/Corvex PATH/TO/corvex-cli [openbox]
set -euo pipefail
corvex=$1
cli=$2
wm=${3:-}
tools=(Xvfb xdotool xwininfo)
[[ -n $wm ]] && tools+=("$wm" xprop)
source "$(dirname "$0")/xvfb_session.sh"
session_begin "${tools[@]}"
fail() { echo "FAIL: $*"; [[ -f $work/log ]] && sed -n 1,40p "$work/log"; exit 1; }

cp "$corvex" "$work/Corvex"
printf '[config]\nserver=http://127.0.0.1:9\nlanguage=zh_CN\n' > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home" "$work/home/Documents" "$work/files"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work
unset QT_QPA_PLATFORM

# A vault with two files in the group 文档 (20), made with corvex-cli (which,
# like Corvex, opens a vault only while no other program holds it).
vault=$work/home/Documents/walk.kdx
printf 'secret1\nsecret1\n' | "$cli" create "$vault" --password-stdin >/dev/null
echo first > "$work/files/first.txt"
echo second > "$work/files/second.txt"
echo secret1 | "$cli" add "$vault" --password-stdin --group 20 \
  "$work/files/first.txt" "$work/files/second.txt" >/dev/null 2>&1
stored() { echo secret1 | "$cli" files "$vault" --password-stdin --group 20 2>/dev/null; }
stored | grep -q second.txt || fail "corvex-cli did not store the files"

start_xvfb
[[ $wm == openbox ]] && start_openbox

# Waits (generously: the machine may be loaded) until `cmd` succeeds.
wait_for() {
  local what=$1; shift
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what"
}
viewable() { xwininfo -id "$main" | grep -q 'IsViewable'; }

"$work/Corvex" "$vault" >"$work/log" 2>&1 &
corvex_pid=$!
wait_for "no Corvex window appeared" xdotool search --onlyvisible --name '^Corvex$'
main=$(xdotool search --onlyvisible --name '^Corvex$' | head -1)
sleep 1  # the unlock field takes the focus once the window is shown

# Keys: the password and Enter.
xdotool type --window "$main" secret1
xdotool key --window "$main" Return
sleep 1.5
viewable || fail "Enter on the unlock page minimised the window"
echo "Enter unlocks and the window stays up: ok"

if [[ ${CORVEX_WALK_MOUSE:-0} != 1 ]]; then
  kill -TERM "$corvex_pid"
  for _ in $(seq 300); do kill -0 "$corvex_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$corvex_pid" 2>/dev/null && fail "SIGTERM did not end the program"
  corvex_pid=
  echo "done (mouse walk not run)"
  exit 0
fi

# Mouse: the file library, the group 文档, the first file selected, then a
# right-click on the second; its menu by keyboard: Down to "删除文件", Enter,
# and Enter again for the question.
read -r wx wy < <(xdotool getwindowgeometry "$main" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click "${3:-1}"; sleep 0.5; }
click 70 144
click 90 190
click 500 250
click 500 282 3
sleep 0.5
xdotool key Down Down Down Return
sleep 1
xdotool key Return
sleep 1
viewable || fail "the window went away"

# Corvex holds the vault while it runs: ended first, then read back.
kill -TERM "$corvex_pid"
for _ in $(seq 300); do kill -0 "$corvex_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$corvex_pid" 2>/dev/null && fail "SIGTERM did not end the program"
corvex_pid=
names=$(stored)
grep -q second.txt <<<"$names" && fail "the right-clicked file is still stored: $names"
grep -q first.txt <<<"$names" || fail "the selected (not right-clicked) file went: $names"
echo "the right-clicked file, and only it, is deleted: ok"
echo "done"
