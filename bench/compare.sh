#!/usr/bin/env bash
# Times qmaru-convert on a 4000 x 3000 photo-like JPEG against libjpeg-turbo's
# djpeg (decoding alone, in full and at 1/8), ImageMagick doing the same
# sample-and-reduce job and libvips' vipsthumbnail (the goal: smooth within
# 0.4 x its time), and prints the medians side by side with the peak
# memory of each converter run. The goals: nearest within 1.3 x djpeg's full
# decode, --resample smooth (decoding at a reduced size) within 0.7 x and
# within 1.1 x djpeg -scale 1/8, its peak memory far below the 36 MB of the
# full picture. The same conversion fitted under the carrier's limit with
# libimagequant runs beside vipsthumbnail followed by pngquant --speed 1 (the
# peers' way to a palette picture), and the processor time one fit adds is
# printed (the goal: 30 ms).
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

# One run: prints its wall time and its processor time (user + system) in
# milliseconds. The processor time is the steadier figure on a shared machine.
time_ms() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.1f %.1f", a[1] * 1000, (a[2] + a[3]) * 1000 }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

peak_mb() { # command... ; prints the peak resident memory in MB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}

nearest_cmd=("$convert_bin" "$photo" -p "$profile" -f "$format" -o "$work/out.png")
smooth_cmd=("$convert_bin" "$photo" -p "$profile" -f "$format" --resample smooth -o "$work/smooth.png")
# Interleaved rounds, so that a busy moment of the machine falls on all alike.
vips_cmd=(vipsthumbnail "$photo" -s "$size" -o "$PWD/$work/vips.png")
fit_cmd=("${smooth_cmd[@]}" --fit --quantizer iq)
# pngquant at the colour count our fit chose, read from its report.
fit_colors=$("${fit_cmd[@]}" | grep -o '[0-9]\+ colours' | tr -dc 0-9)
peers_fit_cmd=(bash -c "vipsthumbnail '$photo' -s $size -o '$PWD/$work/vips.png' &&
  pngquant --speed 1 --force --output '$work/pq.png' $fit_colors '$work/vips.png'")
names=(djpeg djpeg8 nearest smooth im vips fit peersfit)
declare -A wall cpu
for ((round = 0; round < runs; round++)); do
  for name in "${names[@]}"; do
    case $name in
      djpeg) cmd=(djpeg -outfile /dev/null "$photo") ;;
      djpeg8) cmd=(djpeg -scale 1/8 -outfile /dev/null "$photo") ;;
      nearest) cmd=("${nearest_cmd[@]}") ;;
      smooth) cmd=("${smooth_cmd[@]}") ;;
      im) cmd=("$magick" "$photo" -sample "${size}!" -colors "$colors" "png8:$work/im.png") ;;
      vips) cmd=("${vips_cmd[@]}") ;;
      fit) cmd=("${fit_cmd[@]}") ;;
      peersfit) cmd=("${peers_fit_cmd[@]}") ;;
    esac
    read -r w c <<<"$(time_ms "${cmd[@]}")"
    wall[$name]+="$w " cpu[$name]+="$c "
  done
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "4000x3000 JPEG, profile $profile ($size), format $format ($colors colours), median of $runs runs:"
printf '%-32s %9s %8s %9s %8s %8s\n' "" "wall ms" "x djpeg" "cpu ms" "x djpeg" "peak MB"
w0=$(median ${wall[djpeg]}) c0=$(median ${cpu[djpeg]})
row() { # name label command...
  local name=$1 label=$2 w c
  shift 2
  w=$(median ${wall[$name]}) c=$(median ${cpu[$name]})
  printf '%-32s %9s %8s %9s %8s %8s\n' "$label" "$w" "$(ratio "$w" "$w0")" "$c" "$(ratio "$c" "$c0")" \
    "$(peak_mb "$@")"
}
row djpeg "djpeg (full decode)" djpeg -outfile /dev/null "$photo"
row djpeg8 "djpeg -scale 1/8" djpeg -scale 1/8 -outfile /dev/null "$photo"
row nearest "qmaru-convert (nearest)" "${nearest_cmd[@]}"
row smooth "qmaru-convert --resample smooth" "${smooth_cmd[@]}"
row im "ImageMagick -sample -colors" "$magick" "$photo" -sample "${size}!" -colors "$colors" "png8:$work/im.png"
row vips "vipsthumbnail -s $size" "${vips_cmd[@]}"
row fit "qmaru-convert smooth --fit (iq)" "${fit_cmd[@]}"
row peersfit "vipsthumbnail + pngquant -s1 $fit_colors" "${peers_fit_cmd[@]}"
cpu_of() { median ${cpu[$1]}; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "smooth / djpeg -scale 1/8 (cpu): $(ratio "$(cpu_of smooth)" "$(cpu_of djpeg8)");" \
  "smooth / vipsthumbnail (cpu): $(ratio "$(cpu_of smooth)" "$(cpu_of vips)");" \
  "fitted / vipsthumbnail + pngquant (cpu): $(ratio "$(cpu_of fit)" "$(cpu_of peersfit)");" \
  "one fit adds $(awk -v a="$(cpu_of fit)" -v b="$(cpu_of smooth)" 'BEGIN { printf "%.0f", a - b }') ms of cpu"
