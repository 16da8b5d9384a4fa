#!/usr/bin/env bash
# Configures and builds the Release folder that run.sh starts and that
# `cmake --install` installs from: every default target, so the program, its
# rendered icons and its manual are all there.
#   scripts/build-release.sh [BUILD_DIR] [--configure-only]   (default build-release)
set -euo pipefail
build=build-release
configure_only=false
for arg in "$@"; do
  case "$arg" in
    --configure-only) configure_only=true ;;
    -*) echo "usage: $0 [BUILD_DIR] [--configure-only]" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTILE_BUILD_TESTS=OFF -DVANTILE_BUILD_BENCH=OFF >/dev/null
$configure_only || cmake --build "$build" --parallel
