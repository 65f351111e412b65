#!/usr/bin/env bash
# Writes COUNT host scripts into DIR, the same ones for the same SEED: random bases and pads,
# vessel states across the flight envelope, key presses on one or two displays, frames,
# redraws, state dumps, sound add-ons with some entry points missing, and now and then a bad
# line that stops the run. Numbers carry many digits, so that no printed figure lies exactly
# halfway between two texts (where C runtimes round differently).
# Usage: generate-scripts.sh SEED COUNT DIR
set -euo pipefail
seed=$1 count=$2 dir=$3
mkdir -p "$dir"
awk -v seed="$seed" -v count="$count" -v dir="$dir" '
function int_below(n) { return int(rand() * n) }
function chance(n) { return int_below(n) == 0 }                # one in n
function num(lo, hi) { return sprintf("%d.%05d", lo + int_below(hi - lo + 1), int_below(100000)) }
function signed(lo, hi) { return (chance(2) ? "-" : "") num(lo, hi) }
function pick(list,   a, n) { n = split(list, a, "|"); return a[1 + int_below(n)] }

function pad(   nav) {
  nav = "null"
  if (!chance(4)) nav = sprintf("{\"freq\": %s, \"channel\": %d}", num(108, 135), int_below(640))
  return sprintf("{\"lng\": %s, \"lat\": %s, \"status\": %d, \"nav\": %s}", signed(0, 2), signed(0, 1), int_below(3), nav)
}

function bases(   n, i, j, pads, out, np) {
  n = 1 + int_below(3); out = ""
  for (i = 0; i < n; i++) {
    pads = ""; np = int_below(4)
    for (j = 0; j < np; j++) pads = pads (pads == "" ? "" : ", ") pad()
    out = out (out == "" ? "" : ", ") "{\"name\": " pick("\"Alpha\"|\"Bravo Field\"|\"Palmdale AF Plant 42\"|\"Cape\"|\"Km 12 \\u00e9\"") ", \"pads\": [" pads "]}"
  }
  return "{\"bases\": [" out "]}"
}

function add(field) { fields = fields (fields == "" ? "" : ", ") field }
function vessel(name) {
  fields = ""
  if (chance(2)) add("\"altitude\": " num(0, 60000))
  if (chance(2)) add("\"airspeed\": " num(0, 7000))
  if (chance(2)) add("\"horizonAirspeed\": [" signed(0, 50) ", " signed(0, 200) ", " signed(0, 3000) "]")
  if (chance(3)) add("\"angularVel\": [" signed(0, 1) ", " signed(0, 1) ", " signed(0, 1) "]")
  if (chance(2)) add("\"pitch\": " signed(0, 1) ", \"bank\": " signed(0, 1) ", \"aoa\": " signed(0, 0) ", \"slip\": " signed(0, 0))
  if (chance(2)) add("\"relPos\": [" signed(0, 900000) ", " signed(0, 9000) ", " signed(0, 900000) "]")
  if (chance(3)) add("\"apDist\": " num(6371000, 6500000) ", \"peDist\": " num(0, 6400000))
  if (chance(2)) add("\"propellant\": " num(0, 13000) ", \"maxFuel\": " num(1, 13000) ", \"flowrate\": " num(0, 40))
  if (chance(2)) add("\"groundContact\": " pick("true|false"))
  if (chance(3)) add("\"navmodes\": {\"2\": " pick("true|false") ", \"7\": " pick("true|false") "}")
  if (chance(4)) add("\"navRecv\": " int_below(640))
  if (chance(3)) add("\"mainLevel\": " num(0, 0) ", \"hoverLevel\": " num(0, 0))
  if (chance(4)) add("\"surfaces\": {\"0\": " signed(0, 0) ", \"3\": " num(0, 0) ", \"4\": " signed(0, 0) "}")
  if (chance(2)) add("\"heading\": " num(0, 6))
  if (chance(2)) add("\"equPos\": [" signed(0, 2) ", " signed(0, 1) ", " num(6371000, 6430000) "]")
  if (chance(3)) add("\"elevation\": " num(0, 2000))
  if (chance(5)) add("\"altitude\": \"" pick("inf|-inf|nan") "\"")
  return "{\"vessel\": {" fields "}, \"name\": \"" name "\"}"
}

function sound(   k, list, i, e) {
  k = int_below(4)
  if (k == 0) return "{\"sound\": \"absent\"}"
  if (k == 1) return "{\"sound\": \"present\"}"
  split("LoadVesselWaveOBSound PlayVesselWaveOBSound PlayVesselExclusiveWaveOBSound StopVesselWave IsPlayingVesselWave IsPlayingRadioVesselWave ControlAircond SoundOption SetFrequency", e, " ")
  list = ""
  for (i = 1; i <= 9; i++) if (chance(2)) list = list (list == "" ? "" : ", ") "\"" e[i] "\""
  return "{\"sound\": [" list "]}"
}

function script(file,   steps, i, open2) {
  print "# generated, seed " seed > file
  print bases() > file
  if (chance(2)) print sound() > file
  print vessel("V1") > file
  if (chance(3)) print vessel("V2") > file
  print "{\"time\": " num(0, 5000) "}" > file
  print "{\"open\": 1}" > file
  open2 = 0
  steps = 20 + int_below(40)
  for (i = 0; i < steps; i++) {
    k = int_below(12)
    if (k <= 2) print "{\"key\": " pick("\"B\"|\"V\"|\"P\"|\"O\"|\"S\"|\"D\"|\"C\"|\"SPACE\"|\"0\"|\"1\"|\"2\"|\"3\"|\"4\"|\"5\"|\"6\"|\"7\"|\"8\"|\"9\"|\"Q\"|\"0x39\"|57|48") "}" > file
    else if (k <= 4) print "{\"step\": " (1 + int_below(3)) "}" > file
    else if (k == 5) print "{\"redraw\": 1}" > file
    else if (k == 6) print vessel("V1") > file
    else if (k == 7) print "{\"time\": " num(0, 9000) "}" > file
    else if (k == 8) print "{\"dump\": true}" > file
    else if (k == 9) {
      if (!open2) print "{\"open\": 2, \"vessel\": \"V1\", \"width\": 300, \"height\": 200}" > file
      else print "{\"close\": 2}" > file
      open2 = !open2
    } else if (k == 10) {
      if (chance(2)) print sound() > file
      else print "{\"message\": " pick("0|1|2|3|4|7") "}" > file
    } else {
      print "{\"redraw\": 1}" > file
      if (open2) { print "{\"key\": \"D\", \"mfd\": 2}" > file; print "{\"redraw\": 2}" > file }
    }
  }
  print "{\"redraw\": 1}" > file
  print "{\"dump\": true}" > file
  if (chance(6)) print pick("{\"step\": -1}|{\"key\": \"F13\"}|{\"redraw\": 9}|not json|{\"vessel\": {\"altitude\": \"high\"}}|{\"open\": 1, \"colour\": 2}|{\"focus\": \"V9\"}|{}") > file
  if (chance(4)) print "{\"close\": 1}" > file
  close(file)
}

BEGIN {
  srand(seed)
  for (n = 0; n < count; n++) script(dir "/generated-" n ".jsonl")
}'
