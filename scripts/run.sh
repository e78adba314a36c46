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

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window application"
echo "cannot start here. Running the converter on the sample picture instead:"
out=build/sample-phone.png
echo "  build/bin/qmaru-convert res/sample.jpg -o $out --profile 16 --check"
echo
build/bin/qmaru-convert res/sample.jpg -o "$out" --profile 16 --check
echo
echo "Wrote $out."
