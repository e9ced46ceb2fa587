#!/usr/bin/env bash
# `corvex-cli clip` on a real X display (run under xvfb-run): the field is on
# the clipboard, marked as a password manager's secret, and gone after the
# timeout; something copied meanwhile is kept; Ctrl-C or SIGTERM clears at
# once; the timeout's default is [config] clipclear of Corvex.ini.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export LANG=C
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$dir/run
mkdir -m 700 "$dir/run"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pw() { printf 'secret123\n'; }
paste_() { xclip -selection clipboard -o 2>/dev/null; }
# waits until the clipboard holds $1 (at most 30 s: a loaded machine starts Qt slowly)
wait_for() { for _ in $(seq 300); do [[ $(paste_) == "$1" ]] && return 0; sleep 0.1; done; return 1; }

pw | "$cli" create v.kdx --password-stdin >/dev/null || exit 1

# The password of entry 1, cleared after 4 s; the status is 0.
pw | "$cli" clip v.kdx 1 --timeout 4 --password-stdin 2>err &
pid=$!
wait_for mail2024 || fail "password not on the clipboard"
xclip -selection clipboard -t TARGETS -o | grep -qx x-kde-passwordManagerHint ||
    fail "not marked as a secret"
wait $pid; rc=$?
[[ $rc == 0 ]] || fail "clip exit $rc: $(cat err)"
[[ -z $(paste_) ]] || fail "not cleared after the timeout: $(paste_)"
grep -q "Clipboard cleared" err || fail "no word of the clearing: $(cat err)"

# The user name by title; something else copied meanwhile is kept.
pw | "$cli" clip v.kdx --title 新浪微博 --field user --timeout 30 --password-stdin 2>err &
pid=$!
wait_for weibo_sample || fail "user name not on the clipboard: $(cat err)"
echo mine | xclip -selection clipboard -i
wait $pid; rc=$?
[[ $rc == 0 ]] || fail "clip exit $rc after a copy elsewhere: $(cat err)"
[[ $(paste_) == mine ]] || fail "the later copy was cleared: $(paste_)"

# SIGTERM clears at once.
pw | "$cli" clip v.kdx 0 --timeout 0 --password-stdin 2>err &
pid=$!
wait_for 123456 || fail "password of entry 0 not on the clipboard"
kill -TERM $pid
wait $pid; rc=$?
[[ $rc == 0 ]] || fail "clip exit $rc after SIGTERM"
[[ -z $(paste_) ]] || fail "not cleared on SIGTERM: $(paste_)"

# The default timeout: [config] clipclear beside a portable program.
# (A portable program is corvex-cli with its clipboard helper.)
mkdir bin && cp "$cli" "$(dirname "$cli")/corvex-clipboard" bin/ && printf '[config]\nclipclear=1\n' > bin/Corvex.ini
start=$(date +%s)
pw | bin/corvex-cli clip v.kdx 1 --password-stdin 2>err
[[ $(( $(date +%s) - start )) -le 20 ]] || fail "clipclear=1 not used"
grep -q "cleared in 1 seconds" err || fail "clipclear not reported: $(cat err)"

# Refusals: an empty field, no display, no helper beside the program, a bad field, the vault is left unlocked meanwhile.
printf 'secret123\n' | "$cli" add-entry v.kdx --title empty --password-stdin >/dev/null
pw | "$cli" clip v.kdx 2 --field address --password-stdin 2>err; rc=$?
[[ $rc == 1 ]] && grep -q "entry 2 has no address" err || fail "empty field: exit $rc $(cat err)"
pw | env -u DISPLAY -u WAYLAND_DISPLAY "$cli" clip v.kdx 1 --password-stdin 2>err; rc=$?
[[ $rc == 1 ]] && grep -q "no desktop session" err || fail "no display: exit $rc $(cat err)"
mkdir lone && cp "$cli" lone/
pw | lone/corvex-cli clip v.kdx 1 --password-stdin 2>err; rc=$?
[[ $rc == 1 ]] && grep -q "cannot run the clipboard helper" err || fail "no helper: exit $rc $(cat err)"
pw | "$cli" clip v.kdx 1 --field note --password-stdin 2>err; rc=$?
[[ $rc == 2 ]] || fail "bad field: exit $rc"
pw | "$cli" clip v.kdx 1 --timeout 5 --password-stdin 2>/dev/null &
pid=$!
wait_for mail2024
pw | "$cli" show v.kdx 1 --password-stdin >/dev/null || fail "the vault stays locked while clip waits"
kill -TERM $pid; wait $pid

if [[ $failures -eq 0 ]]; then echo "cli clip: all passed"; exit 0; fi
exit 1
