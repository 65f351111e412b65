#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer builds, runs every suite in both;
# then cross-builds KST.dll for both hosts, checks its imports and runs host scripts through the
# x64 DLL under Wine (compared with the release build's kst replay); checks the add-on zips
# (scripts/check-addon.sh); ends with a fuzzing run and one line that says what passed.
# JOBS sets the builds' and the tests' parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
jobs=${JOBS:-$(nproc)}
ran=()
# win64 and win32 build KST.dll; their checks are the import check and, for win64, the Wine run.
for preset in release asan win64 win32; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
  ran+=("$preset $(ctest --preset "$preset" -N | sed -n 's/^Total Tests: //p') tests")
done

# The add-on as a pilot gets it: each zip unpacked and checked, its scenarios flown.
echo "== add-on zips"
for build in win64 win32; do
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$build/CMakeCache.txt")
  suffix=""
  [ "$build" = win32 ] && suffix=-x86-2016
  scripts/check-addon.sh "build/$build/KST-$version$suffix.zip" build/release/tools/kst
done
ran+=("both add-on zips")

# Fuzzing, a separate step: KST_FUZZ_SECONDS (default 90) split over the fuzz targets; 0 skips it.
fuzz_seconds=${KST_FUZZ_SECONDS:-90}
if ((fuzz_seconds > 0)); then
  echo "== fuzz for $fuzz_seconds s"
  scripts/fuzz.sh "$fuzz_seconds"
  ran+=("fuzzing ${fuzz_seconds} s")
fi
summary=$(printf '%s, ' "${ran[@]}")
echo "== all passed: ${summary%, }"
