#!/usr/bin/env bash
# The menu entry and the AppStream data as installed pass their validators;
# each icon is the size its folder names.
# Usage: installed-desktop-files.sh BUILD
set -euo pipefail
BUILD=$1
. "$(dirname "$0")/install-into.sh"
share=$root/usr/share
fail=0
desktop-file-validate "$share"/applications/*.desktop || fail=1
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml || fail=1
icons=("$share"/icons/hicolor/*/apps/*.png)
[ ${#icons[@]} -ge 8 ] || { echo "only ${#icons[@]} icons" >&2; fail=1; }
for icon in "${icons[@]}"; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    file -b "$icon" | grep -q "PNG image data, ${size/x/ x }," ||
        { echo "$icon: $(file -b "$icon")" >&2; fail=1; }
done
exit $fail
