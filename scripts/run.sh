#!/usr/bin/env bash
# Sets up, builds, and starts the window application. Without a display it
# says so and runs the converter on the sample picture instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/qmaru
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the window application"
echo "needs one. Running the converter on the sample picture instead."
echo
sample=""
for candidate in res/sample.jpg res/sample.png tests/fixtures/sample.jpg tests/fixtures/sample.png; do
  if [ -f "$candidate" ]; then sample="$candidate"; break; fi
done
if [ ! -x build/bin/qmaru-convert ] || [ -z "$sample" ]; then
  echo "The converter or the sample picture is not part of this build yet."
  exit 0
fi
out="build/sample-phone.png"
build/bin/qmaru-convert "$sample" "$out"
echo "Wrote $out"
