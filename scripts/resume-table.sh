#!/usr/bin/env bash
# Flies every trip of a trips file (default bench/trips.txt) whole, then saved at 10 %, 50 % and
# 90 % of its flight time (kst fly --save-at) and resumed from the saved scenario (kst fly
# --scenario), and prints one row per save: the save's time and the mode flown then, the
# resumed trip's outcome, touchdown distance from the pad, sink rate and flight time beside
# the uninterrupted trip's, and whether the resumed one holds: the same outcome, touchdown
# within 1 m and 0.1 m/s, flight time within 1 s. Ends with a count of the rows that hold.
#
#   scripts/resume-table.sh [kst fly options]     e.g. --host 2024
#
# The options go to every run. KST names the binary (default build/release/tools/kst), JOBS
# the runs at once (default: every processor), RESUME_TRIPS another trips file, RESUME_AT the
# fractions of the flight time (default "0.1 0.5 0.9").
set -euo pipefail
cd "$(dirname "$0")/.."
kst=${KST:-build/release/tools/kst}
[[ -x $kst ]] || { echo "resume-table.sh: no kst binary at $kst (build the release preset first)" >&2; exit 2; }
export KST_BIN=$kst RESUME_TRIPS=${RESUME_TRIPS:-bench/trips.txt} RESUME_AT=${RESUME_AT:-0.1 0.5 0.9}
export JOBS=${JOBS:-$(nproc)}
exec python3 scripts/resume_table.py "$@"
