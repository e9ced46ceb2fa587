#!/usr/bin/env bash
# corvex-cli from a user's side: create a vault, change it, reopen it and read
# back what was stored; wrong secrets and bad command lines are refused.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
check() {  # check NAME EXPECTED_STATUS ACTUAL_STATUS
    if [[ $2 != "$3" ]]; then echo "FAIL: $1 (exit $3, expected $2)"; failures=$((failures + 1)); fi
}
contains() {  # contains NAME TEXT HAYSTACK
    if [[ $3 != *"$2"* ]]; then echo "FAIL: $1: no \"$2\" in: $3"; failures=$((failures + 1)); fi
}
pw() { printf 'secret123\n%b' "${1:-}"; }

head -c 20000 /dev/urandom > photo.jpg
pw | "$cli" create v.kdx --password-stdin --new-unlock-file photo.jpg >/dev/null; check create 0 $?
pw | "$cli" create v.kdx --password-stdin >/dev/null 2>&1; check "create over an existing file" 1 $?
printf 'short\n' | "$cli" create w.kdx --password-stdin >/dev/null 2>&1; check "short password" 1 $?
"$cli" check v.kdx >/dev/null; check check 0 $?
echo "not a vault" > junk.kdx
"$cli" check junk.kdx >/dev/null; check "check junk" 5 $?

out=$("$cli" info v.kdx --json); check info 0 $?
contains "info groups" '"groups" : 6' "$out"
contains "info unlock" '"unlockFile" : true' "$out"

id=$(pw | "$cli" add-group v.kdx --parent 10 "Work 工作" --password-stdin); check add-group 0 $?
pw | "$cli" add-group v.kdx --parent 10 " work 工作 " --password-stdin 2>/dev/null; check "name taken" 1 $?
pw | "$cli" add-group v.kdx --parent 10 "  " --password-stdin 2>/dev/null; check "empty name" 1 $?
pw 'hunter22\n' | "$cli" add-entry v.kdx --group "$id" --title GitHub --user me --password \
    --address https://github.com --password-stdin >/dev/null; check add-entry 0 $?
pw | "$cli" edit-entry v.kdx 2 --note "two factor" --password-stdin; check edit-entry 0 $?
pw | "$cli" rename-group v.kdx "$id" "Projects" --password-stdin; check rename-group 0 $?

# Reopened, by password and by the unlock file.
out=$(pw | "$cli" groups v.kdx --password-stdin); check groups 0 $?
contains "groups show the new group" "$id  Projects" "$out"
out=$("$cli" entries v.kdx --unlock-file photo.jpg --show-passwords --group "$id"); check "entries by unlock file" 0 $?
contains "entry fields" $'GitHub\tme\thunter22\thttps://github.com\ttwo factor' "$out"
out=$(pw | "$cli" entries v.kdx --password-stdin); contains "password hidden" "********" "$out"

head -c 100 /dev/urandom > other.jpg
"$cli" entries v.kdx --unlock-file other.jpg >/dev/null 2>&1; check "wrong unlock file" 3 $?
printf 'wrongpass\n' | "$cli" entries v.kdx --password-stdin >/dev/null 2>&1; check "wrong password" 3 $?

pw | "$cli" rm-entry v.kdx 0 --password-stdin; check rm-entry 0 $?
pw | "$cli" rm-group v.kdx 10 --password-stdin; check rm-group 0 $?
out=$(pw | "$cli" entries v.kdx --password-stdin --json); check "entries json" 0 $?
[[ $out == *GitHub* || $out == *新浪微博* ]] && { echo "FAIL: deleted entries still listed"; failures=$((failures + 1)); }
contains "remaining entry" "网易邮箱" "$out"

"$cli" 2>/dev/null; check "no command" 2 $?
"$cli" frobnicate 2>/dev/null; check "unknown command" 2 $?
"$cli" entries v.kdx --group x 2>/dev/null; check "bad group" 2 $?
"$cli" add-group v.kdx NAME 2>/dev/null; check "missing --parent" 2 $?

if [[ $failures -eq 0 ]]; then echo "cli end to end: all passed"; exit 0; fi
exit 1
