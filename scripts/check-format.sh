#!/usr/bin/env bash
# Fails when a C or C++ source file differs from what clang-format (root
# .clang-format) makes of it, and names each such file. ctest runs it as
# source_format; `clang-format -i FILE` mends a file it names.
set -uo pipefail
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-clang-format}"
report=$(find src tests fuzz bench plugins res \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  sort -z | xargs -0 "$clang_format" --dry-run --Werror 2>&1)
rc=$?
if [ $rc -ne 0 ]; then
  # Each deviation is reported as "FILE:LINE:COL: error: ..."; name each file once.
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  [ -n "$report" ] || echo "$clang_format failed (exit $rc)" >&2
  exit 1
fi
