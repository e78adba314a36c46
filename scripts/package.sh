#!/usr/bin/env bash
# Builds the Debian package qmaru_<version>_amd64.deb into the project folder:
#   scripts/package.sh [BUILD_DIR]        (default build-deb)
# A new BUILD_DIR is configured without the tests; an existing one is built
# as it is configured. Install the package with
#   sudo apt-get install ./qmaru_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${1:-build-deb}
if [ ! -f "$dir/CMakeCache.txt" ]; then
    options=(-DQMARU_TESTS=OFF -DQMARU_GUI=ON)
    if command -v ccache >/dev/null; then
        options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    scripts/build.sh "$dir" "${options[@]}"
else
    cmake --build "$dir" -j "$(nproc)"
fi
rm -f "$dir"/qmaru_*.deb
(cd "$dir" && cpack -G DEB)
cp "$dir"/qmaru_*.deb .
ls qmaru_*.deb
