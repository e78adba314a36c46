#!/usr/bin/env bash
# HEIC to a phone image (profile 22, 120 x 160, --resample smooth) against
# libheif's heif-convert (to JPEG) and libvips' vipsthumbnail (to 120 x 160),
# on a 12-megapixel grid as phones store it (4096 x 3072 in 48 tiles of 512),
# in the same run: the whole picture, a quarter of it (--select), and a copy
# of the grid that holds a 480 x 360 thumbnail (large enough for 120 x 160).
# Rounds are interleaved so that a busy moment falls on all alike; prints the
# median wall-clock and CPU milliseconds, the peak memory and the ratios the
# goals name, with the load average.
#   bench/heif-timing.sh [runs]   (default 7; needs heif-enc, heif-convert, vipsthumbnail)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
build=${QMARU_BUILD:-build}
convert_bin="$build/bin/qmaru-convert"
maker="$build/bin/make-grid-heif"
[ -x "$convert_bin" ] && [ -x "$maker" ] || scripts/build.sh "$build" >/dev/null
work=build-bench/heif
mkdir -p "$work"
if [ ! -f "$work/grid-thumb.heic" ]; then
  echo "making the 4096x3072 grid HEICs (once)..."
  convert -size 1024x768 plasma:fractal -seed 4 -blur 0x1 -resize 4096x3072! \
    -attenuate 0.4 +noise Gaussian -depth 8 "$work/photo.ppm"
  "$maker" "$work/photo.ppm" "$work/grid.heic" 512 --quality 80
  "$maker" "$work/photo.ppm" "$work/grid-thumb.heic" 512 --quality 80 --thumbnail 480
  rm -f "$work/photo.ppm"
fi

# One run: "wall-ms cpu-ms peak-MiB".
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
  awk '{ printf "%.0f %.0f %.1f", $1 * 1000, ($2 + $3) * 1000, $4 / 1024 }' "$work/time.txt"
}
ours=("$convert_bin" -p 22 -f 8 --resample smooth)
names=(whole quarter thumb heifconvert vips)
declare -A wall cpu mem
for ((round = 0; round < runs; round++)); do
  for name in "${names[@]}"; do
    case $name in
      whole) cmd=("${ours[@]}" "$work/grid.heic" -o "$work/whole.png") ;;
      quarter) cmd=("${ours[@]}" --select 0,0,2048,1536 "$work/grid.heic" -o "$work/quarter.png") ;;
      thumb) cmd=("${ours[@]}" "$work/grid-thumb.heic" -o "$work/thumb.png") ;;
      heifconvert) cmd=(heif-convert -q 90 "$work/grid.heic" "$work/out.jpg") ;;
      vips) cmd=(vipsthumbnail "$work/grid.heic" -s 120x160 -o "$PWD/$work/vips.png") ;;
    esac
    read -r w c m <<<"$(measure "${cmd[@]}")"
    wall[$name]+="$w " cpu[$name]+="$c " mem[$name]+="$m "
  done
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "4096x3072 grid HEIC (48 tiles of 512) to 120x160, median of $runs interleaved runs;" \
  "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %8s %8s %9s\n' "" "wall ms" "cpu ms" "peak MiB"
for name in "${names[@]}"; do
  case $name in
    whole) label="qmaru-convert, whole picture" ;;
    quarter) label="qmaru-convert, a quarter (--select)" ;;
    thumb) label="qmaru-convert, thumbnail 480x360 in file" ;;
    heifconvert) label="heif-convert -q 90 (to JPEG)" ;;
    vips) label="vipsthumbnail -s 120x160" ;;
  esac
  printf '%-44s %8s %8s %9s\n' "$label" "$(median ${wall[$name]})" "$(median ${cpu[$name]})" \
    "$(median ${mem[$name]})"
done
vw=$(median ${wall[vips]}) hw=$(median ${wall[heifconvert]})
echo "goals (wall): whole <= 0.8 x vipsthumbnail: $(ratio "$(median ${wall[whole]})" "$vw");" \
  "quarter <= 0.4 x: $(ratio "$(median ${wall[quarter]})" "$vw");" \
  "thumbnail <= 0.1 x heif-convert: $(ratio "$(median ${wall[thumb]})" "$hw");" \
  "peak memory (whole) vs heif-convert: $(ratio "$(median ${mem[whole]})" "$(median ${mem[heifconvert]})")"
