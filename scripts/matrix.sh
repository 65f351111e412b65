#!/usr/bin/env bash
# Flies every ordered pair of the twelve bases (bench/pairs.txt) at 30, 60 and 144 frames a
# second, and at 60 with a frame time that varies from frame to frame, and prints for each run
# one line of counts per distance band. The 60 frames a second run also prints its table of
# the trips that did not land, with their causes; the others name the trips whose outcome
# differs from it.
#
#   scripts/matrix.sh [kst fly options]     e.g. --host 2024, --flat, --world FILE
#
# The options go to every run. KST names the binary (default build/release/tools/kst), JOBS
# the trips flown at once (default: every processor), MATRIX_TRIPS another trips file (from
# the project's root), MATRIX_OUT a directory that keeps each run's whole table
# (pairs-30.txt, pairs-60.txt, pairs-144.txt, pairs-jitter.txt), and MATRIX_RUNS the runs to
# fly (default "30 60 144 jitter"; 60 is always flown, as the others are compared with it).
set -euo pipefail
cd "$(dirname "$0")/.."
kst=${KST:-build/release/tools/kst}
jobs=${JOBS:-$(nproc)}
trips=${MATRIX_TRIPS:-bench/pairs.txt}
# Upper edges of the distance bands, km; the last band is open.
bands=(100 1000 3000 6000 10000 11000 13000)
# 60 frames a second, each frame's step drawn within ±10 ms: from 37 to 150 frames a second.
jitter=0.01

[[ -x $kst ]] || { echo "matrix.sh: no kst binary at $kst (build the release preset first)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# fly NAME ARGS...: the table of the pairs into $tmp/NAME.
fly() {
  local name=$1 status=0
  shift
  "$kst" fly --trips "$trips" --no-wall-clock --jobs "$jobs" "$@" >"$tmp/$name.txt" || status=$?
  # 1 only says that some trip did not land.
  if ((status > 1)); then
    echo "matrix.sh: kst fly $* failed with status $status" >&2
    exit 2
  fi
  if [[ -n ${MATRIX_OUT:-} ]]; then cp "$tmp/$name.txt" "$MATRIX_OUT/pairs-$name.txt"; fi
}

# Each trip of a table as "number<TAB>km<TAB>landed (1 or 0)<TAB>from<TAB>to<TAB>row", the
# columns found where the header puts them: from and to at their headings, km the last word
# before the outcome.
rows() {
  awk 'function trim(s) { gsub(/^ +| +$/, "", s); return s }
       NR == 1 { from = index($0, "from"); to = index($0, " to ") + 1; at = index($0, "outcome"); next }
       NR == 2 || /^[0-9]+ of [0-9]+ landed/ { next }
       { n = split(substr($0, to, at - to), w, " ")
         dest = trim(substr($0, to, at - to)); sub(/ +[^ ]+$/, "", dest)
         printf "%d\t%s\t%d\t%s\t%s\t%s\n", $1, w[n], substr($0, at, 17) == "landed on the pad",
                trim(substr($0, from, to - from)), dest, $0 }' "$1"
}

# One line: landed of flown in each band, the total, and the shortest trip that did not land.
band_line() {
  rows "$1" | awk -F '\t' -v edges="${bands[*]}" '
    BEGIN { nb = split(edges, edge, " ") }
    { b = nb + 1
      for (i = 1; i <= nb; i++) if ($2 < edge[i]) { b = i; break }
      flown[b]++; landed[b] += $3; all++; ok += $3
      if (!$3 && (shortest == "" || $2 < shortest)) shortest = $2 }
    END {
      for (b = 1; b <= nb + 1; b++) {
        if (!flown[b]) continue
        name = b == 1 ? "under " edge[1] " km" : b > nb ? edge[nb] " km and more" : edge[b - 1] "-" edge[b] " km"
        line = line (line == "" ? "" : ", ") name " " landed[b] "/" flown[b]
      }
      print line "; " ok " of " all " landed" (shortest == "" ? "" : "; the shortest not landed: " shortest " km")
    }'
}

# The header and the rows of the trips that did not land.
failures() {
  head -n 2 "$1"
  rows "$1" | awk -F '\t' '!$3 { print $6 }'
}

# The trips whose outcome differs between two tables of the same trips, by number.
differences() {
  paste <(rows "$1") <(rows "$2" | cut -f 3) |
    awk -F '\t' '$3 != $7 { printf "  %-3s %s -> %s (%s km): %s\n", $1, $4, $5, $2,
                             $7 ? "lands here, not at 60 frames a second" : "lands at 60 frames a second, not here"; any = 1 }
                 END { if (!any) print "  none" }'
}

runs=("30 frames a second|30|--step 0.0333333"
      "60 frames a second|60|"
      "144 frames a second|144|--step 0.00694444"
      "60 frames a second, each step within ±${jitter} s|jitter|--step-jitter $jitter")
wanted=" ${MATRIX_RUNS:-30 60 144 jitter} 60 "
chosen=()
for run in "${runs[@]}"; do
  IFS='|' read -r title name options <<<"$run"
  [[ $wanted == *" $name "* ]] && chosen+=("$run")
done
runs=("${chosen[@]}")
for run in "${runs[@]}"; do
  IFS='|' read -r title name options <<<"$run"
  # shellcheck disable=SC2086 # the options are words
  fly "$name" $options "$@"
  echo "== $title: kst fly --trips $trips${options:+ $options}${*:+ $*}"
  band_line "$tmp/$name.txt"
done
for run in "${runs[@]}"; do
  IFS='|' read -r title name options <<<"$run"
  [[ $name == 60 ]] && continue
  echo "== outcomes that differ from 60 frames a second at $title:"
  differences "$tmp/60.txt" "$tmp/$name.txt"
done
echo "== trips that did not land at 60 frames a second:"
failures "$tmp/60.txt"
