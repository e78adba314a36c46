#!/usr/bin/env bash
# Times qmaru-convert on a 4000 x 3000 photo-like JPEG against libjpeg-turbo's
# djpeg (decoding alone) and ImageMagick doing the same sample-and-reduce job,
# and prints the three medians side by side. The goal: the converter within
# 1.3 x djpeg's time.
#   bench/compare.sh [RUNS]        (default 9; builds build/ if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
convert_bin="${QMARU_CONVERT:-build/bin/qmaru-convert}"
[ -x "$convert_bin" ] || { scripts/build.sh build >/dev/null; }
magick=/usr/bin/convert

work=build-bench
mkdir -p "$work"
photo="$work/photo.jpg"
if [ ! -s "$photo" ]; then
  echo "making a 4000x3000 photo-like JPEG (once)..."
  # Plasma gives soft shapes with edges; the noise gives a camera's grain.
  "$magick" -size 1000x750 plasma:fractal -seed 4 -blur 0x1 -resize 4000x3000! \
      -attenuate 0.4 +noise Gaussian -quality 90 "$photo"
fi

profile=22
format=8
size=$("$convert_bin" --list-profiles | awk -F'\t' -v p="$profile" '$1 == p { print $3 }')
colors=$("$convert_bin" --list-formats | awk -F'\t' -v f="$format" '$1 == f { print $2 }' |
         grep -o '[0-9]\+色' | tr -dc 0-9)

median_ms() { # command... ; prints the median wall time in milliseconds
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'
}

ours=$(median_ms "$convert_bin" "$photo" -p "$profile" -f "$format" -o "$work/out.png")
djpeg_ms=$(median_ms djpeg -outfile /dev/null "$photo")
im=$(median_ms "$magick" "$photo" -sample "${size}!" -colors "$colors" "png8:$work/im.png")

echo "4000x3000 JPEG, profile $profile ($size), format $format ($colors colours), median of $runs runs:"
printf '%-16s %-16s %-16s %s\n' "qmaru-convert" "djpeg (decode)" "ImageMagick" "qmaru/djpeg"
printf '%-16s %-16s %-16s %s\n' "$ours ms" "$djpeg_ms ms" "$im ms" \
  "$(awk -v a="$ours" -v b="$djpeg_ms" 'BEGIN { printf "%.2f", a / b }')"
