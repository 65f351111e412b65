#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, the fuzz preset) and runs each for a share of SECONDS
# (default 90): the host-script reader gets a third, the vessel, world and scenario file
# readers and the module's scenario block reader a sixth each. Seeds come from examples/ and fuzz/corpus/; what a run finds is kept in build/fuzz/corpus
# for the next run, and a failing input in build/fuzz/artifacts. Exit status 1 on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 5)); then
  echo "usage: scripts/fuzz.sh [SECONDS, at least 5]" >&2
  exit 2
fi
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" \
  --target replay_script_fuzz vessel_file_fuzz world_file_fuzz scenario_file_fuzz saved_block_fuzz
bin=build/fuzz/fuzz
mkdir -p build/fuzz/artifacts
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
run() {  # NAME SECONDS SEED_DIR
  local name=$1 time=$2 seeds=$3 log=build/fuzz/$1.log
  mkdir -p "build/fuzz/corpus/$name"
  echo "== $name for ${time} s"
  if "$bin/$name" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix=build/fuzz/artifacts/"$name"- "build/fuzz/corpus/$name" "$seeds" >"$log" 2>&1; then
    echo "$name: $(grep -o 'Done [0-9]* runs' "$log" | tail -1 | tr -dc '0-9') executions, all clean"
  else
    echo "$name: FAILED, see $log and build/fuzz/artifacts/"
    tail -30 "$log"
    status=1
  fi
}
run replay_script_fuzz $((seconds / 3)) examples
run vessel_file_fuzz $((seconds / 6)) fuzz/corpus/vessel
run world_file_fuzz $((seconds / 6)) fuzz/corpus/world
run scenario_file_fuzz $((seconds / 6)) fuzz/corpus/scenario
run saved_block_fuzz $((seconds / 6)) fuzz/corpus/saved_block
exit $status
