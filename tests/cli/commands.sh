#!/usr/bin/env bash
# corvex-cli's scripting commands as a table: each row is a call, its exit
# status, a pattern its stdout must match and one its stderr must match
# (bash globs; "" matches only an empty stream, * anything). Rows that change
# the vault are followed by rows that read it back from the disk.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export LANG=C LC_ALL= LANGUAGE= cli
failures=0
pw() { printf 'secret123\n%b' "${1:-}"; }
export -f pw

# row NAME EXIT STDOUT STDERR SHELL-COMMAND ($cli is the program)
row() {
    local name=$1 want_rc=$2 want_out=$3 want_err=$4 cmd=$5 out err rc
    out=$(bash -c "$cmd" 2>"$dir/stderr" </dev/null)
    rc=$?
    err=$(cat "$dir/stderr")
    [[ $rc == "$want_rc" ]] || { echo "FAIL: $name: exit $rc, expected $want_rc (stderr: $err)"; failures=$((failures + 1)); }
    # shellcheck disable=SC2053
    [[ $out == $want_out ]] || { echo "FAIL: $name: stdout: $out"; failures=$((failures + 1)); }
    # shellcheck disable=SC2053
    [[ $err == $want_err ]] || { echo "FAIL: $name: stderr: $err"; failures=$((failures + 1)); }
}

pw | "$cli" create v.kdx --password-stdin >/dev/null || exit 1
echo data > report.txt
pw | "$cli" add v.kdx --password-stdin --group 20 report.txt >/dev/null 2>&1 || exit 1
pw | "$cli" add v.kdx --password-stdin --group 21 report.txt >/dev/null 2>&1 || exit 1
echo "not a vault" > junk.kdx

# Help and version: stdout, exit 0; wrong calls: stderr, exit 2.
row "--version" 0 "corvex-cli [0-9]*" "" '$cli --version'
row "-V" 0 "corvex-cli [0-9]*" "" '$cli -V'
row "help" 0 "usage: corvex-cli COMMAND*batch VAULT*" "" '$cli help'
row "help show" 0 "usage: corvex-cli show VAULT*Shows one entry*" "" '$cli help show'
row "show --help" 0 "usage: corvex-cli show VAULT*" "" '$cli show --help'
row "help of nothing" 2 "" "*unknown command nope*" '$cli help nope'
row "unknown option" 2 "" "*unknown option --frob*usage: corvex-cli show*" '$cli show v.kdx 0 --frob'
row "usage error as JSON" 2 "" '{"error":{"exit":2,"kind":"usage","messages":[*unknown option --frob*' \
    '$cli search v.kdx x --json --frob'

# show: by index or by title, password hidden unless asked.
row "show by index" 0 $'Index:    0\nGroup:    1 (Password library)\nTitle:    新浪微博\nUser:     weibo_sample\nPassword: ********\n*' "" \
    'pw | $cli show v.kdx 0 --password-stdin'
row "show by title, password shown" 0 "*Password: mail2024*" "" \
    'pw | $cli show v.kdx --title 网易邮箱 --show-password --password-stdin'
row "show --json hides the password" 0 '*"title" : "新浪微博"*' "" \
    'pw | $cli show v.kdx 0 --json --password-stdin | grep -v password'
row "show: no such index" 1 "" "*no entry 7 (the vault has 2)*" 'pw | $cli show v.kdx 7 --password-stdin'
row "show: no such title" 1 "" '*no entry titled "nope"*' 'pw | $cli show v.kdx --title nope --password-stdin'
row "show: index and title" 2 "" "*by INDEX or by --title*" 'pw | $cli show v.kdx 0 --title x --password-stdin'
row "show: wrong password" 3 "" "*wrong password*" 'printf "wrong-one\n" | $cli show v.kdx 0 --password-stdin'
row "show: wrong password, JSON" 3 "" '{"error":{"exit":3,"kind":"wrong-secret","messages":?"wrong password"?}}' \
    'printf "wrong-one\n" | $cli show v.kdx 0 --json --password-stdin'
row "show: not a vault" 5 "" "*" 'pw | $cli show junk.kdx 0 --password-stdin'
row "check: not a vault" 5 "*" "" '$cli check junk.kdx'
row "check --json" 5 '*"path" : "junk.kdx",*"vault" : false*' '{"error":{"exit":5,"kind":"damaged","messages":?"*"?}}' \
    '$cli check junk.kdx --json'
row "check --json of a vault" 0 '*"vault" : true*' "" '$cli check v.kdx --json'

# Several entries with one title: listed and refused.
pw 'x\n' | "$cli" add-entry v.kdx --group 10 --title Mail --password --password-stdin >/dev/null
pw 'y\n' | "$cli" add-entry v.kdx --group 11 --title Mail --password --password-stdin >/dev/null
row "show: two titled Mail" 1 "" $'*2 entries are titled "Mail"*\ncorvex-cli:   entry 2 in group 10\ncorvex-cli:   entry 3 in group 11' \
    'pw | $cli show v.kdx --title Mail --password-stdin'
row "show: Mail of group 11" 0 "*Password: y*" "" \
    'pw | $cli show v.kdx --title Mail --group 11 --show-password --password-stdin'

# search: every word, any field but the password, any case.
row "search one word" 0 $'1\tgroup 1\t网易邮箱\tsample@163.com\t********\thttps://mail.163.com\t*' "" \
    'pw | $cli search v.kdx 163 --password-stdin'
row "search two words" 0 "0	group 1	新浪微博*" "" 'pw | $cli search v.kdx WEIBO sample --password-stdin'
row "search: words in different entries" 1 "" "*no entry matches*" \
    'pw | $cli search v.kdx weibo 163 --password-stdin'
row "search never reads passwords" 1 "" "*no entry matches*" 'pw | $cli search v.kdx mail2024 --password-stdin'
row "search --json" 0 '*"index" : 2*"index" : 3*' "" 'pw | $cli search v.kdx mail --json --password-stdin | grep -v "163"'

# mv-entry, then read back.
row "mv-entry" 0 "" "" 'pw | $cli mv-entry v.kdx 2 --group 12 --password-stdin'
row "mv-entry: read back" 0 "*Group:    12 (APP程序)*" "" 'pw | $cli show v.kdx 2 --password-stdin'
row "mv-entry to a file group" 1 "" "*group 20 is not a group of the password library*" \
    'pw | $cli mv-entry v.kdx 2 --group 20 --password-stdin'
row "mv-entry without --group" 2 "" "*--group ID is required*" 'pw | $cli mv-entry v.kdx 2 --password-stdin'

# mv-file, rename-file, then read back.
row "mv-file onto a taken name" 1 "" "*already stored there*" \
    'pw | $cli mv-file v.kdx report.txt --group 20 --to-group 21 --password-stdin'
row "rename-file" 0 "" "" 'pw | $cli rename-file v.kdx report.txt 年报.txt --group 20 --password-stdin'
row "mv-file" 0 "" "" 'pw | $cli mv-file v.kdx 年报.txt --group 20 --to-group 22 --password-stdin'
row "mv-file: read back" 0 "年报.txt	*" "" 'pw | $cli files v.kdx --group 22 --password-stdin'
row "mv-file: gone from 20" 0 "" "" 'pw | $cli files v.kdx --group 20 --password-stdin'
row "rename-file to a path" 1 "" '*"a/b" cannot be a file name*' \
    'pw | $cli rename-file v.kdx report.txt a/b --group 21 --password-stdin'
row "mv-file: missing name" 1 "" '*no stored file "nope" in group 2*' \
    'pw | $cli mv-file v.kdx nope --to-group 20 --password-stdin'

# batch: all lines in one save, or none.
cp v.kdx before.kdx
row "batch" 0 $'{"index":4,"line":1,"op":"add-entry"}\n{"id":101,"line":2,"op":"add-group"}\n{"index":4,"line":4,"op":"mv-entry"}\n{"index":0,"line":5,"op":"edit-entry"}\n{"line":6,"op":"rm-entry"}' "" \
    'pw '"'"'{"op":"add-entry","group":10,"title":"Bank","user":"me","password":"p1"}\n{"op":"add-group","parent":1,"name":"Work"}\n\n{"op":"mv-entry","index":4,"group":101}\n{"op":"edit-entry","index":0,"note":"old"}\n{"op":"rm-entry","index":1}\n'"'"' | $cli batch v.kdx --password-stdin'
row "batch: read back" 0 $'0\tgroup 1\t新浪微博\tweibo_sample\t********\thttps://weibo.com\told\t*\n1\tgroup 12\tMail*\n2\tgroup 11\tMail*\n3\tgroup 101\tBank\tme\tp1*' "" \
    'pw | $cli entries v.kdx --show-passwords --password-stdin'
cp v.kdx after.kdx
row "batch: a bad line saves nothing" 1 "" $'corvex-cli: line 2: no entry 99 (the vault has 5)\ncorvex-cli: line 2 is refused; nothing was saved' \
    'pw '"'"'{"op":"add-entry","title":"X"}\n{"op":"rm-entry","index":99}\n'"'"' | $cli batch v.kdx --password-stdin'
row "batch: vault unchanged" 0 "" "" 'cmp v.kdx after.kdx'
for bad in '{"op":"frob"}|unknown op "frob"' 'not json|not JSON' '[1]|must be a JSON object' \
           '{"op":"add-entry","tittle":"x"}|unknown key "tittle"' '{"op":"add-entry","group":20}|not a group of the password library' \
           '{"op":"add-entry","title":5}|"title" must be a text' '{"op":"mv-entry","index":0}|"group" is missing' \
           '{"op":"add-group","parent":1,"name":"work"}|already exists there'; do
    row "batch: ${bad#*|}" 1 "" "*line 1: *${bad#*|}*" "pw '${bad%%|*}\n' | \$cli batch v.kdx --password-stdin"
done
row "batch: vault still unchanged" 0 "" "" 'cmp v.kdx after.kdx'

# generate and estimate need no vault.
row "generate" 0 "????????????????????" "" '$cli generate'
row "generate digits" 0 "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]" "" '$cli generate --digits --length 10'
row "generate no look-alikes" 0 "" "" '$cli generate --length 128 --no-lookalike | grep "[0Oo1lI]"; test $? = 1'
row "generate too short" 2 "" "*--length takes 8 to 128*" '$cli generate --length 4'
row "estimate weak" 0 $'Strength: weak*\nGuesses:  about 10^*\nAs a vault password: guessed offline in less than a second*' "" '$cli estimate 123456'
row "estimate from stdin" 0 "Strength: strong*million years*" "" \
    'printf "correct horse battery staple\n" | $cli estimate --password-stdin'
row "estimate --json" 0 '*"level" : "strong"*"score" : 4*' "" '$cli estimate "correct horse battery staple" --json'

# Exit statuses of a vault in use and of a damaged one.
exec 9<v.kdx
flock -n 9
row "in use" 4 "" "*in use by another program*" 'pw | $cli entries v.kdx --password-stdin'
row "in use, JSON" 4 "" '{"error":{"exit":4,"kind":"in-use",*' 'pw | $cli show v.kdx 0 --json --password-stdin'
exec 9<&-
head -c 1024010 v.kdx > cut.kdx
row "damaged file library" 0 "" "*damaged*" 'pw | $cli files cut.kdx --password-stdin'
row "check of a damaged file library" 5 "*damaged*" "" '$cli check cut.kdx'

# A copy cut inside the content area: report.txt is whole, big.bin is cut.
# Entries and whole files stay usable; the cut file is marked and never
# exported; nothing writes to the file library or the content area.
pw | "$cli" create c.kdx --password-stdin >/dev/null || exit 1
head -c 100000 /dev/urandom > big.bin
pw | "$cli" add c.kdx --password-stdin report.txt big.bin >/dev/null 2>&1 || exit 1
pw | "$cli" add-group c.kdx --password-stdin --parent 2 docs >/dev/null || exit 1
head -c $((5120000 + 4096)) c.kdx > cc.kdx && cp cc.kdx cc.orig && mkdir out
row "cut: entries" 0 "*" "*damaged*" 'pw | $cli entries cc.kdx --password-stdin'
row "cut: files marks the cut one" 0 $'report.txt*\nbig.bin*cut short*' "*damaged*" \
    'pw | $cli files cc.kdx --password-stdin'
row "cut: files --json" 0 '*"name" : "report.txt"*"cut" : true*"name" : "big.bin"*' "*damaged*" \
    'pw | $cli files cc.kdx --json --password-stdin | tr -d "\n"'
row "cut: export of a whole file" 0 "*" "*damaged*exported*" \
    'pw | $cli export cc.kdx --to out report.txt --password-stdin && cmp -s out/report.txt report.txt'
row "cut: export of a cut file writes nothing" 5 "0" "*big.bin*cut short*" \
    'pw | $cli export cc.kdx --to out big.bin report.txt --password-stdin; rc=$?; rm out/report.txt; ls -A out | wc -l; exit $rc'
row "cut: add" 5 "" "*damaged*add changes nothing*" 'pw | $cli add cc.kdx --password-stdin big.bin'
row "cut: rm-file" 5 "" "*damaged*" 'pw | $cli rm-file cc.kdx --password-stdin report.txt'
row "cut: rm-group of a file group" 5 "" "*damaged*" 'pw | $cli rm-group cc.kdx 101 --password-stdin'
row "cut: compact" 1 "" "*damaged*" 'pw | $cli compact cc.kdx --password-stdin'
row "cut: nothing was written" 0 "" "" 'cmp cc.kdx cc.orig'
row "cut: check names the cut file" 5 "*damaged*1 stored file is cut: big.bin*" "" '$cli check cc.kdx'

if [[ $failures -eq 0 ]]; then echo "cli commands: all passed"; exit 0; fi
exit 1
