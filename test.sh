#!/usr/bin/env bash
# Installs what is missing, builds Vantile and its tests, and runs every test.
#   ./test.sh             the normal build (build/)
#   ./test.sh --sanitize  a separate AddressSanitizer + UBSan build (build-sanitize/)
#   ./test.sh --tsan      a separate ThreadSanitizer build (build-tsan/)
#   ./test.sh --fuzz      the libFuzzer targets, built with clang, AddressSanitizer
#                         and UBSan (build-fuzz/), each run a fixed number of
#                         times over its corpus
# VANTILE_WERROR=ON turns compiler warnings into errors (the CI does).
# VANTILE_JOBS caps the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"

build=build
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fuzz=
for arg in "$@"; do
  case "$arg" in
    --sanitize)
      build=build-sanitize
      config=(-DCMAKE_BUILD_TYPE=Debug -DVANTILE_SANITIZE=ON -DVANTILE_BUILD_BENCH=OFF)
      # Qt keeps a few process-lifetime allocations; leaks are checked in the
      # layers below Qt by their own tests.
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
      ;;
    --tsan)
      build=build-tsan
      config=(-DCMAKE_BUILD_TYPE=Debug -DVANTILE_TSAN=ON -DVANTILE_BUILD_BENCH=OFF)
      # Any report fails its test; the suppressions cover only Qt's and glib's
      # uninstrumented insides.
      export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$PWD/tests/tsan.supp}
      ;;
    --fuzz)
      build=build-fuzz
      fuzz=1
      config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTILE_FUZZ=ON -DVANTILE_SANITIZE=ON -DVANTILE_BUILD_BENCH=OFF
              -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
      export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
      export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
      ;;
    *) echo "usage: $0 [--sanitize | --tsan | --fuzz]" >&2; exit 2 ;;
  esac
done

./scripts/setup-deps.sh ${fuzz:+--fuzz}
cmake -S . -B "$build" -G Ninja "${config[@]}" -DVANTILE_WERROR="${VANTILE_WERROR:-OFF}" >/dev/null
jobs=${VANTILE_JOBS:-$(nproc)}
if [ -n "$fuzz" ]; then
  exec ./scripts/fuzz-smoke.sh "$build" "$jobs"
fi
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300
