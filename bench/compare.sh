#!/usr/bin/env bash
# Times qmaru-convert on a 4000 x 3000 photo-like JPEG against libjpeg-turbo's
# djpeg (decoding alone, in full and at 1/8) and ImageMagick doing the same
# sample-and-reduce job, and prints the medians side by side with the peak
# memory of each converter run. The goals: nearest within 1.3 x djpeg's full
# decode, --resample smooth (decoding at a reduced size) within 0.7 x, its
# peak memory far below the 36 MB of the full picture.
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

time_ms() { # command... ; prints the wall time of one run in milliseconds
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  awk -v d="$((t1 - t0))" 'BEGIN { printf "%.1f", d / 1e6 }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

peak_mb() { # command... ; prints the peak resident memory in MB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}

nearest_cmd=("$convert_bin" "$photo" -p "$profile" -f "$format" -o "$work/out.png")
smooth_cmd=("$convert_bin" "$photo" -p "$profile" -f "$format" --resample smooth -o "$work/smooth.png")
# Interleaved rounds, so that a busy moment of the machine falls on all alike.
t_nearest=() t_smooth=() t_djpeg=() t_djpeg8=() t_im=()
for ((round = 0; round < runs; round++)); do
  t_nearest+=("$(time_ms "${nearest_cmd[@]}")")
  t_smooth+=("$(time_ms "${smooth_cmd[@]}")")
  t_djpeg+=("$(time_ms djpeg -outfile /dev/null "$photo")")
  t_djpeg8+=("$(time_ms djpeg -scale 1/8 -outfile /dev/null "$photo")")
  t_im+=("$(time_ms "$magick" "$photo" -sample "${size}!" -colors "$colors" "png8:$work/im.png")")
done
ours=$(median "${t_nearest[@]}")
smooth=$(median "${t_smooth[@]}")
djpeg_ms=$(median "${t_djpeg[@]}")
djpeg8_ms=$(median "${t_djpeg8[@]}")
im=$(median "${t_im[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "4000x3000 JPEG, profile $profile ($size), format $format ($colors colours), median of $runs runs:"
printf '%-30s %10s %10s %10s\n' "" "ms" "x djpeg" "peak MB"
printf '%-30s %10s %10s %10s\n' "djpeg (full decode)" "$djpeg_ms" "1.00" "$(peak_mb djpeg -outfile /dev/null "$photo")"
printf '%-30s %10s %10s %10s\n' "djpeg -scale 1/8" "$djpeg8_ms" "$(ratio "$djpeg8_ms" "$djpeg_ms")" \
  "$(peak_mb djpeg -scale 1/8 -outfile /dev/null "$photo")"
printf '%-30s %10s %10s %10s\n' "qmaru-convert (nearest)" "$ours" "$(ratio "$ours" "$djpeg_ms")" \
  "$(peak_mb "${nearest_cmd[@]}")"
printf '%-30s %10s %10s %10s\n' "qmaru-convert --resample smooth" "$smooth" "$(ratio "$smooth" "$djpeg_ms")" \
  "$(peak_mb "${smooth_cmd[@]}")"
printf '%-30s %10s %10s %10s\n' "ImageMagick -sample -colors" "$im" "$(ratio "$im" "$djpeg_ms")" "-"
