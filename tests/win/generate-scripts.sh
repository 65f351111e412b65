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
RANDOM=$seed

num() {  # num MIN MAX: a decimal between MIN and MAX with five random digits
  local lo=$1 hi=$2
  printf '%d.%05d' $((lo + RANDOM % (hi - lo + 1))) $((RANDOM % 100000))
}
signed() { if ((RANDOM % 2)); then printf -- '-'; fi; num "$@"; }
pick() { local a=("$@"); printf '%s' "${a[RANDOM % ${#a[@]}]}"; }

entry_points=(LoadVesselWaveOBSound PlayVesselWaveOBSound PlayVesselExclusiveWaveOBSound
  StopVesselWave IsPlayingVesselWave IsPlayingRadioVesselWave ControlAircond SoundOption SetFrequency)
keys=('"B"' '"V"' '"P"' '"O"' '"S"' '"D"' '"C"' '"SPACE"' '"0"' '"1"' '"2"' '"3"' '"4"' '"5"'
  '"6"' '"7"' '"8"' '"9"' '"Q"' '"0x39"' 57 48)
names=('"Alpha"' '"Bravo Field"' '"Palmdale AF Plant 42"' '"Cape"' '"Km 12 \u00e9"')

pad() {
  local nav='null'
  if ((RANDOM % 4)); then nav="{\"freq\": $(num 108 135), \"channel\": $((RANDOM % 640))}"; fi
  printf '{"lng": %s, "lat": %s, "status": %d, "nav": %s}' "$(signed 0 2)" "$(signed 0 1)" $((RANDOM % 3)) "$nav"
}

bases() {
  local n=$((1 + RANDOM % 3)) out='' i j pads
  for ((i = 0; i < n; i++)); do
    pads=''
    for ((j = 0; j < RANDOM % 4; j++)); do pads+="${pads:+, }$(pad)"; done
    out+="${out:+, }{\"name\": $(pick "${names[@]}"), \"pads\": [$pads]}"
  done
  printf '{"bases": [%s]}\n' "$out"
}

vessel() {
  local name=$1 fields=()
  ((RANDOM % 2)) && fields+=("\"altitude\": $(num 0 60000)")
  ((RANDOM % 2)) && fields+=("\"airspeed\": $(num 0 7000)")
  ((RANDOM % 2)) && fields+=("\"horizonAirspeed\": [$(signed 0 50), $(signed 0 200), $(signed 0 3000)]")
  ((RANDOM % 3)) || fields+=("\"angularVel\": [$(signed 0 1), $(signed 0 1), $(signed 0 1)]")
  ((RANDOM % 2)) && fields+=("\"pitch\": $(signed 0 1), \"bank\": $(signed 0 1), \"aoa\": $(signed 0 0), \"slip\": $(signed 0 0)")
  ((RANDOM % 2)) && fields+=("\"relPos\": [$(signed 0 900000), $(signed 0 9000), $(signed 0 900000)]")
  ((RANDOM % 3)) || fields+=("\"apDist\": $(num 6371000 6500000), \"peDist\": $(num 0 6400000)")
  ((RANDOM % 2)) && fields+=("\"propellant\": $(num 0 13000), \"maxFuel\": $(num 1 13000), \"flowrate\": $(num 0 40)")
  ((RANDOM % 2)) && fields+=("\"groundContact\": $(pick true false)")
  ((RANDOM % 3)) || fields+=("\"navmodes\": {\"2\": $(pick true false), \"7\": $(pick true false)}")
  ((RANDOM % 4)) || fields+=("\"navRecv\": $((RANDOM % 640))")
  ((RANDOM % 3)) || fields+=("\"mainLevel\": $(num 0 0), \"hoverLevel\": $(num 0 0)")
  ((RANDOM % 4)) || fields+=("\"surfaces\": {\"0\": $(signed 0 0), \"3\": $(num 0 0), \"4\": $(signed 0 0)}")
  ((RANDOM % 2)) && fields+=("\"heading\": $(num 0 6)")
  ((RANDOM % 2)) && fields+=("\"equPos\": [$(signed 0 2), $(signed 0 1), $(num 6371000 6430000)]")
  ((RANDOM % 5)) || fields+=("\"altitude\": \"$(pick inf -inf nan)\"")
  local IFS=,
  printf '{"vessel": {%s}, "name": "%s"}\n' "${fields[*]}" "$name"
}

sound() {
  case $((RANDOM % 4)) in
    0) echo '{"sound": "absent"}' ;;
    1) echo '{"sound": "present"}' ;;
    *) local list='' e
       for e in "${entry_points[@]}"; do ((RANDOM % 2)) && list+="${list:+, }\"$e\""; done
       echo "{\"sound\": [$list]}" ;;
  esac
}

bad_line() {
  pick '{"step": -1}' '{"key": "F13"}' '{"redraw": 9}' 'not json' '{"vessel": {"altitude": "high"}}' \
       '{"open": 1, "colour": 2}' '{"focus": "V9"}' '{}'
  echo
}

script() {
  local open=() frames
  echo "# generated, seed $seed"
  bases
  ((RANDOM % 2)) && sound
  vessel V1
  ((RANDOM % 3)) || vessel V2
  echo "{\"time\": $(num 0 5000)}"
  echo '{"open": 1}'; open+=(1)
  local steps=$((20 + RANDOM % 40)) i
  for ((i = 0; i < steps; i++)); do
    case $((RANDOM % 12)) in
      0 | 1 | 2) echo "{\"key\": $(pick "${keys[@]}")}" ;;
      3 | 4) frames=$((1 + RANDOM % 3)); echo "{\"step\": $frames}" ;;
      5) echo '{"redraw": 1}' ;;
      6) vessel V1 ;;
      7) echo "{\"time\": $(num 0 9000)}" ;;
      8) echo '{"dump": true}' ;;
      9) if ((${#open[@]} == 1)); then echo '{"open": 2, "vessel": "V1", "width": 300, "height": 200}'; open+=(2)
         else echo '{"close": 2}'; open=(1); fi ;;
      10) ((RANDOM % 2)) && sound || echo "{\"message\": $(pick 0 1 2 3 4 7)}" ;;
      11) echo '{"redraw": 1}'; ((${#open[@]} == 2)) && echo '{"key": "D", "mfd": 2}' && echo '{"redraw": 2}' ;;
    esac
  done
  echo '{"redraw": 1}'
  echo '{"dump": true}'
  ((RANDOM % 6)) || bad_line
  ((RANDOM % 4)) || echo '{"close": 1}'
  return 0
}

for ((n = 0; n < count; n++)); do
  script > "$dir/generated-$n.jsonl"
done
