#!/usr/bin/env bash
# Installs what the build needs that a fresh Debian machine lacks; with --tests, also what only
# the tests need (a browser for the report page, Wine for KST.dll's stand-in host, unzip for the
# add-on's zip). Safe to run again.
set -euo pipefail
packages=(cmake g++ libgtest-dev libgmock-dev googletest libbenchmark-dev
          nlohmann-json3-dev libcli11-dev libeigen3-dev libgeographiclib-dev libjs-chart.js
          clang libclang-rt-14-dev  # these two also for the fuzz targets (scripts/fuzz.sh)
          lld llvm libc++-14-dev mingw-w64-x86-64-dev mingw-w64-i686-dev
          g++-mingw-w64-x86-64-win32  # KST.dll's cross build and the stand-in host
          python3 sox flite)  # the add-on's sounds, scenarios and zip
# Only the tests need these: a browser for the report page, Wine for the stand-in host, unzip.
if [ "${1:-}" = "--tests" ]; then packages+=(chromium wine64 unzip); fi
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
