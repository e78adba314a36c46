#!/usr/bin/env bash
# Processor time and peak memory of the converter on hostile files: profiles
# that chain thousands of elements or curve pieces (the fuzz seeds), a HEIF
# file declaring 20,000 items, and a batch of 35-byte GIFs whose logical
# screens make 1 GB pictures, at several -j. Each line: seconds of processor
# time (user + system), peak resident memory in MiB, and the exit status.
#   bench/hostile-input.sh        (needs /usr/bin/time and /usr/bin/python3)
set -uo pipefail
cd "$(dirname "$0")/.."
convert_bin="${QMARU_CONVERT:-build/bin/qmaru-convert}"
[ -x "$convert_bin" ] || scripts/build.sh build >/dev/null
work=build-bench/hostile
rm -rf "$work" && mkdir -p "$work/gifs"

/usr/bin/python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
def box(t, payload): return struct.pack('>I4s', 8 + len(payload), t) + payload
def full(t, v, f, payload): return box(t, struct.pack('>I', (v << 24) | f) + payload)
# 20,000 HEVC items, each with its size and decoder configuration.
n = 20000
ids = range(1, n + 1)
infes = b''.join(full(b'infe', 2, 0, struct.pack('>HH', i, 0) + b'hvc1\0') for i in ids)
iinf = full(b'iinf', 0, 0, struct.pack('>H', n) + infes)
iloc = full(b'iloc', 0, 0, bytes([0x44, 0]) + struct.pack('>H', n) +
            b''.join(struct.pack('>HHHII', i, 0, 1, 0, 0) for i in ids))
ispe = full(b'ispe', 0, 0, struct.pack('>II', 64, 64))
hvcc = box(b'hvcC', bytes([1, 1, 0x60, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 0x5d, 0xf0, 0, 0xfc, 0xfd,
                           0xf8, 0xf8, 0, 0, 0x0f, 0]))
ipma = full(b'ipma', 0, 0, struct.pack('>I', n) +
            b''.join(struct.pack('>HB', i, 2) + bytes([0x81, 0x82]) for i in ids))
meta = full(b'meta', 0, 0, full(b'hdlr', 0, 0, bytes(4) + b'pict' + bytes(13)) +
            full(b'pitm', 0, 0, struct.pack('>H', 1)) + iinf + iloc +
            box(b'iprp', box(b'ipco', ispe + hvcc) + ipma))
open(work + '/items.heic', 'wb').write(box(b'ftyp', b'heic' + bytes(4) + b'mif1heic') + meta)
# A 1 x 1 frame on an 18918 x 18918 logical screen: 35 bytes, a 1 GB picture.
s = struct.pack('<H', 18918)
gif = b'GIF89a' + s + s + bytes([0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0,
                                  0, 2, 2, 0x44, 1, 0, 0x3B])
for i in range(4):
    open('%s/gifs/screen%d.gif' % (work, i), 'wb').write(gif)
PY

measure() { # label, converter arguments...
  local label=$1
  shift
  /usr/bin/time -q -o "$work/time" -f '%U %S %M %x' "$convert_bin" "$@" >/dev/null 2>&1
  read -r user sys peak status < <(tail -1 "$work/time")
  awk -v l="$label" -v u="$user" -v s="$sys" -v p="$peak" -v x="$status" \
    'BEGIN { printf "%-44s %7.2f s %8.1f MiB  exit %s\n", l, u + s, p / 1024, x }'
}

printf '%-44s %9s %12s\n' file "CPU" "peak"
measure "PNG, 10,000 chained matrices" fuzz/corpus/png/icc-matrix-chain.png -o "$work/a.png"
measure "PNG, curves of 20,000 pieces" fuzz/corpus/png/icc-curve-segments.png -o "$work/b.png"
measure "JPEG APP2, 5,000 chained matrices" fuzz/corpus/jpeg/icc-matrix-chain.jpg -o "$work/c.png"
measure "HEIF, 20,000 items" "$work/items.heic" -o "$work/d.png"
for j in 1 4 8; do
  measure "4 GIFs of 18918 x 18918, -j $j" "$work/gifs" -p 1 -j "$j" -o "$work/out$j/"
  measure "  the same with --memory 512M" "$work/gifs" -p 1 -j "$j" --memory 512M -o "$work/m$j/"
done
