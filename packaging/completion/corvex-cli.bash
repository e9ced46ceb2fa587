# bash completion of corvex-cli: commands, their options, and vault files
# (*.kdx) where a command expects a vault.

_corvex_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local commands="create check info groups add-group rename-group rm-group entries show
        search clip add-entry edit-entry mv-entry rm-entry import export-entries batch files add export mv-file
        rename-file rm-file passwd generate estimate help"
    local open="--password-stdin --unlock-file --json --help"
    local -A options=(
        [create]="--new-unlock-file --password-stdin --help"
        [check]="--json --help"
        [info]="--json --help"
        [groups]="$open"
        [add-group]="--parent $open"
        [rename-group]="$open"
        [rm-group]="$open"
        [entries]="--group --show-passwords $open"
        [show]="--title --group --show-password $open"
        [search]="$open"
        [clip]="--title --group --field --timeout $open"
        [add-entry]="--group --title --user --password --address --note $open"
        [edit-entry]="--title --user --password --address --note $open"
        [mv-entry]="--group $open"
        [rm-entry]="$open"
        [import]="--format --group --dry-run $open"
        [export-entries]="--group --to --password-stdin --unlock-file --help"
        [batch]="$open"
        [files]="--group $open"
        [add]="--group --delete-sources $open"
        [export]="--to --group $open"
        [mv-file]="--group --to-group $open"
        [rename-file]="--group $open"
        [rm-file]="--group $open"
        [passwd]="--new-unlock-file $open"
        [generate]="--length --lower --upper --digits --symbols --no-lookalike --json --help"
        [estimate]="--password-stdin --json --help"
    )
    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$commands --version --help" -- "$cur")
        return
    fi
    local command=${words[1]}
    case $prev in
        --unlock-file | --new-unlock-file)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --to)
            if [[ $command == export-entries ]]; then
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            fi
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W "auto keepassxc bitwarden-csv bitwarden-json chrome firefox csv" -- "$cur")
            return ;;
        --field)
            mapfile -t COMPREPLY < <(compgen -W "password user address" -- "$cur")
            return ;;
        --group | --to-group | --parent | --title | --user | --address | --note | --length | --timeout)
            return ;;
    esac
    if [[ $command == help ]]; then
        ((cword == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${options[$command]:-}" -- "$cur")
        return
    fi
    # The first word that is no option (and no option's value) is the vault.
    local i positional=0
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
            --group | --to-group | --parent | --title | --user | --address | --note | --length | \
                --timeout | --field | --to | --format | --unlock-file | --new-unlock-file) ((i++)) ;;
            -*) ;;
            *) ((positional++)) ;;
        esac
    done
    case $command in
        generate | estimate) return ;;
    esac
    if ((positional == 0)); then
        # Vault files and folders to walk into.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.kdx' -- "$cur")
    elif [[ $command == add ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _corvex_cli corvex-cli
