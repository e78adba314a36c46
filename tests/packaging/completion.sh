#!/usr/bin/env bash
# What the installed bash completion of qmaru-convert offers: the values of
# the options that take a word (each one the converter accepts), the options
# of its --help, and the profile indices of its list.
# Usage: completion.sh BUILD
set -o pipefail
BUILD=$1
. "$(dirname "$0")/install-into.sh"
. /usr/share/bash-completion/bash_completion
. "$root/usr/share/bash-completion/completions/qmaru-convert"
convert=$root/usr/bin/qmaru-convert
fail=0

# Completes the last word of the line; prints the offers one a line.
offers() {
    COMP_WORDS=("$convert" "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _qmaru_convert "$convert" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() { # line, wanted
    [ "$1" = "$2" ] || { echo "offered '$1', wanted '$2'" >&2; fail=1; }
}

expect "$(offers --resample '' | xargs)" "nearest smooth"
expect "$(offers --resample s | xargs)" "smooth"
expect "$(offers --quantizer '' | xargs)" "iq median"
expect "$(offers --smtp-security '' | xargs)" "none starttls tls"
expect "$(offers -p 2 | grep -c .)" 11 # 2, 20..29
expect "$(offers -p 22,4 | xargs)" "22,4 22,40 22,41 22,42 22,43 22,44 22,45 22,46 22,47 22,48 22,49"
expect "$(offers --plugin | xargs)" "--plugin-dir"
expect "$(offers --res | xargs)" "--resample"

for option in --resample --quantizer --smtp-security --carrier --rotate; do
    for value in $(offers "$option" ''); do
        "$convert" "$option" "$value" --list-formats >/dev/null 2>&1 ||
            { echo "qmaru-convert refuses the offered $option $value" >&2; fail=1; }
    done
done
exit $fail
