#!/usr/bin/env bash
# The settings window on the real program, in a private Xvfb display with a
# fresh HOME and XDG folders, once in the light and once in the dark
# appearance:
#   tools/screenshots/settings.sh BUILD_DIR OUTDIR [STEP...]
# Each step is a function step_NAME below, run in order against one running
# program (main window at 0,0); with no STEP given, every step in STEPS runs.
# Shots are OUTDIR/APPEARANCE-NAME.png. A later step is one more function
# and one more word in STEPS. APPEARANCES="dark" (or "light") runs only one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/screenshot-env.sh"
begin_app_scenario "$@"
shift 2
STEPS=(menu sidebar-widgets gear sidebar-gear tabs legal-sheets general size-accent wheel colours terminal rings shortcuts about welcome calendar notes)
# The calendar's day popover low on a maximised window and paging with it open.
STEPS+=(calendar-low calendar-paging)
(($# > 0)) && STEPS=("$@")
# Past the welcome tour: these steps start from the main window.
printf '{"defaultShell": "/bin/bash", "hasLaunchedBefore": true}\n' \
  >"$XDG_CONFIG_HOME/com.keldrin.vantile/defaults.json"

for appearance in ${APPEARANCES:-light dark}; do
  VANTILE_APPEARANCE=$appearance xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
    set -euo pipefail
    source "$1/scripts/lib/screenshot-env.sh"
    source "$1/tools/screenshots/settings-steps.sh"
    source "$1/tools/screenshots/card-steps.sh"
    out=$2 appearance=$4
    open_vantile_window "$3"
    sleep 2
    for step in $5; do
      "step_${step//-/_}"
    done
  ' bash "$root" "$outdir" "$build" "$appearance" "${STEPS[*]}"
done
