#!/usr/bin/env bash
# How close the two resamplers come to an area-averaged reference: four
# photo-like pictures, a 3:4 selection of each turned into a full-colour
# 120 x 160 phone image by qmaru-convert with --resample nearest and smooth,
# and the same selection shrunk by ImageMagick's box filter as the reference.
# Prints the PSNR (dB, higher is closer) of each output against it. Smooth
# runs twice: from the JPEG (decoded at a reduced size) and from the same
# picture as PNG (decoded in full).
#   bench/quality.sh            (builds build/ if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
convert_bin="${QMARU_CONVERT:-build/bin/qmaru-convert}"
[ -x "$convert_bin" ] || { scripts/build.sh build >/dev/null; }
magick=/usr/bin/convert
work=build-bench/quality
mkdir -p "$work"

# name, size, how to draw it: soft shapes with grain, fine lines that alias,
# rings about as fine as the shrink step, and grain over soft shapes.
pictures=(
  "plasma 4000x3000 -size 1000x750 plasma:fractal -seed 4 -blur 0x1 -resize 4000x3000! -attenuate 0.4 +noise Gaussian"
  "lines 4000x3000 -size 4000x3000 pattern:hs_diagcross -blur 0x0.6 ( -size 4000x3000 gradient:orange-navy ) -compose multiply -composite"
  "rings 3264x2448 -size 3264x2448 radial-gradient: -function sinusoid 120,0 ( -size 3264x2448 plasma:green-tan -seed 9 ) -compose overlay -composite"
  "grain 2592x1944 -size 648x486 plasma:fractal -seed 17 -resize 2592x1944! -attenuate 1.2 +noise Gaussian -sharpen 0x1"
)

printf '%-8s %-12s %10s %14s %14s\n' picture size nearest "smooth (jpeg)" "smooth (png)"
for entry in "${pictures[@]}"; do
  read -r name size recipe <<<"$entry"
  jpg="$work/$name.jpg" png="$work/$name.png"
  if [ ! -s "$jpg" ]; then
    # shellcheck disable=SC2086 # the recipe is a list of ImageMagick words
    "$magick" $recipe -quality 92 "$jpg"
  fi
  [ -s "$png" ] || "$magick" "$jpg" "$png"
  w=${size%x*} h=${size#*x}
  # The largest 3:4 rectangle, centred.
  if ((w * 4 > h * 3)); then sh=$h sw=$((h * 3 / 4)); else sw=$w sh=$((w * 4 / 3)); fi
  sl=$(((w - sw) / 2)) st=$(((h - sh) / 2))
  sel="$sl,$st,$((sl + sw)),$((st + sh))"
  "$magick" "$png" -crop "${sw}x${sh}+${sl}+${st}" +repage -filter Box -resize '120x160!' \
      "$work/$name-ref.png"
  psnr() { # output ; PSNR against the reference
    compare -metric PSNR "$1" "$work/$name-ref.png" null: 2>&1 | awk '{ print $1 }'
  }
  run() { # input output mode
    "$convert_bin" "$1" -p 22 -f 10 --lock --select "$sel" --resample "$3" -o "$2" >/dev/null
  }
  run "$jpg" "$work/$name-nearest.png" nearest
  run "$jpg" "$work/$name-smooth.png" smooth
  run "$png" "$work/$name-smooth-png.png" smooth
  printf '%-8s %-12s %10s %14s %14s\n' "$name" "$size" "$(psnr "$work/$name-nearest.png")" \
    "$(psnr "$work/$name-smooth.png")" "$(psnr "$work/$name-smooth-png.png")"
done
