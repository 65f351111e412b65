#!/usr/bin/env bash
# Flies every scenario of a folder as a pilot starts it: fly-scenarios.sh DIR KST
#
# Each DIR/*.scn is flown with `KST fly --scenario` on the host's defaults ("Complex flight
# model" and "Auto-refuel on pad" ticked), except that a scenario whose description tells the
# pilot to untick "Complex flight model" is flown as that pilot does, on the easy model. Prints
# the table of trips; exits 1 unless every one lands on its pad.
set -euo pipefail
dir=$(realpath "$1")
kst=$2
trips=$(mktemp)
trap 'rm -f "$trips"' EXIT
found=0
for scenario in "$dir"/*.scn; do
  [ -e "$scenario" ] || continue
  found=$((found + 1))
  line="--scenario \"$scenario\""
  if grep -q 'Untick "Complex flight model"' "$scenario"; then line="$line --flight-model easy"; fi
  echo "$line" >> "$trips"
done
if ((found == 0)); then
  echo "fly-scenarios: no scenarios in $dir" >&2
  exit 1
fi
"$kst" fly --trips "$trips" --no-wall-clock
