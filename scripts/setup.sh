#!/usr/bin/env bash
# Installs from Debian's archive what a fresh Debian machine lacks (apt-get, as root or through
# sudo). Safe to run again.
#
#   scripts/setup.sh --fly     what the main job needs: the release preset configured, kst built
#   scripts/setup.sh           also what every build needs: clang for the fuzz targets, the
#                              Windows cross tools for KST.dll, sox and flite for the add-on
#   scripts/setup.sh --tests   also what only the tests need: a browser for the report page,
#                              Wine for KST.dll's stand-in host, unzip for the add-on's zip,
#                              pocketsphinx and its English model for the announcements
set -euo pipefail
set_name=${1:-}
case $set_name in
  ""|--fly|--tests) ;;
  *) echo "usage: scripts/setup.sh [--fly | --tests]" >&2; exit 2 ;;
esac
# The release preset configures its tests and benchmarks too, so their headers are in this set.
packages=(cmake g++ python3 nlohmann-json3-dev libcli11-dev libeigen3-dev libjs-chart.js
          libgtest-dev libgmock-dev googletest libbenchmark-dev libgeographiclib-dev)
if [ "$set_name" != --fly ]; then
  packages+=(clang libclang-rt-14-dev  # also for the fuzz targets (scripts/fuzz.sh)
             lld llvm libc++-14-dev mingw-w64-x86-64-dev mingw-w64-i686-dev
             g++-mingw-w64-x86-64-win32  # KST.dll's cross build and the stand-in host
             sox flite)  # the add-on's sounds
fi
if [ "$set_name" = --tests ]; then packages+=(chromium wine64 unzip pocketsphinx pocketsphinx-en-us); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
