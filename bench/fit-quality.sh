#!/usr/bin/env bash
# Makes a set of photo-like pictures (the sample photograph and ImageMagick's
# plasma fractals with grain, which look like out-of-focus photographs), smooth
# ones (blurred plasma at several sizes, gradients) and
# runs the fitting benchmarks on them at 120 x 160:
#   bench/fit-quality.sh [BUILD_DIR]     (default build; needs -DQMARU_BENCH=ON)
# QMARU_FIT_FILTER picks the benchmarks (default: all fitting ones);
# QMARU_FIT_FILTER=BM_FitAgainstPngquant sets the fitting against pngquant alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bin/qmaru_bench"
[ -x "$bench" ] || { echo "no $bench: configure with -DQMARU_BENCH=ON" >&2; exit 1; }
work=build-bench/fit
mkdir -p "$work"
pictures=("$PWD/res/sample.jpg")
for seed in 3 7 11 19; do
  out="$work/plasma-$seed.jpg"
  [ -s "$out" ] || convert -seed "$seed" -size 240x320 plasma:fractal -blur 0x2 \
      -resize 480x640! -attenuate 0.3 +noise Gaussian -quality 92 "$out"
  pictures+=("$PWD/$out")
done
# The rose of ImageMagick's built-in pictures is a real photograph.
[ -s "$work/rose.jpg" ] || convert rose: -resize 480x640! -quality 92 "$work/rose.jpg"
pictures+=("$PWD/$work/rose.jpg")
# A sharp, busy crop of the sample photograph, enlarged.
[ -s "$work/sample-crop.jpg" ] || convert res/sample.jpg -crop 120x160+60+80 +repage \
    -resize 480x640! -quality 92 "$work/sample-crop.jpg"
pictures+=("$PWD/$work/sample-crop.jpg")
# Smooth pictures, where the palette's placement shows most: blurred plasma
# at a phone camera's sizes (made small and enlarged, so that they stay
# smooth at any size) and a two-colour gradient under a radial one.
for picture in "480x640 3 2" "1200x1600 5 4" "3000x4000 9 8" "3000x4000 5 30"; do
  read -r size seed blur <<<"$picture"
  out="$work/smooth-$size-$blur.jpg"
  [ -s "$out" ] || convert -seed "$seed" -size 240x320 plasma:fractal -blur "0x$blur" \
      -resize "$size!" -quality 95 "$out"
  pictures+=("$PWD/$out")
done
[ -s "$work/gradient.jpg" ] || convert -size 1200x1600 gradient:navy-orange \
    \( -size 1200x1600 radial-gradient:white-gray40 \) -compose multiply -composite \
    -blur 0x6 -quality 95 "$work/gradient.jpg"
pictures+=("$PWD/$work/gradient.jpg")
[ -s "$work/radial.jpg" ] || convert -size 3000x4000 radial-gradient:'#f0e0a0'-'#103060' \
    -blur 0x40 -quality 95 "$work/radial.jpg"
pictures+=("$PWD/$work/radial.jpg")
QMARU_FIT_PICTURES="$(IFS=:; echo "${pictures[*]}")" \
  "$bench" --benchmark_filter="${QMARU_FIT_FILTER:-BM_Fit|BM_Readout|BM_ReduceStage}" "${@:2}"
