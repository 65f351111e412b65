#!/usr/bin/env bash
# Runs host scripts through KST.dll in the stand-in host under Wine and through `kst replay`
# on Linux, and fails unless the effect logs, the error output and the exit status agree.
# Wine runs headless (no display) in a fresh prefix in a temporary folder, stopped at the end.
#
# The drawing calls in the Wine log are the plug-in's real GDI calls, recorded on their way to
# a memory device context whose font advances 9 pixels a character. The positions logged are
# the scripted surface's, as on Linux; the device context's own current position is compared
# with them at every MoveToEx and TextOutA, and a difference would add a "GdiPositionDiffers"
# line to the log (none appears: the font advances exactly 9 pixels under Wine too).
#
# One difference is expected and allowed, line for line, where a script shows it: a figure
# that lies exactly halfway between two texts of its format (0.5 printed with "%.0f").
# glibc, like Windows' UCRT since 10.0.19041, rounds such a tie to even ("0"); Wine's
# ucrtbase rounds it away from zero ("1"). The texts come from the C runtime the plug-in
# is given, not from the plug-in. tests/win/known-differences/NAME.diff holds the `diff`
# output allowed for script NAME.jsonl.
#
# The other difference allowed anywhere: a number that moved in its last places (relative
# change below 1e-14), the line otherwise equal. The plug-in takes sin, cos and atan2 from
# the C runtime it runs with, and Wine's ucrtbase rounds some 3 % of sines and cosines and
# 18 % of arc tangents differently from glibc (by a unit in the last place); a course
# computed from them, and the yaw command made from the course, then differ in the last
# digits. rounding-only.awk tells these apart from real differences.
#
# A recorded trip's yaw commands are a heading minus a course (figures up to 360 degrees): there
# the last-place moves of the course are those of 360, not of the small command, and
# KST_ROUNDING_FLOOR=360 lets rounding-only.awk judge them so.
#
# KST_KEEP_LOGS=DIR keeps each script's log under Wine as DIR/NAME.wine.jsonl.
#
# Usage: standin-test.sh STANDIN_DIR LINUX_KST SCRIPT...
set -uo pipefail
standin=$1 kst=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$kst" ] || { echo "standin-test: no Linux kst at $kst (build the release preset first)"; exit 1; }
[ -x "$wine" ] || { echo "standin-test: wine64 is not installed"; exit 1; }

# Wine gets a home, a temporary folder (its server's socket folder goes there) and a prefix of
# its own inside one temporary folder, removed at the end: the run leaves nothing in the user's
# home or temporary folder.
work=$(mktemp -d)
mkdir "$work/home" "$work/tmp" "$work/prefix"
export HOME=$work/home TMPDIR=$work/tmp WINEPREFIX=$work/prefix WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY=
cleanup() { "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# Wine's first start makes the prefix; its notes go to the terminal, not into a log.
"$wine" wineboot -i >/dev/null 2>&1

failed=0
for script in "$@"; do
  script=$(realpath "$script")  # the stand-in runs in its own folder
  name=$(basename "$script" .jsonl)
  (cd "$standin" && "$wine" Orbiter.exe --plugin=KST "$script" >"$work/wine.out" 2>"$work/wine.err")
  wine_status=$?
  [ -n "${KST_KEEP_LOGS:-}" ] && cp "$work/wine.out" "$KST_KEEP_LOGS/$name.wine.jsonl"
  "$kst" replay "$script" >"$work/linux.out" 2>"$work/linux.err"
  linux_status=$?
  if [ "$wine_status" != "$linux_status" ]; then
    echo "FAIL $name: exit status $wine_status under Wine, $linux_status on Linux"
    failed=1
  fi
  if ! cmp -s "$work/wine.err" "$work/linux.err"; then
    echo "FAIL $name: error output differs"; diff "$work/linux.err" "$work/wine.err" | head -5
    failed=1
  fi
  diff "$work/linux.out" "$work/wine.out" >"$work/log.diff"
  allowed="$here/known-differences/$name.diff"
  if [ -s "$work/log.diff" ] && ! { [ -f "$allowed" ] && cmp -s "$work/log.diff" "$allowed"; }; then
    if note=$(awk -v floor="${KST_ROUNDING_FLOOR:-0}" -f "$here/rounding-only.awk" "$work/log.diff"); then
      echo "note $name: $note"
    else
      echo "FAIL $name: effect log differs (< Linux, > Wine)"; head -20 "$work/log.diff"
      failed=1
    fi
  fi
done
[ "$failed" = 0 ] && echo "standin-test: $# scripts, logs equal (but for the notes above)"
exit "$failed"
