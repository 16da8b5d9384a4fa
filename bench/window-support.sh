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

# fresh_profile DIR [steady] [SHELL_PATH]: a new HOME and XDG folders under
# DIR for `vantile`, past its first-launch tour, with bash prompting "$ ";
# `steady` asks every terminal for a steady block cursor (a blinking one
# changes the picture by itself). Its panes run SHELL_PATH (/bin/bash by
# default), stored as the profile's default shell: `vantile` takes its shell
# from its settings or the password database, never from $SHELL. bash under
# another name (a link) gets no shell integration.
fresh_profile() {
  local dir=$1 steady=${2:-} shell=${3:-/bin/bash}
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
  export XDG_STATE_HOME=$dir/state XDG_RUNTIME_DIR=$dir/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/com.keldrin.vantile" && chmod 700 "$XDG_RUNTIME_DIR"
  printf '{"hasLaunchedBefore": true, "defaultShell": "%s"}\n' "$shell" >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"
  printf '%s\n' 'PS1="$ "' >"$HOME/.bashrc"
  [[ -z $steady ]] || printf '%s\n' "printf '\\033[2 q'" >>"$HOME/.bashrc"
  # A shell without the integration starts as a login shell: the same start.
  printf '%s\n' '. "$HOME/.bashrc"' >"$HOME/.bash_profile"
}

# one_pane_layout: run after fresh_profile; the window opens on a custom
# 1x1 grid (one pane) instead of Grid 4, as a restored session would.
one_pane_layout() {
  mkdir -p "$XDG_CACHE_HOME"
  printf '%s\n' '{"layoutType": "Custom", "customGridRows": 1, "customGridColumns": 1, "panes": [],
    "showLeftSidebar": true, "showRightSidebar": true, "isLayoutsCollapsed": false, "isQuickActionsCollapsed": false}' \
    >"$XDG_CACHE_HOME/com.vantile.sessionrestore.json"
}

# wait_window PATTERN [PID]: prints the id of the first visible window whose
# name matches PATTERN and, when PID is given, that PID's own (both must hold:
# without --all xdotool takes either), waiting up to ten seconds.
wait_window() {
  local pattern=$1 pid=${2:-} window= _
  for _ in $(seq 1 2000); do
    if [[ -n $pid ]]; then
      window=$(xdotool search --all --onlyvisible --pid "$pid" --name "$pattern" 2>/dev/null | head -n 1 || true)
    else
      window=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    fi
    [[ -n $window ]] && { echo "$window"; return 0; }
    sleep 0.005
  done
  return 1
}

# fit_window WINDOW SIZE_FILE COLSxROWS: resizes WINDOW until the terminal
# that keeps "COLS ROWS" in SIZE_FILE (bench/peers/throughput-writer.c does)
# has that size; a window holding several panes grows by what its active pane
# needs. Fails when it cannot get there.
fit_window() {
  local window=$1 file=$2 want=$3 wantCols wantRows
  wantCols=${want%x*} wantRows=${want#*x}
  # The size once it has held still for half a second (a resize settles in
  # steps).
  settled() {
    local last= same=0 now _
    for _ in $(seq 1 100); do
      now=$(cat "$file" 2>/dev/null || true)
      if [[ -n $now && $now == "$last" ]]; then
        ((++same >= 10)) && { echo "$now"; return; }
      else
        same=0 last=$now
      fi
      sleep 0.05
    done
    echo "$last"
  }
  geometry() { xdotool getwindowgeometry --shell "$window" | awk -F= '/^WIDTH/ { w = $2 } /^HEIGHT/ { h = $2 } END { print w, h }'; }
  local cols0 rows0 cols rows width0 height0 width height
  read -r cols0 rows0 < <(settled)
  read -r width0 height0 < <(geometry)
  xdotool windowsize --sync "$window" $((width0 + 400)) $((height0 + 400)) 2>/dev/null || xdotool windowsize "$window" $((width0 + 400)) $((height0 + 400))
  read -r cols rows < <(settled)
  ((cols > cols0 && rows > rows0)) || return 1
  # Window pixels per cell of the pane.
  local perCol perRow
  perCol=$(awk -v d=$((cols - cols0)) 'BEGIN { print 400 / d }')
  perRow=$(awk -v d=$((rows - rows0)) 'BEGIN { print 400 / d }')
  width=$((width0 + 400)) height=$((height0 + 400))
  # far off: a step of whole cells; one cell off: half a cell, then halves of
  # that, until the edge between two sizes is found.
  step() { # PIXELS PER_CELL OFF STEP_VARIABLE
    local off=$3 pixels
    if ((off > 1 || off < -1)); then
      awk -v w="$1" -v p="$2" -v d="$off" 'BEGIN { printf "%d", w + (d + (d > 0 ? 0.5 : -0.5)) * p }'
    elif ((off != 0)); then
      pixels=${!4}
      awk -v w="$1" -v s="$pixels" -v d="$off" 'BEGIN { s = s < 1 ? 1 : s; printf "%d", w + (d > 0 ? s : -s) }'
    else
      echo "$1"
    fi
  }
  local colStep rowStep _
  colStep=$(awk -v p="$perCol" 'BEGIN { printf "%d", p / 2 }')
  rowStep=$(awk -v p="$perRow" 'BEGIN { printf "%d", p / 2 }')
  for _ in $(seq 1 12); do
    [[ $cols == "$wantCols" && $rows == "$wantRows" ]] && return 0
    width=$(step "$width" "$perCol" $((wantCols - cols)) colStep)
    height=$(step "$height" "$perRow" $((wantRows - rows)) rowStep)
    (((wantCols - cols) ** 2 == 1)) && colStep=$(((colStep + 1) / 2))
    (((wantRows - rows) ** 2 == 1)) && rowStep=$(((rowStep + 1) / 2))
    xdotool windowsize "$window" "$width" "$height"
    read -r cols rows < <(settled)
  done
  [[ $cols == "$wantCols" && $rows == "$wantRows" ]]
}
