#!/usr/bin/env bash
# corvex-cli's file commands end to end: files, add, export, rm-file, passwd.
set -euo pipefail
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
# expect STATUS COMMAND...: runs the command and checks its exit status.
expect() {
    local want=$1; shift
    set +e; "$@" > out.txt 2> err.txt; local got=$?; set -e
    [ "$got" = "$want" ] || { cat out.txt err.txt >&2; fail "exit $got, wanted $want: $*"; }
}
# Feeds secrets to the CLI's standard input. A command that refuses early may
# exit before reading them; the closed pipe is then no failure of the feeder.
pw() { trap '' PIPE; printf '%s\n' "$@" 2>/dev/null || true; }

pw old-pass-1 old-pass-1 | "$cli" create v.kdx > /dev/null
head -c 100000 /dev/urandom > a.txt
: > empty.bin
mkdir folder

pw old-pass-1 | expect 0 "$cli" add v.kdx a.txt a.txt empty.bin --password-stdin
grep -qx "stored a.txt(1)" out.txt || fail "second a.txt is not a.txt(1)"
pw old-pass-1 | expect 1 "$cli" add v.kdx a.txt folder --password-stdin
grep -q "folder is a folder" err.txt || fail "folder not named"
pw old-pass-1 | expect 1 "$cli" add v.kdx missing.txt --password-stdin
pw old-pass-1 | expect 1 "$cli" add v.kdx a.txt --group 10 --password-stdin
pw old-pass-1 | expect 0 "$cli" files v.kdx --json --password-stdin
[ "$(grep -c '"name"' out.txt)" = 3 ] || fail "files lists $(grep -c '"name"' out.txt), wanted 3"

mkdir out
pw old-pass-1 | expect 0 "$cli" export v.kdx --to out 'a.txt(1)' empty.bin --password-stdin
cmp -s a.txt 'out/a.txt(1)' || fail "export differs"
[ -f out/empty.bin ] && [ ! -s out/empty.bin ] || fail "empty file not exported empty"
pw old-pass-1 | expect 1 "$cli" export v.kdx --to out nope --password-stdin
pw old-pass-1 | expect 2 "$cli" export v.kdx a.txt --password-stdin

pw old-pass-1 | expect 0 "$cli" rm-file v.kdx a.txt --password-stdin
pw old-pass-1 | expect 1 "$cli" rm-file v.kdx a.txt --password-stdin

head -c 5000 /dev/urandom > photo.jpg
pw old-pass-1 new-pass-2 | expect 0 "$cli" passwd v.kdx --new-unlock-file photo.jpg --password-stdin
pw old-pass-1 | expect 3 "$cli" files v.kdx --password-stdin  # the old password: wrong
pw new-pass-2 | expect 0 "$cli" files v.kdx --password-stdin
expect 0 "$cli" export v.kdx --to out 'a.txt(1)' --unlock-file photo.jpg
cmp -s a.txt 'out/a.txt(1)' || fail "export after passwd differs"
[ ! -e v.kdx_newtmp ] && [ ! -e v.kdx_willdel ] || fail "password change left files behind"
pw new-pass-2 short | expect 1 "$cli" passwd v.kdx --password-stdin

# compact: the space of a removed file is shown, then given back.
head -c 300000 /dev/urandom > b.bin
pw new-pass-2 | expect 0 "$cli" add v.kdx b.bin a.txt --password-stdin
pw new-pass-2 | expect 0 "$cli" rm-file v.kdx b.bin --password-stdin
expect 0 "$cli" info v.kdx --json
grep -q '"reclaimableBytes" : 300000' out.txt || fail "info does not show 300000 reclaimable bytes"
size_before=$(stat -c %s v.kdx)
expect 0 "$cli" compact v.kdx --unlock-file photo.jpg
grep -q "gave back" out.txt || fail "compact does not say what it gave back"
[ $((size_before - $(stat -c %s v.kdx))) = 300000 ] || fail "compact did not give back 300000 bytes"
expect 0 "$cli" info v.kdx --json
grep -q '"reclaimableBytes" : 0' out.txt || fail "reclaimable space left after compact"
rm -rf out && mkdir out
pw new-pass-2 | expect 0 "$cli" export v.kdx --to out 'a.txt(1)' a.txt --password-stdin
cmp -s a.txt 'out/a.txt(1)' && cmp -s a.txt out/a.txt || fail "export after compact differs"
pw new-pass-2 | expect 0 "$cli" compact v.kdx --password-stdin
grep -q "no space to give back" out.txt || fail "a second compact did something"
pw wrong-pass | expect 3 "$cli" compact v.kdx --password-stdin
# A copy cut inside the content area: check says so, nothing is added into
# the gap, nothing is exported from it, and the entries still work.
cp v.kdx cut.kdx
truncate -s $((5120000 + 50000)) cut.kdx
size_before=$(stat -c %s cut.kdx)
expect 5 "$cli" check cut.kdx
grep -q "a.txt(1)" out.txt || fail "check does not name the cut file: $(cat out.txt)"
pw new-pass-2 | expect 5 "$cli" add cut.kdx photo.jpg --password-stdin
pw new-pass-2 | expect 1 "$cli" export cut.kdx --to cutout 'a.txt(1)' --password-stdin
[ ! -e 'cutout/a.txt(1)' ] || fail "export wrote bytes that are not the file's"
[ "$(stat -c %s cut.kdx)" = "$size_before" ] || fail "the cut vault was written"
pw new-pass-2 | expect 0 "$cli" add-entry cut.kdx --title still --password-stdin
echo "cli file commands: ok"
