#!/usr/bin/env bash
# Installs what is missing, builds Vantile in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup-deps.sh
./scripts/build-release.sh build-release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found (DISPLAY or WAYLAND_DISPLAY); try: xvfb-run -a ./run.sh" >&2
fi
exec ./build-release/vantile "$@"
