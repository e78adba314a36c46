#!/usr/bin/env bash
# Sets up, builds, and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
echo
echo "Built: build/bin (the window application and the converter come with later work)."
ls build/bin
