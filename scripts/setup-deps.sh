#!/usr/bin/env bash
# Installs the Debian packages Vantile needs to build, test and run, then makes
# sure the en_US.UTF-8 locale exists. Does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  # The window asks the X server whether a compositor runs.
  libxcb1-dev
  libicu-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  zsh bash fish locales
  # Time-zone data: the calendar's tests run under named zones.
  tzdata
  less vim
  fonts-jetbrains-mono fonts-dejavu-core fonts-materialdesignicons-webfont
  # Fallbacks the output view draws wide characters and emoji with.
  fonts-wqy-microhei fonts-noto-color-emoji
  xvfb xauth
  # The install test checks the desktop entry with desktop-file-validate.
  desktop-file-utils
  # The notes preview parses inline markdown with md4c; time tests need zones.
  libmd4c-dev tzdata
)
# The screenshot scripts also drive windows and save images; the fuzz
# targets need clang and its fuzzer runtime.
case "${1:-}" in
  --screenshots) packages+=(xdotool imagemagick xclip) ;;
  --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else echo "setup: need root (or sudo) to run: $*" >&2; return 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qiE '^en_US\.utf-?8$'; then
  echo "setup: generating the en_US.UTF-8 locale"
  if [ -f /etc/locale.gen ] && grep -qE '^#? *en_US.UTF-8 UTF-8' /etc/locale.gen; then
    as_root sed -i -E 's/^# *(en_US.UTF-8 UTF-8)/\1/' /etc/locale.gen
  else
    echo 'en_US.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen >/dev/null || echo "setup: locale-gen failed; shells will get C.UTF-8" >&2
fi
