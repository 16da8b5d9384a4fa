# Shared by the screenshot scripts: the tools they need and a private home.
# Source it; it defines functions only.

# Installs xvfb-run, xdotool and ImageMagick's import through the set-up
# script when one is missing.
ensure_screenshot_tools() {
  local missing=() tool
  for tool in xvfb-run:xvfb xdotool:xdotool import:imagemagick; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool##*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "screenshot: installing ${missing[*]}" >&2
  "$(dirname "${BASH_SOURCE[0]}")/../setup-deps.sh" --screenshots
}

# Points the XDG folders (and HOME when asked: use_private_xdg DIR home) at DIR,
# so a run never reads or writes the user's settings.
use_private_xdg() {
  local dir=$1
  export XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state
  export XDG_RUNTIME_DIR=$dir/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ "${2:-}" = home ]; then
    export HOME=$dir/home
    mkdir -p "$HOME"
  fi
}

# Prints the id of the first visible window whose name matches the pattern,
# waiting up to 10 s; fails when none appears. Inside the X display.
wait_for_window() {
  local window=
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  echo "screenshot: no window named $1 appeared" >&2
  return 1
}
# The scenarios drive their display from a `bash -c` under xvfb-run, whose
# sh drops exported functions: that shell sources this file again from here.
SCREENSHOT_LIB=$(realpath "${BASH_SOURCE[0]}")
export SCREENSHOT_LIB

# The start every pane-tool scenario in tools/screenshots/ shares: BUILD_DIR and
# OUTDIR from its arguments (sets build and outdir), the pane tool checked
# (pane), and a private HOME and XDG folders removed at exit (home).
begin_pane_scenario() {
  build=$(realpath "${1:?build dir}")
  outdir=$(realpath -m "${2:?output dir}")
  mkdir -p "$outdir"
  pane=$build/vantile-pane
  [[ -x $pane ]] || { echo "missing $pane: build it first" >&2; exit 1; }
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  use_private_xdg "$home" home
}

# The start every scenario of the whole program shares: BUILD_DIR and OUTDIR
# from its arguments (sets build and outdir), the program checked, a private
# HOME and XDG folders removed at exit (home), and bash with a plain prompt
# as the shell, which keeps the shots' prompts predictable.
begin_app_scenario() {
  build=$(realpath "${1:?build dir}")
  outdir=$(realpath -m "${2:?output dir}")
  mkdir -p "$outdir"
  [[ -x $build/vantile ]] || { echo "missing $build/vantile: build it first" >&2; exit 1; }
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  use_private_xdg "$home" home
  printf 'PS1="user@host:\\w\\$ "\n' >"$HOME/.bashrc"
  mkdir -p "$XDG_CONFIG_HOME/com.keldrin.vantile"
  printf '{"defaultShell": "/bin/bash"}\n' >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
}

# Starts the program from BUILD_DIR in this display, ended at exit; sets app
# and window (its main window, moved to the top-left and focused). Inside the
# X display.
open_vantile_window() {
  "$1/vantile" & app=$!
  trap "kill $app 2>/dev/null || true" EXIT
  window=$(wait_for_window "^Vantile$")
  xdotool windowmove "$window" 0 0
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}
