#!/usr/bin/env bash
# Builds every libFuzzer target in BUILD (configured with -DVANTILE_FUZZ=ON)
# and runs each over its corpus (RUNS more mutated inputs, 0 by default, so
# that the check is the same on every run), so that a target that stops
# building or a corpus input that now fails stops the check. New inputs a
# longer run finds go to a scratch folder, not the source tree:
#   FUZZ_RUNS=20000 scripts/fuzz-smoke.sh build-fuzz
#   scripts/fuzz-smoke.sh BUILD [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD [JOBS]}
jobs=${2:-$(nproc)}

# target, runs beyond the corpus, corpus folders (after the scratch one),
# extra options. A run of the session's road feeds two sessions.
targets=(
  "styling_fuzz|0|tests/fuzz/corpus|"
  "line_model_fuzz|0|tests/fuzz/line-model-corpus|-dict=tests/fuzz/line-model.dict"
  "live_line_editor_fuzz|0|tests/fuzz/live-line-editor-corpus|-dict=tests/fuzz/live-line-editor.dict"
  "inline_region_fuzz|0|tests/fuzz/inline-region-corpus|-dict=tests/fuzz/inline-region.dict"
  "screen_buffer_fuzz|0|tests/fuzz/screen-buffer-corpus|-dict=tests/fuzz/screen-buffer.dict"
  "json_stream_fuzz|1000||"
  "session_road_fuzz|0|tests/fuzz/session-road-corpus tests/tools/prompt-sessions|-max_len=4096"
)
names=()
for t in "${targets[@]}"; do names+=("${t%%|*}"); done
cmake --build "$build" --parallel "$jobs" --target "${names[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
# Sessions never touch the user's own settings.
for d in XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME; do
  export "$d=$scratch/home/$d"
  mkdir -p "${!d}"
done
for t in "${targets[@]}"; do
  IFS='|' read -r name runs corpora options <<<"$t"
  runs=${FUZZ_RUNS:-$runs}
  mkdir -p "$scratch/$name"
  started=$(date +%s)
  # shellcheck disable=SC2086 # the corpora and options are lists
  if ! "$build/tests/fuzz/$name" -seed=1 -runs="$runs" -artifact_prefix="$scratch/" $options \
      "$scratch/$name" $corpora \
      >"$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log" >&2
    echo "fuzz: $name failed" >&2
    exit 1
  fi
  echo "fuzz: $name: $runs runs in $(( $(date +%s) - started )) s"
done
