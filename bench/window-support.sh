# Shared by the window benchmarks (sourced, not run).

# need_packages PACKAGE...: installs the missing ones (benchmark tools and
# peers only; nothing here is linked into Vantile).
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return
  echo "installing ${missing[*]} (benchmark tools)" >&2
  local sudo=
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# fresh_profile DIR [steady]: a new HOME and XDG folders under DIR for
# `vantile`, past its first-launch tour, with bash prompting "$ "; `steady`
# asks every terminal for a steady block cursor (a blinking one changes the
# picture by itself).
fresh_profile() {
  local dir=$1 steady=${2:-}
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
  export XDG_STATE_HOME=$dir/state XDG_RUNTIME_DIR=$dir/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/com.keldrin.vantile" && chmod 700 "$XDG_RUNTIME_DIR"
  echo '{"hasLaunchedBefore": true}' >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
  printf '%s\n' 'PS1="$ "' >"$HOME/.bashrc"
  [[ -z $steady ]] || printf '%s\n' "printf '\\033[2 q'" >>"$HOME/.bashrc"
}

# wait_window PATTERN [PID]: prints the id of the first visible window whose
# name matches PATTERN (of PID when given), waiting up to ten seconds.
wait_window() {
  local pattern=$1 pid=${2:-} window= _
  for _ in $(seq 1 2000); do
    if [[ -n $pid ]]; then
      window=$(xdotool search --onlyvisible --pid "$pid" --name "$pattern" 2>/dev/null | head -n 1 || true)
    else
      window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    fi
    [[ -n $window ]] && { echo "$window"; return 0; }
    sleep 0.005
  done
  return 1
}
