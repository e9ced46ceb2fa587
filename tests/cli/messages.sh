#!/usr/bin/env bash
# What corvex-cli says when it refuses: one row per command and condition,
# with the text expected in English (LANG=C) and in Chinese
# (LANG=zh_CN.UTF-8, which works whether or not that locale was generated).
# The Chinese catalogue is found from the build tree and from an install.
set -u
cli=$1
build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pw() { printf 'secret123\n%b' "${1:-}"; }
pw | "$cli" create v.kdx --password-stdin >/dev/null || fail "create"
mkfifo fifo
: > empty
echo text > afile
mkdir ro && pw | "$cli" create ro/v.kdx --password-stdin >/dev/null && chmod 555 ro

# case NAME "ENGLISH" "CHINESE" COMMAND... : refused (exit $want_rc, 1
# unless set for the row) with that text.
case_() {
    local name=$1 en=$2 zh=$3
    shift 3
    local lang text rc
    for lang in C zh_CN.UTF-8; do
        text=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=$lang timeout 20 "$@" 2>&1 </dev/null)
        rc=$?
        local want=$en
        [[ $lang == C ]] || want=$zh
        [[ $rc == "${want_rc:-1}" ]] || fail "$name ($lang): exit $rc, expected ${want_rc:-1}"
        [[ $text == *"$want"* ]] || fail "$name ($lang): no \"$want\" in: $text"
    done
}
# with_pw STDIN_LINES COMMAND... : runs the command with those lines on stdin.
with_pw() { local lines=$1; shift; "$@" < <(pw "$lines"); }
export -f pw

case_ "check of a missing file" "nope.kdx does not exist" "nope.kdx 不存在" "$cli" check nope.kdx
case_ "check of a FIFO" "fifo is not a regular file" "fifo 不是普通文件" "$cli" check fifo
case_ "info of a FIFO" "fifo is not a regular file" "fifo 不是普通文件" "$cli" info fifo
case_ "create: password over 30 bytes" "at most 30 bytes" "不能超过30个字节" \
    bash -c 'printf "%s\n" 0123456789012345678901234567890 | "$0" create w.kdx --password-stdin' "$cli"
case_ "create: empty unlock file" "empty is empty and cannot serve as unlock file" \
    "创建保险箱 w.kdx 失败：无法使用的解锁文件: empty 是空文件，不能用作解锁文件" \
    bash -c 'pw | "$0" create w.kdx --password-stdin --new-unlock-file empty' "$cli"
case_ "create in a missing folder" "the folder nodir does not exist" "文件夹 nodir 不存在" \
    bash -c 'pw | "$0" create nodir/w.kdx --password-stdin' "$cli"
want_rc=3 case_ "wrong password" "wrong password" "输入的密码不正确" \
    bash -c 'printf "wrong-one\n" | "$0" entries v.kdx --password-stdin' "$cli"
case_ "entries of an unknown group" "group 999 is not a group of the password library" \
    "分组 999 不是密码库的分组" bash -c 'pw | "$0" entries v.kdx --password-stdin --group 999' "$cli"
case_ "export to a missing folder" "the folder missing does not exist" "文件夹 missing 不存在" \
    bash -c 'pw | "$0" export v.kdx --password-stdin --to missing a' "$cli"
case_ "export to a file" "afile is not a folder" "afile 不是文件夹" \
    bash -c 'pw | "$0" export v.kdx --password-stdin --to afile a' "$cli"
case_ "add with a missing source" "nothere does not exist" "nothere 不存在" \
    bash -c 'pw | "$0" add v.kdx --password-stdin afile nothere' "$cli"

case_ "show of a missing title" 'no entry titled "nope"' "没有名称为“nope”的条目" \
    bash -c 'pw | "$0" show v.kdx --title nope --password-stdin' "$cli"
case_ "batch with a bad line" "line 1 is refused; nothing was saved" "第 1 行被拒绝；没有保存任何更改" \
    bash -c 'pw "{\"op\":\"frob\"}\n" | "$0" batch v.kdx --password-stdin' "$cli"
case_ "search without a match" "no entry matches" "没有匹配的条目" \
    bash -c 'pw | "$0" search v.kdx zzzz --password-stdin' "$cli"
case_ "rename-file to a path" '"a/b" cannot be a file name' "“a/b”不能用作文件名" \
    bash -c 'pw | "$0" add v.kdx --password-stdin afile >/dev/null 2>&1; pw | "$0" rename-file v.kdx afile a/b --password-stdin' "$cli"

# Every text of the program has its Chinese translation.
if [[ -n ${3:-} ]] && command -v xgettext >/dev/null; then
    xgettext --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=Fmt:1 --keyword=Tr \
        -o "$dir/cli.pot" "$3"/cli/*.cpp "$3"/cli/*.h
    msgmerge -q --no-fuzzy-matching "$3/cli/po/zh_CN.po" "$dir/cli.pot" -o "$dir/merged.po"
    missing=$(msgattrib --untranslated --no-wrap "$dir/merged.po" | grep '^msgid' | tail -n +2)
    [[ -z $missing ]] || fail "texts without a Chinese translation: $missing"
fi

# A copy that stopped inside the file section.
pw | "$cli" add v.kdx --password-stdin afile >/dev/null 2>&1 || fail "add afile"
head -c 1024010 v.kdx > cut.kdx
want_rc=5 case_ "check of a cut vault" "its file library is damaged" "它的文件库已损坏" "$cli" check cut.kdx
want_rc=5 case_ "add into a cut vault" "add changes nothing in a damaged file library" \
    "add 不能修改已损坏的文件库" bash -c 'pw | "$0" add cut.kdx afile --password-stdin' "$cli"

# Another program's lock: this script holds one on its own descriptor.
exec 9<v.kdx
flock -n 9 || fail "flock"
want_rc=4 case_ "vault in use" "close the vault there or wait" "正被另一个程序使用" \
    bash -c 'pw | "$0" entries v.kdx --password-stdin' "$cli"
want_rc=4 case_ "check of a vault in use" "close the vault there or wait" "正被另一个程序使用" \
    "$cli" check v.kdx
exec 9<&-

# An install of the program into this test's folder, with its catalogue:
# another user may not reach the build folder (a clone in root's home).
installed=
if cmake --install "$build" --component cli --prefix "$dir/inst" >/dev/null 2>&1; then
    installed=$dir/inst/bin/corvex-cli
else
    fail "cmake --install $build"
fi

# A read-only folder: only a user other than root feels the permissions.
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    chmod 755 "$dir" "$dir/inst" "$dir/inst/bin" 2>/dev/null
    chown 65534 ro/v.kdx
    if [[ -n $installed ]] && as_nobody test -x "$installed" && as_nobody test -r ro/v.kdx; then
        case_ "passwd in a read-only folder" "cannot write in the folder ro" "无法修改密码" \
            setpriv --reuid=65534 --regid=65534 --clear-groups \
            bash -c 'printf "secret123\nnew-pass-9\n" | "$0" passwd ro/v.kdx --password-stdin' "$installed"
    else
        echo "skipped: passwd in a read-only folder (user 65534 cannot reach $dir)"
    fi
elif [[ $(id -u) != 0 ]]; then
    case_ "passwd in a read-only folder" "cannot write in the folder ro" "无法修改密码" \
        bash -c 'printf "secret123\nnew-pass-9\n" | "$0" passwd ro/v.kdx --password-stdin' "$cli"
else
    echo "skipped: passwd in a read-only folder (root without setpriv)"
fi

# An install finds its own catalogue.
if [[ -n $installed ]]; then
    case_ "installed program" "nope.kdx does not exist" "nope.kdx 不存在" "$installed" check nope.kdx
fi

if [[ $failures -eq 0 ]]; then echo "cli messages: all passed"; exit 0; fi
exit 1
