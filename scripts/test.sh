#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then everything again
# under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
unset XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 0700 "$tmp/runtime" "$tmp/config"
export XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config"

status=0
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$(nproc)") || status=1

echo "== sanitizer build =="
scripts/build.sh build-asan -DQMARU_SANITIZE=ON -DQMARU_GUI=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
(cd build-asan && ctest --output-on-failure -j "$(nproc)") || status=1

exit $status
