# bash completion for qmaru-convert                        -*- shell-script -*-
# The options are read from the program's own --help and the profile and
# format indices from its lists, so they follow the program; the values of
# the options that take a word are listed here.

_qmaru_convert() {
    local cur prev words cword
    _init_completion -n = || return
    local prog=${words[0]}

    case $prev in
        --resample)
            COMPREPLY=($(compgen -W 'nearest smooth' -- "$cur"))
            return
            ;;
        --quantizer)
            COMPREPLY=($(compgen -W 'median iq' -- "$cur"))
            return
            ;;
        --smtp-security)
            COMPREPLY=($(compgen -W 'none starttls tls' -- "$cur"))
            return
            ;;
        --carrier)
            COMPREPLY=($(compgen -W 'J E' -- "$cur"))
            return
            ;;
        --orientation | --color-profile)
            COMPREPLY=($(compgen -W 'apply ignore' -- "$cur"))
            return
            ;;
        --fit)
            # Its byte count is optional: the carriers' limits, or a file.
            if [[ $cur == [0-9]* ]]; then
                COMPREPLY=($(compgen -W '6000 7000' -- "$cur"))
                return
            fi
            ;;
        --custom)
            COMPREPLY=($(compgen -W '120x160 132x176 180x180 96x64 120x130' -- "$cur"))
            return
            ;;
        --rotate)
            COMPREPLY=($(compgen -W '90 270 360 450' -- "$cur"))
            return
            ;;
        -p | --profile)
            # A list: complete the item after the last comma.
            local head=
            [[ $cur == *,* ]] && head=${cur%,*},
            local items
            items="all $("$prog" --list-profiles 2>/dev/null | cut -f1)"
            COMPREPLY=($(compgen -P "$head" -W "$items" -- "${cur##*,}"))
            compopt -o nospace 2>/dev/null
            return
            ;;
        -f | --format)
            COMPREPLY=($(compgen -W "$("$prog" --list-formats 2>/dev/null | cut -f1)" -- "$cur"))
            return
            ;;
        --plugin-dir)
            _filedir -d
            return
            ;;
        -o | --output | --smtp-password-file)
            _filedir
            return
            ;;
        --select | --brightness | --contrast | --name | -j | --jobs | \
            --mail-to | --mail-from | --smtp | --smtp-user | --body)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$("$prog" --help 2>/dev/null |
            grep -oE '^ +-[^ ]*' | tr ',' '\n' | grep -oE -- '--?[A-Za-z][-A-Za-z]*')" -- "$cur"))
        return
    fi
    _filedir
} && complete -F _qmaru_convert qmaru-convert

# ex: filetype=sh
