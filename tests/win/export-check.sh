#!/usr/bin/env bash
# Fails unless KST.dll exports every name the host looks up in a plug-in, as a plain C name:
# the host finds its entry points and its information exports with GetProcAddress by these
# exact names, and a decorated or missing name is silently never called.
#
# Usage: export-check.sh DLL NAMES    (NAMES: one export a line, src/host/win/exports/kst-dll.txt)
set -uo pipefail
readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
exports=$("$readobj" --coff-exports "$1" | sed -n 's/^ *Name: //p')
missing=0
while read -r name; do
  [ -z "$name" ] && continue
  grep -qxF -- "$name" <<<"$exports" && continue
  echo "export-check: $(basename "$1") does not export $name"
  missing=$((missing + 1))
done <"$2"
((missing)) && exit 1
echo "export-check: $(basename "$1") exports all $(grep -c . "$2") names of $(basename "$2")"
