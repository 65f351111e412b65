#!/usr/bin/env bash
# KST.dll's measures: the cross build's time for each preset from clean, the size of each DLL,
# its imports, and the time of the Wine run (its first start included). Needs the release
# preset built (the Wine run compares with its kst). Usage: bench/windows-measures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in win64 win32; do
  rm -rf "build/$preset"
  start=$(date +%s.%N)
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 8 >/dev/null
  end=$(date +%s.%N)
  dll=build/$preset/src/host/win/KST.dll
  printf '%s: cross build %.1f s, KST.dll %d bytes\n' "$preset" "$(awk "BEGIN {print $end - $start}")" "$(stat -c %s "$dll")"
  llvm-readobj --coff-imports "$dll" | awk '/Name: /{dll = $2; n[dll] = 0; order[++k] = dll} /Symbol: /{n[dll]++}
    END {for (i = 1; i <= k; i++) printf "  imports %3d from %s\n", n[order[i]], order[i]}'
  start=$(date +%s.%N)
  ctest --preset "$preset" >/dev/null
  end=$(date +%s.%N)
  printf '  checks (import check%s): %.1f s\n' "$([ "$preset" = win64 ] && echo ', Wine run')" "$(awk "BEGIN {print $end - $start}")"
done
