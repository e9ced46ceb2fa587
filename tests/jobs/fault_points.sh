#!/usr/bin/env bash
# Kills corvex-cli (and, in a second walk, fails the call with EIO) at every
# system call that changes the vault's folder during rm-file, rm-group, an
# add into a full file list, an add of several files whose records are saved
# together (with --delete-sources), passwd, compact (moving files into the
# gaps in place, and rewriting the vault) and two entry saves (one that
# appends, one that shifts the entries after it), and at every call that
# changes the destination folder of an export (its writes, the links that
# name its copies, the one syncfs of its file system), using the preloaded
# fault injector. An export, after each fault, leaves the vault as it was,
# every exported name holding the stored bytes or absent (never a cut
# file) and nothing else in the folder but hidden partial copies, and
# reports done only when every file is there: a failed call, the sync
# included, never ends in done. After each fault: `check` calls it a vault, the next open shows
# the state before the operation or after it (a removal complete, never
# half), no journal or set-aside copy is left once it has opened, stored
# files export byte for byte, a source given with --delete-sources is only
# gone when it is stored, and a compacted vault has either its old length
# or its compacted one. A failure reported by the program means the state
# before. Then a bounded loop of kills at random moments of rm-file.
#
# Every point runs on its own copy in its own folder, several at a time
# (CORVEX_FAULT_JOBS, default 4): the walk is mostly process start-ups and
# syncs, which overlap well.
set -uo pipefail
cli=$(realpath "$1")  # the walk changes folders
inject=$(realpath "$2")
parallel=${CORVEX_FAULT_JOBS:-4}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cd "$root"
mkdir -p src fix expect logs runs
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pw() { printf '%s\n' "$@"; }
# cli_pw PASSWORD ARGS...: a command that opens the vault.
cli_pw() { local p=$1; shift; pw "$p" | "$cli" "$@" --password-stdin; }

# state DIR PASSWORD: what an open of DIR/vault/v.kdx shows (groups,
# entries, the stored files of the library's top with size and time); the
# file list stays in DIR/files.txt. (Plain lists: JSON of a full file list
# costs more than the rest of a point.)
state() {
    local d=$1 p=$2 v=$1/vault/v.kdx
    # (Times of entries left out: a run's new entry is made at its own time.)
    { cli_pw "$p" groups "$v" &&
        cli_pw "$p" entries "$v" --show-passwords | sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}//g' &&
        cli_pw "$p" files "$v" >"$d/files.txt" && sort "$d/files.txt"; } 2>&1
}

# exports_match DIR PASSWORD: the sample files DIR/files.txt lists export
# as they were.
sample=(f1.bin f2.bin f3.bin f5.bin f8.bin extra.bin batch1.bin batch2.bin batch3.bin)
exports_match() {
    local d=$1 p=$2 n names=()
    for n in "${sample[@]}"; do
        grep -q "^$n	" "$d/files.txt" && names+=("$n")
    done
    [[ ${#names[@]} -eq 0 ]] && return 0
    rm -rf "$d/out" && mkdir "$d/out"
    cli_pw "$p" export "$d/vault/v.kdx" --to "$d/out" "${names[@]}" >/dev/null 2>&1 ||
        { echo "export failed"; return 1; }
    for n in "${names[@]}"; do
        local ref=$root/src/$n
        [[ $n == extra.bin || $n == batch* ]] && ref=$root/$n
        cmp -s "$ref" "$d/out/$n" || { echo "$n differs"; return 1; }
    done
}

# The operations walked. op NAME DIR runs NAME on DIR/vault/v.kdx with the
# fault injector's variables as the caller set them; its password input
# comes from expect/NAME.input.
op() {
    local name=$1 d=$2 v=$2/vault/v.kdx
    case $name in
        rm-file) "$cli" rm-file "$v" f5.bin --password-stdin ;;
        rm-file-top) "$cli" rm-file "$v" f8.bin f3.bin --password-stdin ;;
        rm-group) "$cli" rm-group "$v" 101 --password-stdin ;;
        passwd) "$cli" passwd "$v" --password-stdin ;;
        full-list-add) "$cli" add "$v" "$d/src/extra.bin" --delete-sources --password-stdin ;;
        add-batch) "$cli" add "$v" "$d"/src/batch{1,2,3}.bin --delete-sources --password-stdin ;;
        compact | compact-rewrite) "$cli" compact "$v" --password-stdin ;;
        add-entry) "$cli" add-entry "$v" --title "walked in" --user walker --password-stdin ;;
        edit-entry) "$cli" edit-entry "$v" 1 --title "an edited title, longer than before" \
            --password-stdin ;;
        export) "$cli" export "$v" --to "$d/dest" f1.bin f2.bin f3.bin --password-stdin ;;
        # The same where unnamed files cannot be made: hidden .part copies renamed.
        export-part) CORVEX_FAULT_NO_TMPFILE=1 "$cli" export "$v" --to "$d/dest" f1.bin f2.bin \
            f3.bin --password-stdin ;;
    esac <"$root/expect/$name.input" >/dev/null 2>&1
}

# prepare NAME DIR: a fresh copy of the operation's vault in DIR/vault.
prepare() {
    local name=$1 d=$2
    rm -rf "$d" && mkdir -p "$d/vault" "$d/src" "$d/dest"
    cp "$root/expect/$name.kdx" "$d/vault/v.kdx"
    [[ $name == full-list-add ]] && cp -p "$root/extra.bin" "$d/src/extra.bin"
    [[ $name == add-batch ]] && cp -p "$root"/batch{1,2,3}.bin "$d/src/"
    return 0
}

# fault_folder NAME DIR: the folder whose changes the walk of NAME faults:
# the export's destination, else the vault's folder.
fault_folder() { if [[ $1 == export* ]]; then echo "$2/dest"; else echo "$2/vault"; fi; }

# point NAME ACTION K POINTS: one fault and every check after it.
point() {
    local name=$1 action=$2 k=$3 points=$4
    local d=$root/runs/$name.$action.$k v=$root/runs/$name.$action.$k/vault/v.kdx
    local kind
    kind=$(awk -v k="$k" '$1 == k { print $2; exit }' "$root/expect/$name.calls")
    local at="$name, $action at call $k ($kind) of $points" oldpw=secret123 newpw="" rc pass now size
    [[ $name == passwd ]] && newpw=newpass456
    prepare "$name" "$d"
    CORVEX_FAULT_PATH=$(fault_folder "$name" "$d") CORVEX_FAULT_AT=$k CORVEX_FAULT_ACTION=$action \
        LD_PRELOAD=$inject op "$name" "$d"
    rc=$?
    [[ $action == kill && $rc != 137 ]] && fail "$at: not killed (exit $rc)"
    "$cli" check "$v" >/dev/null 2>&1 || fail "$at: check: $("$cli" check "$v" 2>&1)"
    pass=$oldpw
    if [[ -n $newpw ]] && pw "$newpw" | "$cli" entries "$v" --password-stdin >/dev/null 2>&1; then
        pass=$newpw
    fi
    now=$(state "$d" "$pass")
    local before after
    before=$(cat "$root/expect/$name.before")
    after=$(cat "$root/expect/$name.after")
    if [[ $name == export* ]]; then
        [[ $now == "$before" ]] || fail "$at: the vault's contents changed"
        local n
        for n in f1.bin f2.bin f3.bin; do
            if [[ -e $d/dest/$n ]]; then
                cmp -s "$root/src/$n" "$d/dest/$n" || fail "$at: $n exported with other bytes"
            elif [[ $action == eio && $rc == 0 ]]; then
                fail "$at: reported done, but $n is missing"
            fi
        done
        [[ $action == eio && $rc == 0 ]] && fail "$at: reported done, though the call failed"
        local left
        left=$(ls -A "$d/dest" | grep -vxE 'f[123]\.bin|\..*\.part')
        [[ -n $left ]] && fail "$at: left $left in the folder"
    elif [[ $name == passwd || $name == compact* ]]; then
        # A rewrite keeps what the vault holds.
        [[ $now == "$before" ]] || fail "$at: the vault's contents changed"
        [[ $name == passwd && $action == eio && $rc == 0 && $pass != "$newpw" ]] &&
            fail "$at: reported done, but the old password still opens it"
        # A failure reported after the swap (the folder's sync) may leave
        # the new file in force; it then says so.
    elif [[ $now == "$before" ]]; then
        [[ $action == eio && $rc == 0 ]] && fail "$at: reported done, but nothing changed"
    elif [[ $now == "$after" ]]; then
        # An add whose final sync fails says so and keeps the sources.
        [[ $action == eio && $rc != 0 && ! ($name == full-list-add && -e $d/src/extra.bin) &&
            ! ($name == add-batch && -e $d/src/batch1.bin) ]] &&
            fail "$at: reported failed, but it was done"
    elif [[ $name == add-batch && $(grep -v '^batch[123]\.bin' <<<"$now") == "$before" ]]; then
        # Batches are also cut by time: on a loaded machine the files may be
        # saved in more than one, and a fault between two leaves the first.
        [[ $action == eio && $rc == 0 ]] && fail "$at: reported done, but not every file is there"
    else
        fail "$at: neither the state before nor after"
        diff <(echo "$before") <(echo "$now") | head -5
    fi
    if [[ $name == compact* ]]; then
        # The space is given back whole or not at all.
        size=$(stat -c %s "$v")
        read -r old new <"$root/expect/$name.lengths"
        [[ $size == "$old" || $size == "$new" ]] ||
            fail "$at: $size bytes, neither the old length $old nor the compacted $new"
        [[ $action == eio && $rc == 0 && $size != "$new" ]] &&
            fail "$at: reported done, but nothing was given back"
    fi
    ls "$d/vault" | grep -qE '_journal|_willdel|_newtmp' && fail "$at: left $(ls "$d/vault")"
    exports_match "$d" "$pass" >/dev/null || fail "$at: $(exports_match "$d" "$pass")"
    if [[ $name == full-list-add && ! -e $d/src/extra.bin ]] && ! grep -q '^extra.bin	' "$d/files.txt"; then
        fail "$at: the source was deleted but is not stored"
    fi
    if [[ $name == add-batch ]]; then
        local n
        for n in batch1.bin batch2.bin batch3.bin; do
            [[ -e $d/src/$n ]] || grep -q "^$n	" "$d/files.txt" ||
                fail "$at: the source $n was deleted but is not stored"
        done
    fi
    rm -rf "$d"
    return $((failures > 0))
}

# spawn COMMAND...: runs COMMAND in the background, its output in logs/,
# once fewer than $parallel are running.
spawned=0
spawn() {
    while (($(jobs -rp | wc -l) >= parallel)); do wait -n; done
    spawned=$((spawned + 1))
    "$@" >"logs/$spawned" 2>&1 &
}

# walk NAME: counts the operation's calls on a fresh copy, then spawns a
# kill and an EIO at each.
declare -A points_of
walk() {
    local name=$1 d=$root/runs/$1.count
    prepare "$name" "$d"
    CORVEX_FAULT_PATH=$(fault_folder "$name" "$d") CORVEX_FAULT_REPORT=$d/report LD_PRELOAD=$inject op "$name" "$d"
    local points
    points=$(sed -n 's/^calls //p' "$d/report")
    grep -v '^calls ' "$d/report" >"$root/expect/$name.calls"
    rm -rf "$d"
    [[ ${points:-0} -gt 0 ]] || { fail "$name: no calls counted"; return; }
    points_of[$name]=$points
    local action k
    for action in kill eio; do
        for ((k = 1; k <= points; k++)); do spawn point "$name" "$action" "$k" "$points"; done
    done
}

# expect_of NAME BASE INPUT: the operation's vault, password input, and its
# states before and after a clean run.
expect_of() {
    local name=$1 d=$root/runs/$1.clean
    cp "$2" "expect/$name.kdx"
    printf '%s\n' "$3" >"expect/$name.input"
    prepare "$name" "$d"
    state "$d" secret123 >"expect/$name.before"
    op "$name" "$d" || fail "$name: a clean run failed"
    local pass=secret123
    [[ $name == passwd ]] && pass=newpass456
    state "$d" "$pass" >"expect/$name.after"
    [[ $name == compact* ]] && echo "$(stat -c %s "expect/$name.kdx") $(stat -c %s "$d/vault/v.kdx")" \
        >"expect/$name.lengths"
    rm -rf "$d"
}

# ---- fixtures: a dozen small files in three groups, a few entries ----
fv=fix/vault/v.kdx
mkdir -p fix/vault
pw secret123 secret123 | "$cli" create "$fv" >/dev/null || fail "create"
for i in $(seq 1 12); do head -c $((i * 97)) /dev/urandom >"src/f$i.bin"; done
cli_pw secret123 add-group "$fv" --parent 2 docs >/dev/null
cli_pw secret123 add-group "$fv" --parent 101 inner >/dev/null
cli_pw secret123 add "$fv" src/f{9,10}.bin --group 101 >/dev/null 2>&1 || fail "add to docs"
cli_pw secret123 add "$fv" src/f{11,12}.bin --group 102 >/dev/null 2>&1 || fail "add to inner"
# The root's files last, so f8 ends the content area.
cli_pw secret123 add "$fv" src/f{1..8}.bin >/dev/null 2>&1 || fail "add f1..f8"
for i in 1 2 3; do
    pw secret123 "entry-pass-$i" | "$cli" add-entry "$fv" --title "entry $i" --user "user$i" \
        --password --password-stdin >/dev/null || fail "add-entry $i"
done
cp "$fv" base.kdx
# compact-rewrite: f1's small gap holds no file of the tail, so the vault is
# rewritten.
cp base.kdx rewrite.kdx
cli_pw secret123 rm-file rewrite.kdx f1.bin >/dev/null || fail "rm-file for the rewrite"
# passwd and compact on a vault with a gap (f4..f7 removed): f8, at the
# tail, moves into it in place.
cli_pw secret123 rm-file "$fv" f{4..7}.bin >/dev/null || fail "rm-file for the gap"
cp "$fv" gap.kdx

# A file list that is full: records with 255-byte names up to the limit, one
# of them removed, so the next add takes its place and rewrites the list.
full=$root/full
mkdir "$full"
pad=$(printf 'x%.0s' $(seq 1 240))
(cd "$full" && seq -f "%05g$pad" 1 12799 | xargs touch)
rm -f "$fv" && pw secret123 secret123 | "$cli" create "$fv" >/dev/null
(cd "$full" && ls | xargs -s 1000000 bash -c 'printf "secret123\n" | "$0" add "$1" "${@:2}" --password-stdin >/dev/null 2>&1' \
    "$cli" "$root/$fv") || fail "filling the file list"
cli_pw secret123 rm-file "$fv" "00007$pad" >/dev/null || fail "rm-file in the full list"
cp "$fv" full.kdx
head -c 3000 /dev/urandom >extra.bin
for i in 1 2 3; do head -c $((i * 1500)) /dev/urandom >"batch$i.bin"; done


expect_of rm-file base.kdx "$(pw secret123)"
expect_of rm-file-top base.kdx "$(pw secret123)"
expect_of rm-group base.kdx "$(pw secret123)"
expect_of passwd gap.kdx "$(pw secret123 newpass456)"
expect_of compact gap.kdx "$(pw secret123)"
expect_of compact-rewrite rewrite.kdx "$(pw secret123)"
expect_of full-list-add full.kdx "$(pw secret123)"
expect_of add-batch base.kdx "$(pw secret123)"
expect_of add-entry base.kdx "$(pw secret123)"
expect_of edit-entry base.kdx "$(pw secret123)"
expect_of export base.kdx "$(pw secret123)"
expect_of export-part base.kdx "$(pw secret123)"
for name in compact compact-rewrite; do
    read -r old new <"expect/$name.lengths"
    [[ $new -lt $old ]] || fail "$name gave nothing back ($old -> $new bytes)"
done

points_of=()
ops=(rm-file rm-file-top rm-group passwd compact compact-rewrite full-list-add add-batch add-entry edit-entry export export-part)
for name in "${ops[@]}"; do walk "$name"; done
# Each compaction took its own way: only the rewrite renames.
grep -q rename expect/compact.calls && fail "compact: rewrote the vault instead of moving files in place"
grep -q rename expect/compact-rewrite.calls || fail "compact-rewrite: did not rewrite the vault"
# Each export took its own way: unnamed copies linked, or hidden ones renamed.
grep -q rename expect/export.calls && fail "export: renamed instead of linking unnamed copies"
grep -q rename expect/export-part.calls || fail "export-part: did not rename hidden copies"

# Kills at random moments of rm-file in the full list, bounded.
random_kill() {
    local round=$1 d=$root/runs/random.$1 name
    mkdir -p "$d/vault" && cp "$root/full.kdx" "$d/vault/v.kdx"
    name=$(printf '%05d' $((round * 600)))$pad
    pw secret123 | "$cli" rm-file "$d/vault/v.kdx" "$name" --password-stdin >/dev/null 2>&1 &
    local pid=$!
    sleep "0.0$((RANDOM % 60 + 10))"
    kill -9 "$pid" 2>/dev/null && echo "landed"
    wait "$pid" 2>/dev/null
    "$cli" check "$d/vault/v.kdx" >/dev/null 2>&1 ||
        fail "random kill $round: check: $("$cli" check "$d/vault/v.kdx" 2>&1)"
    local n
    n=$(cli_pw secret123 files "$d/vault/v.kdx" | wc -l)
    [[ $n == 12798 || $n == 12797 ]] || fail "random kill $round: $n files"
    rm -rf "$d"
}
for round in $(seq 1 20); do spawn random_kill "$round"; done
wait

failures=$((failures + $(cat logs/* | grep -c '^FAIL')))
grep -h -A5 '^FAIL' logs/* | head -60
for name in "${ops[@]}"; do
    n=${points_of[$name]:-0}
    echo "$name: $n points, $n kills, $n errors"
done
echo "random kills of rm-file: $(cat logs/* | grep -c '^landed') of 20 landed before it ended"
if [[ $failures -eq 0 ]]; then echo "fault points: all passed"; exit 0; fi
exit 1
