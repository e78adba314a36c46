#!/usr/bin/env bash
# Opening a 12-megapixel HEIC through the HEIF plug-in to a phone image,
# against libheif's own heif-convert writing the same file as JPEG. Runs are
# paired (one of each, in turn) so that a busy machine slows both alike;
# prints each pair's wall-clock seconds and the medians.
#   bench/heif-timing.sh [runs]      (default 7; needs heif-enc, heif-convert)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
convert_bin="${QMARU_CONVERT:-build/bin/qmaru-convert}"
[ -x "$convert_bin" ] || { scripts/build.sh build >/dev/null; }
work=build-bench/heif
mkdir -p "$work"
if [ ! -f "$work/photo.heic" ]; then
  convert -size 1000x750 plasma:fractal -seed 4 -blur 0x1 -resize 4000x3000! \
    -attenuate 0.4 +noise Gaussian -quality 92 "$work/photo.jpg"
  heif-enc -q 80 -o "$work/photo.heic" "$work/photo.jpg" >/dev/null
fi
seconds() { # command... -> wall-clock seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
ours=() theirs=()
printf '%-4s %12s %14s\n' run qmaru-convert heif-convert
for ((i = 1; i <= runs; i++)); do
  a=$(seconds "$convert_bin" "$work/photo.heic" -p 22 -f 8 -o "$work/phone.png")
  b=$(seconds heif-convert -q 90 "$work/photo.heic" "$work/out.jpg")
  ours+=("$a") theirs+=("$b")
  printf '%-4s %12.3f %14.3f\n' "$i" "$a" "$b"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%-4s %12.3f %14.3f\n' median "$(median "${ours[@]}")" "$(median "${theirs[@]}")"
