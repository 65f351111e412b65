#!/usr/bin/env bash
# Makes KST's ten cabin sounds: make-sounds.sh ANNOUNCEMENTS.txt OUTDIR
#
# The two chimes, the dive alarm and the cabin atmosphere loop are synthesised with sox; the six
# announcements are spoken by flite from the texts in ANNOUNCEMENTS.txt. Every file is 16-bit
# PCM mono at 22050 Hz, the rate at which KST asks the sound add-on to play the cabin loop.
#
# The same inputs give the same bytes on every build: sox runs with -R (fixed seeds for its noise
# generators) and -D (no dither on the way to 16 bits), flite has no randomness, and neither
# writes a time into the files. Nothing is fetched.
#
# Voices: chosen by how well an offline recogniser writes down what they say
# (check-speech.py, the word error rate against announcements.txt). Of the voices Debian's flite
# ships (slt, rms, awb, kal16, kal; awb_time only speaks the time), rms is by far the clearest
# (9 % of the words wrong, slt and awb 20 %, kal16 16 %, kal, an 8 kHz voice, 60 %); it speaks
# for the cabin crew, who make five of the six announcements. The captain needs a voice of his
# own: kal16, the next clearest. A slight stretch slows them to the pace of an announcement
# over a cabin speaker.
set -euo pipefail
texts=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

readonly rate=22050
readonly sox=(sox -R -D -V1)
readonly float=(-r "$rate" -c 1 -b 32 -e floating-point)   # intermediate files
readonly pcm16=(-r "$rate" -c 1 -b 16 -e signed-integer)   # the wave files shipped

# Levels: the chimes and the alarm at one RMS level; the announcements at one A-weighted
# level (loudness.py), as an ear hears them, the level the crew's voice has at that RMS level
# (two voices at one RMS level sound 3 dB apart); the cabin loop, a background under the
# announcements, 12 dB under their mean A-weighted level. The speech peaks stay under -1 dBFS.
readonly cue_rms_db=-20
readonly speech_dba=-26
readonly cabin_below_speech_dba=12
readonly peak_limit_db=-1

rms_db() { "${sox[@]}" "$1" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}'; }

a_weighted_db() { python3 "$here/loudness.py" "$1"; }

# Writes IN to OUT as 16-bit PCM at the RMS level given; fails if a peak would pass the limit.
finish() {
  local in=$1 target_db=$2 name=$3
  finish_gain "$in" "$(awk -v t="$target_db" -v r="$(rms_db "$in")" 'BEGIN {printf "%.4f", t - r}')" "$name"
}

# Writes IN to OUT as 16-bit PCM with the gain given; fails if a peak would pass the limit.
finish_gain() {
  local in=$1 gain_db=$2 name=$3
  local peak_db
  "${sox[@]}" "$in" "${float[@]}" "$tmp/levelled.wav" gain "$gain_db"
  peak_db=$("${sox[@]}" "$tmp/levelled.wav" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')
  if awk -v p="$peak_db" -v l="$peak_limit_db" 'BEGIN {exit !(p > l)}'; then
    echo "make-sounds: $name peaks at $peak_db dBFS at its level, above $peak_limit_db" >&2
    exit 1
  fi
  "${sox[@]}" "$tmp/levelled.wav" "${pcm16[@]}" "$out/$name"
}

# A tone of a few partials (frequency:weight ...) of LENGTH seconds, into FILE, unshaped.
partials() {
  local file=$1 length=$2
  shift 2
  local tones=() remix=() i=1
  for p in "$@"; do
    tones+=(sine "${p%%:*}")
    remix+=("${i}v${p##*:}")
    i=$((i + 1))
  done
  local IFS=,
  "${sox[@]}" -r "$rate" -c "$#" -n "${float[@]}" "$file" synth "$length" "${tones[@]}" remix "${remix[*]}"
}

# A struck chime: a fast attack and a long fade that sounds like a bell's decay.
chime_tone() {
  local file=$1 freq=$2 length=$3
  partials "$tmp/partials.wav" "$length" "$freq:0.7" "$(awk -v f="$freq" 'BEGIN {print 2 * f}'):0.2" \
    "$(awk -v f="$freq" 'BEGIN {print 3 * f}'):0.06"
  "${sox[@]}" "$tmp/partials.wav" "${float[@]}" "$file" fade l 0.004 "$length" "$(awk -v l="$length" 'BEGIN {print l - 0.004}')"
}

make_ding() {
  chime_tone "$tmp/ding.wav" 1318.5 1.2   # E6
  finish "$tmp/ding.wav" "$cue_rms_db" ding.wav
}

# Two chimes a major third apart, the second starting 0.5 s after the first: 1.8 s in all.
make_dingdong() {
  chime_tone "$tmp/high.wav" 1318.5 1.3   # E6
  chime_tone "$tmp/low.wav" 1046.5 1.3    # C6
  "${sox[@]}" "$tmp/low.wav" "${float[@]}" "$tmp/low-late.wav" pad 0.5
  "${sox[@]}" -m -v 1 "$tmp/high.wav" -v 1 "$tmp/low-late.wav" "${float[@]}" "$tmp/dingdong.wav"
  finish "$tmp/dingdong.wav" "$cue_rms_db" dingdong.wav
}

# The dive alarm, played as a loop: a hard two-tone warble, 0.2 s a tone. Each tone holds a whole
# number of cycles of every partial in a whole number of samples, so every joint, the loop's
# own included, meets at a zero crossing with no click.
readonly alarm_tone_s=0.2
make_horror() {
  partials "$tmp/hi.wav" "$alarm_tone_s" 960:0.6 2880:0.2 4800:0.12
  partials "$tmp/lo.wav" "$alarm_tone_s" 770:0.6 2310:0.2 3850:0.12
  "${sox[@]}" "$tmp/hi.wav" "$tmp/lo.wav" "$tmp/hi.wav" "$tmp/lo.wav" "${float[@]}" "$tmp/horror.wav"
  finish "$tmp/horror.wav" "$cue_rms_db" horror.wav
}

# The cabin atmosphere, played as a loop: the rush of air along the cabin, the low rumble of a
# vessel in flight and the 400 Hz hum of its electrical system. Most of its power lies above
# 300 Hz, where the small speakers of a laptop still play. The noise is made longer than the
# loop and its overrun is crossfaded into the loop's head, so the end runs on into the start;
# the hum holds a whole number of cycles in the loop.
readonly cabin_loop_s=8
readonly cabin_fade_s=1
make_cabin_atmosphere() {
  local noise_s=$((cabin_loop_s + cabin_fade_s))
  "${sox[@]}" -n "${float[@]}" "$tmp/rumble.wav" synth "$noise_s" brownnoise lowpass 250 highpass 40 gain -18
  "${sox[@]}" -n "${float[@]}" "$tmp/air.wav" synth "$noise_s" pinknoise highpass 300 highpass 300 lowpass 3500 gain -6
  "${sox[@]}" -m -v 1 "$tmp/rumble.wav" -v 1 "$tmp/air.wav" "${float[@]}" "$tmp/noise.wav"
  "${sox[@]}" "$tmp/noise.wav" "${float[@]}" "$tmp/body.wav" trim 0 "$cabin_loop_s"
  "${sox[@]}" "$tmp/noise.wav" "${float[@]}" "$tmp/overrun.wav" trim "$cabin_loop_s" "$cabin_fade_s"
  # Quarter-sine fades keep the power of two unrelated noises even across the crossfade.
  "${sox[@]}" "$tmp/body.wav" "${float[@]}" "$tmp/head-in.wav" trim 0 "$cabin_fade_s" fade q "$cabin_fade_s"
  "${sox[@]}" "$tmp/overrun.wav" "${float[@]}" "$tmp/overrun-out.wav" fade q 0 "$cabin_fade_s" "$cabin_fade_s"
  "${sox[@]}" -m -v 1 "$tmp/head-in.wav" -v 1 "$tmp/overrun-out.wav" "${float[@]}" "$tmp/head.wav"
  "${sox[@]}" "$tmp/body.wav" "${float[@]}" "$tmp/tail.wav" trim "$cabin_fade_s"
  "${sox[@]}" "$tmp/head.wav" "$tmp/tail.wav" "${float[@]}" "$tmp/air-loop.wav"
  partials "$tmp/hum.wav" "$cabin_loop_s" 400:0.012 800:0.006 1200:0.003
  "${sox[@]}" -m -v 1 "$tmp/air-loop.wav" -v 1 "$tmp/hum.wav" "${float[@]}" "$tmp/cabin.wav"
  local mean_dba=0 name
  for name in "${announced[@]}"; do
    mean_dba=$(awk -v s="$mean_dba" -v a="$(a_weighted_db "$out/$name")" -v n="${#announced[@]}" \
                 'BEGIN {printf "%.4f", s + a / n}')
  done
  finish_gain "$tmp/cabin.wav" "$(awk -v s="$mean_dba" -v b="$cabin_below_speech_dba" \
    -v c="$(a_weighted_db "$tmp/cabin.wav")" 'BEGIN {printf "%.4f", s - b - c}')" CabinAtmosphere.wav
}

# An announcement: flite speaks the text at 16 kHz; a quarter second of quiet on each side,
# the rumble under 120 Hz taken out, resampled to the common rate. At the common level the
# rare peaks above -4 dBFS are pressed down, with a look-ahead as long as the compander's
# attack is short.
readonly speech_stretch=1.12
readonly speech_limiter=(compand 0,0.05 -90,-90,-4,-4,0,-2 0 -90 0.002)
announced=()
speak() {
  local name=$1 voice=$2 text=$3
  flite -voice "$voice" --setf duration_stretch="$speech_stretch" -t "$text" -o "$tmp/spoken.wav"
  "${sox[@]}" "$tmp/spoken.wav" "${float[@]}" "$tmp/speech.wav" highpass 120 rate -v "$rate" pad 0.25 0.25
  "${sox[@]}" "$tmp/speech.wav" "${float[@]}" "$tmp/limited.wav" \
    gain "$(awk -v t="$speech_dba" -v a="$(a_weighted_db "$tmp/speech.wav")" 'BEGIN {printf "%.4f", t - a}')" \
    "${speech_limiter[@]}"
  finish_gain "$tmp/limited.wav" \
    "$(awk -v t="$speech_dba" -v a="$(a_weighted_db "$tmp/limited.wav")" 'BEGIN {printf "%.4f", t - a}')" "$name"
  announced+=("$name")
}

# Reads ANNOUNCEMENTS.txt: "[FILE.wav] VOICE" starts a block, its text runs to the next one.
make_announcements() {
  local name="" voice="" text="" line count=0
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    case $line in
      '#'*) continue ;;
      '['*'] '*)
        if [ -n "$name" ]; then speak "$name" "$voice" "$text"; count=$((count + 1)); fi
        name=${line#[}; name=${name%%]*}; voice=${line##*] }; text="" ;;
      *) text="$text ${line}" ;;
    esac
  done < "$texts"
  if [ -n "$name" ]; then speak "$name" "$voice" "$text"; count=$((count + 1)); fi
  if [ "$count" -ne 6 ]; then
    echo "make-sounds: $texts holds $count announcements, not 6" >&2
    exit 1
  fi
}

make_ding
make_dingdong
make_horror
make_announcements
make_cabin_atmosphere   # under the announcements, so after them
