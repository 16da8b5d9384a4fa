#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over our sources, using the
# compile commands of build/ (built first, so generated files exist). Exits 1
# when anything is found. Too slow for every test run, so it stays out of ctest.
#   scripts/tidy.sh                          src, tools, bench and tests
#   scripts/tidy.sh src/platform src/app     only these folders
# VANTILE_JOBS caps the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
jobs=${VANTILE_JOBS:-$(nproc)}

if ! command -v run-clang-tidy >/dev/null 2>&1; then
  echo "tidy: run-clang-tidy not found; install it with: apt-get install clang-tidy" >&2
  exit 2
fi

folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(src tools bench tests)
pattern="^$root/($(IFS='|'; echo "${folders[*]%/}"))/"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "$jobs" >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The exit status of run-clang-tidy tells only whether clang-tidy ran; the
# findings are counted from its output.
run-clang-tidy -p "$build" -j "$jobs" -quiet "$pattern" 2>&1 | sed -E 's/\x1b\[[0-9;]*m//g' >"$log" || true
grep -vE '^(clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)' "$log" || true

# A finding in a header shows once per file that includes it.
findings=$({ grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' "$log" || true; } | sort -u | wc -l)
if [ "$findings" -gt 0 ]; then
  echo "tidy: $findings finding(s)" >&2
  exit 1
fi
echo "tidy: clean"
