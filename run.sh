#!/usr/bin/env bash
# Installs what is missing, builds Vantile in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTILE_BUILD_TESTS=OFF -DVANTILE_BUILD_BENCH=OFF >/dev/null
cmake --build build-release --parallel --target vantile
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found (DISPLAY or WAYLAND_DISPLAY); try: xvfb-run -a ./run.sh" >&2
fi
exec ./build-release/vantile "$@"
