#!/usr/bin/env bash
# Peak memory of a batch of eight 4 KB JPEGs whose frame headers claim
# 18000 x 18000 (about 927 MiB each once decoded), at several -j, measured
# with GNU time -v. The goal: under 1.5 GiB at any -j with the default
# --memory, where each worker holding its own picture would need 927 MiB
# times -j.
#   bench/memory-budget.sh [JOBS...]     (default 1 4 8; builds build/ if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
convert_bin="${QMARU_CONVERT:-build/bin/qmaru-convert}"
[ -x "$convert_bin" ] || { scripts/build.sh build >/dev/null; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)"; exit 1; }
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 4 8)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
# The sample's first 4096 bytes with its frame size patched: the decoder
# allocates the whole frame, then finds the data cut short.
python3 - "$work/in" <<'PY'
import struct, sys
data = bytearray(open('res/sample.jpg', 'rb').read())
sof = min(i for i in (data.find(b'\xff\xc0'), data.find(b'\xff\xc2')) if i >= 0)
struct.pack_into('>HH', data, sof + 5, 18000, 18000)
for k in range(8):
    open(f'{sys.argv[1]}/huge{k}.jpg', 'wb').write(bytes(data[:4096]))
PY

printf '%-6s %10s %10s\n' "-j" "peak MiB" "seconds"
for j in "${jobs[@]}"; do
  rm -rf "$work/out"
  /usr/bin/time -v -o "$work/time" "$convert_bin" "$work/in" -o "$work/out" -j "$j" \
      >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  peak=$(awk -F': ' '/Maximum resident/ { print int($2 / 1024) }' "$work/time")
  secs=$(awk -F': ' '/Elapsed/ { n = split($2, t, ":"); s = 0;
                                  for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
  printf '%-6s %10s %10s\n' "$j" "$peak" "$secs"
done
