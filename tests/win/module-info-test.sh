#!/usr/bin/env bash
# What the host shows of a module, through the stand-in host under Wine (Orbiter.exe
# --module-info): the Modules tab's group and description (string resources 1001 and 1000) and
# the log line's build date and API version (the exports ModuleDate and GetModuleVersion).
# Fails unless each DLL's lines are the expected ones.
#
# Usage: module-info-test.sh STANDIN_DIR DLL EXPECTED [DLL EXPECTED]...
#        (DLL relative to STANDIN_DIR, as the host names it; EXPECTED a file of the lines)
set -uo pipefail
standin=$1
shift
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] || { echo "module-info-test: wine64 is not installed"; exit 1; }
export WINEPREFIX WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY=
WINEPREFIX=$(mktemp -d)
out=$(mktemp)
trap '"$wineserver" -k 2>/dev/null; rm -rf "$WINEPREFIX" "$out"' EXIT
"$wine" wineboot -i >/dev/null 2>&1

failed=0
while [ $# -ge 2 ]; do
  dll=$1 expected=$2
  shift 2
  (cd "$standin" && "$wine" Orbiter.exe --module-info "$dll" | tr -d '\r' >"$out")
  cat "$out"
  if ! diff -u "$expected" "$out"; then
    echo "FAIL $dll: not what the host should show (- expected, + shown)"
    failed=1
  fi
done
exit "$failed"
