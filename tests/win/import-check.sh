#!/usr/bin/env bash
# Fails unless every name KST.dll imports from the host executable is one the host exports.
# The real host's loader refuses a plug-in with a single import it lacks (Wine does not: it
# loads the DLL and crashes on the first call), so this list check is the only guard against
# a declaration that differs from the host's in a const, an enum or a pointer type.
#
# Usage: import-check.sh DLL EXPORTS       (the DLL's import table, read with llvm-readobj)
#        import-check.sh --listing FILE EXPORTS   (a listing in llvm-readobj's format)
set -uo pipefail
readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
undname=$(command -v llvm-undname || command -v llvm-undname-14)

if [ "$1" = "--listing" ]; then listing=$(cat "$2"); shift 2
else listing=$("$readobj" --coff-imports "$1"); shift; fi
exports=$1

# The Symbol lines of the Orbiter.exe block.
host_imports=$(awk '/Name: /{inhost = ($2 == "Orbiter.exe")} inhost && /Symbol: /{print $2}' <<<"$listing")
if [ -z "$host_imports" ]; then
  echo "import-check: no imports from Orbiter.exe: the plug-in would never be initialised"
  exit 1
fi

declaration() { "$undname" "$1" 2>/dev/null | sed -n '2p' | sed 's/^ *//'; }

missing=0
while read -r name; do
  grep -qxF -- "$name" "$exports" && continue
  missing=$((missing + 1))
  echo "missing: $name"
  echo "    declared here as: $(declaration "$name")"
  # The host's own names for a function of that name, to compare the types with.
  function_part=${name%%@@*}
  grep -F -- "$function_part@@" "$exports" | grep -v '^__imp_' | while read -r theirs; do
    echo "    the host exports: $(declaration "$theirs")"
  done
done <<<"$host_imports"

count=$(wc -l <<<"$host_imports")
if [ "$missing" -gt 0 ]; then
  echo "import-check: $missing of $count imports from Orbiter.exe are not in $(basename "$exports")"
  exit 1
fi
echo "import-check: all $count imports from Orbiter.exe are in $(basename "$exports")"
