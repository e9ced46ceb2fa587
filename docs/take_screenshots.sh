#!/usr/bin/env bash
# Takes the README's pictures from the real program under Xvfb: the create
# page, the unlock page, the change-password dialog and the progress window
# of a password change. Usage: docs/take_screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs
work=$(mktemp -d)
xvfb_pid=
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/app/Corvex" "$work/Corvex"
printf '[config]\nserver=http://127.0.0.1:9\n' > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home" "$work/home/Documents"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work
unset QT_QPA_PLATFORM
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

window() {  # waits for a window whose name matches $1; prints its id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [[ -n $id ]] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window $1" >&2; exit 1
}
shot() {  # window id, file
  sleep 0.6
  import -window "$1" "$out/$2"
}
start() {
  "$work/Corvex" "$@" >/dev/null 2>&1 &
  pid=$!
  main=$(window '^Corvex$')
}
stop() { kill "$pid"; wait "$pid" || true; pid=; }

start
shot "$main" screenshot-create.png
stop

# A vault with one large (sparse) file, so a password change runs a while.
printf 'secret1\nsecret1\n' | "$build/cli/corvex-cli" create "$work/home/Documents/MyCoffer.kdx" --password-stdin >/dev/null 2>&1 ||
  printf 'secret1\nsecret1\n' | "$build/cli/corvex-cli" create "$work/home/Documents/MyCoffer.kdx" >/dev/null
truncate -s 2G "$work/home/Documents/holiday-video.mp4"
echo secret1 | "$build/cli/corvex-cli" add "$work/home/Documents/MyCoffer.kdx" --password-stdin \
  "$work/home/Documents/holiday-video.mp4" >/dev/null

start "$work/home/Documents/MyCoffer.kdx"
shot "$main" screenshot-unlock.png
xdotool type --window "$main" secret1
xdotool key --window "$main" Return
sleep 1
# "修改密码" in the header (window placed at the work area's centre).
read -r wx wy < <(xdotool getwindowgeometry "$main" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
xdotool mousemove $((wx + 327)) $((wy + 83)) click 1
dialog=$(window '^Corvex$')
sleep 0.5
read -r dx dy < <(xdotool getwindowgeometry "$dialog" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
xdotool type secret2
# The repeat field, then "确定".
xdotool mousemove $((dx + 235)) $((dy + 173)) click 1
xdotool type secret2
shot "$dialog" screenshot-change-password.png
xdotool mousemove $((dx + 368)) $((dy + 289)) click 1
# The vault is large: the question whether to go on is answered with OK.
sleep 1
xdotool key Return
# The progress window sits at the centre of the screen (500x320).
sleep 1
import -window root -crop 500x320+450+290 +repage "$out/screenshot-progress.png"
stop
