#!/usr/bin/env bash
# Refreshes docs/trip-figure.svg, the manual's figure: the default trip flown by the release
# build's kst fly, drawn by addon/manual/make-figure.py. Run it after a change that moves the
# flights; the add-on ships the figure as it is in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target kst
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
build/release/tools/kst fly --json --telemetry "$work/trip.csv" --telemetry-interval 2 >"$work/trip.json" || status=$?
[ "$status" -le 1 ] || { echo "manual-figure: kst fly failed ($status)" >&2; exit 1; }
python3 addon/manual/make-figure.py "$work/trip.json" "$work/trip.csv" docs/trip-figure.svg
echo "wrote docs/trip-figure.svg"
