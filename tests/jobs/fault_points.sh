#!/usr/bin/env bash
# Kills corvex-cli (and, in a second walk, fails the call with EIO) at every
# system call that changes the vault's folder during rm-file, rm-group, an
# add into a full file list and passwd, using the preloaded fault injector.
# After each fault: `check` calls it a vault, the next open shows the state
# before the operation or after it (a removal complete, never half), no
# journal or set-aside copy is left once it has opened, stored files export
# byte for byte, and a source given with --delete-sources is only gone when
# it is stored. A failure reported by the program means the state before.
# Then a bounded loop of kills at random moments of rm-file.
set -uo pipefail
cli=$1
inject=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cd "$root"
vd=$root/vault  # the only folder whose calls are counted
v=$vd/v.kdx
mkdir -p "$vd" src out
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pw() { printf '%s\n' "$@"; }
# cli_pw PASSWORD ARGS...: a command that opens the vault.
cli_pw() { local p=$1; shift; pw "$p" | "$cli" "$@" --password-stdin; }

# state PASSWORD: what an open shows (groups, entries, stored files).
state() {
    local p=$1
    { cli_pw "$p" groups "$v" && cli_pw "$p" entries "$v" --show-passwords &&
        cli_pw "$p" files "$v" --json | tr -d ' \n' | sed 's/},{/}\n{/g' | sort; } 2>&1
}

# exports_match PASSWORD: the sample files that are stored export as they were.
sample=(f1.bin f2.bin f3.bin f50.bin f101.bin f120.bin extra.bin)
exports_match() {
    local p=$1 n names=() listed
    rm -rf out && mkdir out
    listed=$(cli_pw "$p" files "$v" --json)
    for n in "${sample[@]}"; do
        [[ $listed == *"\"name\" : \"$n\""* ]] && names+=("$n")
    done
    [[ ${#names[@]} -eq 0 ]] && return 0
    cli_pw "$p" export "$v" --to out "${names[@]}" >/dev/null 2>&1 || { echo "export failed"; return 1; }
    for n in "${names[@]}"; do
        local ref=src/$n
        [[ -f $ref ]] || ref=$n  # a source the add deleted: its copy
        cmp -s "$ref" "out/$n" || { echo "$n differs"; return 1; }
    done
}

# walk NAME BASE BEFORE AFTER OLDPW NEWPW COMMAND...: runs COMMAND on a
# fresh copy of BASE once per counted call, with a kill and then an EIO there.
# BEFORE / AFTER are the states of the vault before and after the command;
# the command's password input is OLDPW (and NEWPW for passwd).
walk() {
    local name=$1 base=$2 before=$3 after=$4 oldpw=$5 newpw=$6
    shift 6
    local input
    input=$(if [[ -n $newpw ]]; then pw "$oldpw" "$newpw"; else pw "$oldpw"; fi)
    prepare() {
        rm -f "$vd"/* && cp "$base" "$v"
        [[ $name == full-list-add ]] && cp -p extra.bin src/extra.bin
    }
    prepare
    rm -f report
    CORVEX_FAULT_PATH=$vd CORVEX_FAULT_REPORT=$root/report LD_PRELOAD=$inject \
        "$@" <<<"$input" >/dev/null 2>&1
    local points
    points=$(sed -n 's/^calls //p' report)
    [[ $points -gt 0 ]] || { fail "$name: no calls counted"; return; }
    local action k rc pass now
    for action in kill eio; do
        for ((k = 1; k <= points; k++)); do
            prepare
            CORVEX_FAULT_PATH=$vd CORVEX_FAULT_AT=$k CORVEX_FAULT_ACTION=$action \
                LD_PRELOAD=$inject "$@" <<<"$input" >/dev/null 2>&1
            rc=$?
            local at="$name, $action at call $k of $points"
            [[ $action == kill && $rc != 137 ]] && fail "$at: not killed (exit $rc)"
            "$cli" check "$v" >/dev/null 2>&1 || fail "$at: check: $("$cli" check "$v" 2>&1)"
            pass=$oldpw
            if [[ -n $newpw ]] && pw "$newpw" | "$cli" entries "$v" --password-stdin >/dev/null 2>&1; then
                pass=$newpw
            fi
            now=$(state "$pass")
            if [[ -n $newpw ]]; then
                # A password change keeps what the vault holds.
                [[ $now == "$before" ]] || fail "$at: the vault's contents changed"
                [[ $action == eio && $rc == 0 && $pass != "$newpw" ]] &&
                    fail "$at: reported done, but the old password still opens it"
                # A failure reported after the swap (the folder's sync) may
                # leave the new password in force; it then says so.
            elif [[ $now == "$before" ]]; then
                [[ $action == eio && $rc == 0 ]] && fail "$at: reported done, but nothing changed"
            elif [[ $now == "$after" ]]; then
                # An add whose final sync fails says so and keeps the source.
                [[ $action == eio && $rc != 0 && ! ($name == full-list-add && -e src/extra.bin) ]] &&
                    fail "$at: reported failed, but it was done"
            else
                fail "$at: neither the state before nor after"
                diff <(echo "$before") <(echo "$now") | head -5
            fi
            ls "$vd" | grep -qE '_journal|_willdel|_newtmp' && fail "$at: left $(ls "$vd")"
            exports_match "$pass" >/dev/null || fail "$at: $(exports_match "$pass")"
            if [[ $name == full-list-add && ! -e src/extra.bin ]] &&
                ! cli_pw "$oldpw" files "$v" | grep -q '^extra.bin'; then
                fail "$at: the source was deleted but is not stored"
            fi
        done
    done
    echo "$name: $points calls, each killed and failed"
    points_total+=("$name $points")
}

# ---- fixtures ----
pw secret123 secret123 | "$cli" create "$v" >/dev/null || fail "create"
for i in $(seq 1 120); do head -c $((i * 97)) /dev/urandom > "src/f$i.bin"; done
cli_pw secret123 add-group "$v" --parent 2 docs >/dev/null
cli_pw secret123 add-group "$v" --parent 101 inner >/dev/null
cli_pw secret123 add "$v" src/f{1..100}.bin >/dev/null || fail "add f1..f100"
cli_pw secret123 add "$v" src/f{101..110}.bin --group 101 >/dev/null || fail "add to docs"
cli_pw secret123 add "$v" src/f{111..120}.bin --group 102 >/dev/null || fail "add to inner"
for i in $(seq 1 40); do
    pw secret123 "entry-pass-$i" | "$cli" add-entry "$v" --title "entry $i" --user "user$i" \
        --password --password-stdin >/dev/null || fail "add-entry $i"
done
cp "$v" base.kdx

before=$(state secret123)
after_of() { # after_of COMMAND...: the state after a clean run on a copy of base.kdx
    rm -f "$vd"/* && cp base.kdx "$v" && "$@" >/dev/null 2>&1 && state secret123
}
points_total=()

after=$(after_of cli_pw secret123 rm-file "$v" f50.bin)
walk rm-file base.kdx "$before" "$after" secret123 "" "$cli" rm-file "$v" f50.bin --password-stdin
after=$(after_of cli_pw secret123 rm-file "$v" f100.bin f3.bin)
walk rm-file-top base.kdx "$before" "$after" secret123 "" \
    "$cli" rm-file "$v" f100.bin f3.bin --password-stdin
after=$(after_of cli_pw secret123 rm-group "$v" 101)
walk rm-group base.kdx "$before" "$after" secret123 "" "$cli" rm-group "$v" 101 --password-stdin

# passwd on a vault of a few files (its copy makes one write per block).
rm -f "$vd"/* && cp base.kdx "$v"
cli_pw secret123 rm-file "$v" f{4..100}.bin >/dev/null || fail "rm-file for the passwd vault"
cp "$v" small.kdx
before=$(state secret123)
walk passwd small.kdx "$before" "$before" secret123 newpass456 "$cli" passwd "$v" --password-stdin

# A file list that is full: records with 255-byte names up to the limit, one
# of them removed, so the next add takes its place and rewrites the list.
full=$root/full
mkdir "$full"
pad=$(printf 'x%.0s' $(seq 1 240))
(cd "$full" && seq -f "%05g$pad" 1 12799 | xargs touch)
rm -f "$vd"/* && pw secret123 secret123 | "$cli" create "$v" >/dev/null
(cd "$full" && ls | xargs bash -c 'printf "secret123\n" | "$0" add "$1" "${@:2}" --password-stdin >/dev/null' \
    "$cli" "$v") || fail "filling the file list"
cli_pw secret123 rm-file "$v" "00007$pad" >/dev/null || fail "rm-file in the full list"
cp "$v" full.kdx
head -c 3000 /dev/urandom > extra.bin
rm -f "$vd"/* && cp full.kdx "$v"
before=$(state secret123)
cp -p extra.bin src/extra.bin
cp full.kdx base.kdx
after=$(after_of cli_pw secret123 add "$v" src/extra.bin --delete-sources)
walk full-list-add base.kdx "$before" "$after" secret123 "" \
    "$cli" add "$v" src/extra.bin --delete-sources --password-stdin

# Kills at random moments of rm-file, bounded.
rm -f "$vd"/* && cp base.kdx "$v"
killed=0
for round in $(seq 1 20); do
    rm -f "$vd"/* && cp base.kdx "$v"
    name=$(printf '%05d' $((round * 600)))$pad
    pw secret123 | "$cli" rm-file "$v" "$name" --password-stdin >/dev/null 2>&1 &
    pid=$!
    sleep "0.0$((RANDOM % 60 + 10))"
    kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
    wait "$pid" 2>/dev/null
    "$cli" check "$v" >/dev/null 2>&1 || fail "random kill $round: check: $("$cli" check "$v" 2>&1)"
    n=$(cli_pw secret123 files "$v" --json | grep -c '"name"')
    [[ $n == 12798 || $n == 12797 ]] || fail "random kill $round: $n files"
done
echo "random kills of rm-file: $killed of 20 landed before it ended"

echo "points: ${points_total[*]}"
if [[ $failures -eq 0 ]]; then echo "fault points: all passed"; exit 0; fi
exit 1
