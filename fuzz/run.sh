#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for SECONDS (default 30), starting
# from its seed corpus. Exits non-zero when any target finds a fault; the
# input that caused it is left as fuzz/crash-TARGET-*.
#   fuzz/run.sh [SECONDS] [TARGET...]   targets: bmp png jpeg packed_dib
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bmp png jpeg packed_dib)

out=build-fuzz
mkdir -p "$out/obj"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
flags="-std=c++20 -g -O1 -Isrc $san"

# The picture core without the plug-in branch: only what the targets reach is
# linked from the archive.
objs=()
for src in src/image/*.cpp src/platform/*.cpp; do
  obj="$out/obj/$(echo "$src" | tr / _).o"
  if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ] || [ fuzz/run.sh -nt "$obj" ]; then
    clang++ $flags -fsanitize=fuzzer-no-link -c "$src" -o "$obj" || exit 1
  fi
  objs+=("$obj")
done
rm -f "$out/libfuzzcore.a"
ar rcs "$out/libfuzzcore.a" "${objs[@]}" || exit 1

status=0
for t in "${targets[@]}"; do
  case "$t" in
    bmp) src=fuzz/FuzzBmp.cpp ;;
    png) src=fuzz/FuzzPng.cpp ;;
    jpeg) src=fuzz/FuzzJpeg.cpp ;;
    packed_dib) src=fuzz/FuzzPackedDib.cpp ;;
    *) echo "unknown target: $t" >&2; exit 2 ;;
  esac
  clang++ $flags -fsanitize=fuzzer "$src" "$out/libfuzzcore.a" -lpng -ljpeg -o "$out/fuzz_$t" || exit 1
  work="fuzz/corpus-run/$t"
  mkdir -p "$work"
  echo "== $t: ${seconds}s =="
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  "$out/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2560 -artifact_prefix="fuzz/crash-$t-" -print_final_stats=1 \
      >"$out/fuzz_$t.log" 2>&1
  rc=$?
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|Done [0-9]+ runs" "$out/fuzz_$t.log" | sed 's/^/  /'
  if [ $rc -ne 0 ]; then
    echo "  FOUND A FAULT (exit $rc); log: $out/fuzz_$t.log" >&2
    grep -E "ERROR|SUMMARY|runtime error" "$out/fuzz_$t.log" | head -5 >&2
    status=1
  fi
done
exit $status
