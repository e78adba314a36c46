#!/usr/bin/env bash
# The installed manual pages render without complaint and carry the options
# of their program's --help.
# Usage: installed-manuals.sh BUILD PROGRAM...
set -euo pipefail
BUILD=$1
shift
. "$(dirname "$0")/install-into.sh"
fail=0
for program in "$@"; do
    page=$root/usr/share/man/man1/$program.1.gz
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>"$tmp/err") || fail=1
    if [ -s "$tmp/err" ]; then
        echo "$program(1):" >&2
        cat "$tmp/err" >&2
        fail=1
    fi
    for option in $("$root/usr/bin/$program" --help | grep -oE '^ +-[^ ]*' | tr ',' '\n' |
        grep -oE -- '--[A-Za-z][-A-Za-z]*'); do
        grep -qF -- "$option" <<<"$text" || { echo "$program(1) lacks $option" >&2; fail=1; }
    done
    grep -q "彩替 Ｑ丸" <<<"$text" || { echo "$program(1) lost its Japanese text" >&2; fail=1; }
done
exit $fail
