#!/usr/bin/env bash
# The real Corvex under Xvfb with its vault in a synced folder: a sync tool
# renames a newer copy (one more entry) over the open vault; the window shows
# it, the person then saves an entry typed in the window, and the file on
# disk holds both. Usage: replaced_vault_xvfb.sh PATH/TO/Corvex PATH/TO/corvex-cli
set -euo pipefail
corvex=$1
cli=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb_pid=
corvex_pid=
cleanup() {
  [[ -n $corvex_pid ]] && kill -9 "$corvex_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [[ -f $work/log ]] && sed -n 1,40p "$work/log"; exit 1; }

cp "$corvex" "$work/Corvex"
printf '[config]\nserver=http://127.0.0.1:9\n' > "$work/Corvex.ini"
mkdir -m 700 "$work/run" "$work/home" "$work/synced"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home TMPDIR=$work
unset QT_QPA_PLATFORM
vault=$work/synced/MyCoffer.kdx
pw() { printf 'secret1\n'; }
pw | "$cli" create "$vault" --password-stdin >/dev/null

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

"$work/Corvex" "$vault" >"$work/log" 2>&1 &
corvex_pid=$!
main=
for _ in $(seq 400); do
  main=$(xdotool search --onlyvisible --name 'Corvex$' 2>/dev/null | tail -1) && [[ -n $main ]] && break
  kill -0 "$corvex_pid" 2>/dev/null || fail "Corvex ended at start"
  sleep 0.1
done
[[ -n $main ]] || fail "no Corvex window appeared"
sleep 1
xdotool type --window "$main" secret1
xdotool key --window "$main" Return
sleep 2
read -r wx wy < <(xdotool getwindowgeometry "$main" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.5; }
click 162 144  # the password library

# The sync tool: a newer copy beside the vault, renamed over it.
cp "$vault" "$work/synced/.MyCoffer.kdx.synctmp"
pw | "$cli" add-entry "$work/synced/.MyCoffer.kdx.synctmp" --title "from the laptop" \
  --password-stdin >/dev/null
mv "$work/synced/.MyCoffer.kdx.synctmp" "$vault"
sleep 3  # the window checks its file once a second

# A new entry typed and saved in the window.
click 586 546
xdotool type --delay 50 "typed here"
click 1086 698
sleep 1
kill -0 "$corvex_pid" || fail "Corvex ended"
kill -TERM "$corvex_pid"
for _ in $(seq 300); do kill -0 "$corvex_pid" 2>/dev/null || break; sleep 0.1; done
wait "$corvex_pid" 2>/dev/null || true
corvex_pid=

entries=$(pw | "$cli" entries "$vault" --password-stdin) || fail "the vault does not open: $entries"
[[ $entries == *"from the laptop"* ]] || fail "the synced entry is gone: $entries"
[[ $entries == *"typed here"* ]] || fail "the entry saved in the window is gone: $entries"
"$cli" check "$vault" >/dev/null || fail "check"
echo "synced copy and the window's entry both in the vault: ok"
