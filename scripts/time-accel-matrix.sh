#!/usr/bin/env bash
# Flies the pairs (bench/pairs.txt) and the bench (bench/trips.txt) at 60 frames a second under
# time acceleration: 10x for the whole trip, 10x in the cruise only, 100x in the cruise only,
# on both host generations, on the terrain; for each run one line of counts per distance band
# and the table of the trips that did not land (scripts/matrix.sh does the counting).
#
#   scripts/time-accel-matrix.sh [kst fly options]      e.g. --flat
#
# KST names the binary (default build/release/tools/kst), JOBS the trips flown at once.
set -euo pipefail
cd "$(dirname "$0")/.."
settings=("10" "10@cruise,1@descent" "100@cruise,1@descent")
for host in 2016 2024; do
  for accel in "${settings[@]}"; do
    for trips in bench/pairs.txt bench/trips.txt; do
      echo "#### --host $host --time-accel $accel, $trips"
      MATRIX_RUNS=60 MATRIX_TRIPS=$trips scripts/matrix.sh --host "$host" --time-accel "$accel" "$@"
    done
  done
done
