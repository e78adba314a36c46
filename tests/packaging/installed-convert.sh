#!/usr/bin/env bash
# The installed converter stands on its own: installed into a temporary root,
# with the build and source trees hidden behind empty folders, it reads a GIF
# through the installed plug-ins and tells the project's version. Without the
# plug-in folder the same GIF cannot be read, so the plug-ins really came from
# there. With the window program, its data files (the handset drawing, the
# pages of its web commands) are installed too.
# Usage: installed-convert.sh BUILD SOURCE PLUGINDIR VERSION GUI(ON|OFF)
set -euo pipefail
BUILD=$1 SOURCE=$2 PLUGINDIR=$3 VERSION=$4 GUI=$5
. "$(dirname "$0")/install-into.sh"
cp "$SOURCE/tests/fixtures/rows-interlaced.gif" "$tmp/in.gif"

# A private mount namespace: the mounts hide the trees from this test only.
hidden=()
for try in "unshare -m" "unshare -rm"; do
    if $try true 2>/dev/null; then
        hidden=($try sh -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' sh "$BUILD" "$SOURCE")
        break
    fi
done
if [ ${#hidden[@]} -eq 0 ]; then
    echo "no mount namespace here: cannot hide the build tree" >&2
    exit 77
fi
run() { "${hidden[@]}" "$@"; }

fail=0
run test ! -e "$BUILD/CMakeCache.txt" || { echo "the build tree is not hidden" >&2; exit 1; }

bin=$root/usr/bin
expect() { # what, got, wanted
    [ "$2" = "$3" ] || { echo "$1: got '$2', wanted '$3'" >&2; fail=1; }
}
expect "qmaru-convert --version" "$(run "$bin/qmaru-convert" --version)" "qmaru-convert (彩替 Ｑ丸) $VERSION"
if [ "$GUI" = ON ]; then
    expect "qmaru --version" "$(run "$bin/qmaru" --version)" "qmaru (彩替 Ｑ丸) $VERSION"
    test -s "$root/usr/share/qmaru/handset.bmp" || { echo "no handset drawing installed" >&2; fail=1; }
    # The pages of the three web commands, with this version.
    for page in plugins phone-transfer changes; do
        test -s "$root/usr/share/qmaru/doc/$page.html" || { echo "no $page.html installed" >&2; fail=1; }
    done
    grep -q "$VERSION" "$root/usr/share/qmaru/doc/changes.html" ||
        { echo "changes.html does not name $VERSION" >&2; fail=1; }
fi

run "$bin/qmaru-convert" "$tmp/in.gif" --custom 40x30 --lock -o "$tmp/out.png" >/dev/null ||
    { echo "the installed converter did not convert the GIF" >&2; fail=1; }
expect "output" "$(file -b "$tmp/out.png" | cut -d, -f1-2)" "PNG image data, 40 x 30"

mv "$root/usr/$PLUGINDIR" "$tmp/away"
status=0
run "$bin/qmaru-convert" "$tmp/in.gif" -o "$tmp/again.png" 2>/dev/null || status=$?
expect "status without the plug-in folder" "$status" 3
exit $fail
