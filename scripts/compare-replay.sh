#!/usr/bin/env bash
# Replays a record of `kst fly --record` with a replayer command and compares the log it
# prints with the effect log the trip wrote (`kst fly --effects`). Exit status 0 when they
# match line for line; 1, with the first line where they part, when not; 2 for bad usage or
# a replayer that fails.
#
#   scripts/compare-replay.sh RECORD EFFECTS REPLAYER [ARG...]
#
# The replayer runs as `REPLAYER ARG... RECORD` and prints its log on standard output, e.g.
#   scripts/compare-replay.sh trip.jsonl trip.effects build/release/tools/kst replay
set -euo pipefail

if [ $# -lt 3 ]; then
  sed -n '2,10s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
record=$1 effects=$2
shift 2
for f in "$record" "$effects"; do
  [ -r "$f" ] || { echo "compare-replay: cannot read $f" >&2; exit 2; }
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$@" "$record" >"$log"; then
  echo "compare-replay: the replayer failed: $*" >&2
  exit 2
fi
if cmp -s "$effects" "$log"; then
  echo "compare-replay: $(wc -l <"$log") lines, the same"
  exit 0
fi
report=$(cmp "$effects" "$log" 2>&1 || true)
line=$(printf '%s\n' "$report" | sed -n 's/.*line \([0-9]*\).*/\1/p')
case $report in
  *EOF*) echo "compare-replay: one log ends early: $report" >&2 ;;
  *) echo "compare-replay: the logs part at line $line" >&2 ;;
esac
echo "  effects: $(sed -n "${line}p" "$effects")" >&2
echo "  replay:  $(sed -n "${line}p" "$log")" >&2
exit 1
