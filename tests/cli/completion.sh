#!/usr/bin/env bash
# The bash completion of corvex-cli, asked as bash asks it: the script is
# sourced and its function fills COMPREPLY for a command line. A table of
# lines and the words each must offer (and must not). The zsh script is
# checked for syntax when zsh is there.
set -u
src=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir sub
touch a.kdx b.kdx notes.txt sub/c.kdx
# shellcheck source=/dev/null
source "$src/packaging/completion/corvex-cli.bash"
failures=0
# ask LINE WANT... [-- NOT...]: completing the last word of LINE offers every
# WANT and no NOT ("" as the last word completes an empty word).
ask() {
    local line=$1
    shift
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _corvex_cli corvex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    local got=" ${COMPREPLY[*]} " negate=0 w
    for w in "$@"; do
        if [[ $w == -- ]]; then negate=1; continue; fi
        if ((negate)); then
            [[ $got == *" $w "* ]] && { echo "FAIL: '$line' offers $w:$got"; failures=$((failures + 1)); }
        else
            [[ $got == *" $w "* ]] || { echo "FAIL: '$line' lacks $w:$got"; failures=$((failures + 1)); }
        fi
    done
}
[[ $(complete -p corvex-cli) == *"-F _corvex_cli corvex-cli"* ]] || { echo "FAIL: not registered"; failures=1; }
ask "corvex-cli s" show search -- sh create
ask "corvex-cli " batch mv-file rename-file generate --version
ask "corvex-cli show " a.kdx b.kdx sub -- notes.txt
ask "corvex-cli show s" sub
ask "corvex-cli show sub/" sub/c.kdx
ask "corvex-cli show a.kdx --" --title --group --show-password --json --password-stdin -- --field
ask "corvex-cli clip a.kdx --field " password user address
ask "corvex-cli clip a.kdx --f" --field -- --title
ask "corvex-cli generate --" --length --no-lookalike --symbols -- --json-x
ask "corvex-cli mv-file a.kdx x --" --to-group --group
ask "corvex-cli add a.kdx " notes.txt a.kdx
ask "corvex-cli show a.kdx " -- a.kdx
ask "corvex-cli help m" mv-entry mv-file -- show
ask "corvex-cli entries --group 3 " a.kdx -- notes.txt
if command -v zsh >/dev/null; then
    zsh -n "$src/packaging/completion/_corvex-cli" || { echo "FAIL: zsh syntax"; failures=$((failures + 1)); }
fi
if [[ $failures -eq 0 ]]; then echo "cli completion: all passed"; exit 0; fi
exit 1
