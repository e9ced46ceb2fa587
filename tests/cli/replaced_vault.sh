#!/usr/bin/env bash
# A sync tool renames a newer copy over the vault between corvex-cli's read
# and its write (while it waits for the password): the change goes into the
# new copy, next to what the copy brought, and the command says so.
set -u
cli=$1
dir=$(mktemp -d)
trap 'exec 3>&-; rm -rf "$dir"' EXIT
cd "$dir"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pw() { printf 'secret123\n'; }

pw | "$cli" create v.kdx --password-stdin >/dev/null || fail create

# Waits until a corvex-cli holds the vault's lock (it has read the vault).
# Looked up in /proc/locks: probing with a lock of our own would, at the
# wrong moment, make the command find the vault in use.
wait_for_lock() {
    local ino
    ino=$(stat -c %i v.kdx)
    for _ in $(seq 200); do
        grep -q ":$ino " /proc/locks && return 0
        sleep 0.05
    done
    fail "corvex-cli never opened the vault"
}

# run_replaced COMMAND...: runs the command with its password held back,
# replaces the vault by a copy with an entry "synced N", then lets it go on.
n=0
run_replaced() {
    n=$((n + 1))
    rm -f fifo && mkfifo fifo
    "$@" --password-stdin <fifo >out 2>err &
    local pid=$!
    exec 3>fifo
    wait_for_lock
    cp v.kdx copy.kdx
    pw | "$cli" add-entry copy.kdx --title "synced $n" --password-stdin >/dev/null || fail "copy $n"
    mv copy.kdx v.kdx
    # In a subshell: should the command have ended already, the broken pipe
    # ends only that, and its exit status below says why.
    (pw >&3) 2>/dev/null || true
    exec 3>&-
    wait $pid
    rc=$?
}

run_replaced "$cli" add-entry v.kdx --title "typed here"
[[ $rc == 0 ]] || fail "add-entry exit $rc: $(cat err)"
grep -q "replaced on disk" err || fail "add-entry did not say the vault was replaced: $(cat err)"
entries=$(pw | "$cli" entries v.kdx --password-stdin)
[[ $entries == *"synced 1"* ]] || fail "the synced entry is gone: $entries"
[[ $entries == *"typed here"* ]] || fail "the typed entry is gone: $entries"

id=$(pw | "$cli" entries v.kdx --password-stdin | awk -F'\t' '$3 == "typed here" { print $1 }')
run_replaced "$cli" edit-entry v.kdx "$id" --note "edited"
[[ $rc == 0 ]] || fail "edit-entry exit $rc: $(cat err)"
entries=$(pw | "$cli" entries v.kdx --password-stdin)
[[ $entries == *"synced 2"* && $entries == *"edited"* ]] || fail "edit lost: $entries"

run_replaced "$cli" add-group v.kdx --parent 1 "new group"
[[ $rc == 0 ]] || fail "add-group exit $rc: $(cat err)"
groups=$(pw | "$cli" groups v.kdx --password-stdin)
[[ $groups == *"$(cat out)  new group"* ]] || fail "add-group printed $(cat out): $groups"

"$cli" check v.kdx >/dev/null || fail "check"
[[ $failures == 0 ]] && echo "all passed"
exit $((failures > 0))
