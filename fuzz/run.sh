#!/usr/bin/env bash
# Builds the fuzz targets (CMake option QMARU_FUZZ) with clang's libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer and runs each for
# SECONDS (default 30), starting from its seed corpus. Exits non-zero when any
# target finds a fault; the input that caused it is saved in
# fuzz/crashes/TARGET/, where ctest replays it from then on.
#   fuzz/run.sh [SECONDS] [TARGET...]   targets: bmp png jpeg packed_dib
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(bmp png jpeg packed_dib)

out=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DQMARU_FUZZ=ON -DQMARU_SANITIZE=ON -DQMARU_GUI=OFF -DQMARU_TESTS=OFF >/dev/null || exit 1
cmake --build "$out" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" || exit 1

status=0
for t in "${targets[@]}"; do
  work="fuzz/corpus-run/$t"
  mkdir -p "$work" "fuzz/crashes/$t"
  echo "== $t: ${seconds}s =="
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  "$out/bin/fuzz_$t" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2560 -artifact_prefix="fuzz/crashes/$t/" -print_final_stats=1 \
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
