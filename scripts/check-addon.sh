#!/usr/bin/env bash
# Checks the add-on zip as a pilot gets it: check-addon.sh ZIP KST
#
# Unpacks ZIP into an empty folder and checks its layout (the DLL, the ten wave files the
# module's slot table names and nothing else beside their note, the scenarios of
# addon/scenarios/scenarios.txt and their folder's Description.txt, the manual with the zip's
# version, the readme at the root with the version, every file of the zip and the licence), the
# checksums in the SHA256SUMS beside it and the wave files' format and levels; then KST (the
# Linux kst command) flies every scenario file as unpacked, with `kst fly --scenario` on the
# host's defaults (on the easy flight model where its description tells the pilot to untick
# "Complex flight model"): each must land on its pad.
set -euo pipefail
zip=$(realpath "$1")
kst=$(realpath "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(dirname "$zip")
sums=$dir/SHA256SUMS
version=$(basename "$zip" .zip)
version=${version#KST-}
version=${version%-x86-2016}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
faults=0
fault() { echo "check-addon: $*" >&2; faults=$((faults + 1)); }

echo "== $zip"
unzip -q "$zip" -d "$unpacked"
cd "$unpacked"

# Layout: exactly these files, the wave files by the names the module loads.
sounds=$(grep -o 'Sound\\\\KESTOR\\\\[A-Za-z]*\.wav' "$here/src/sound/cues.cpp" | sed 's/.*\\//' | sort -u)
[ "$(echo "$sounds" | wc -l)" -eq 10 ] || fault "the slot table names $(echo "$sounds" | wc -l) wave files, not 10"
{
  printf '%s\n' Doc/KST.html Doc/trip-figure.svg Modules/Plugin/KST.dll Sound/KESTOR/KESTOR.txt \
    KST-readme.txt Scenarios/KST/Description.txt
  for s in $sounds; do echo "Sound/KESTOR/$s"; done
  sed -n 's|^\[\(.*\)\]$|Scenarios/KST/\1.scn|p' "$here/addon/scenarios/scenarios.txt"
} | LC_ALL=C sort > "$unpacked.wanted"
find . -type f | sed 's|^\./||' | LC_ALL=C sort > "$unpacked.found"
if ! diff -u "$unpacked.wanted" "$unpacked.found" >&2; then fault "the zip's files are not the add-on's"; fi
[ "$(grep -c '^Scenarios/KST/' "$unpacked.found")" -ge 4 ] || fault "fewer than four scenarios"
rm -f "$unpacked.wanted" "$unpacked.found"
grep -q "Version $version " Doc/KST.html || fault "Doc/KST.html does not carry version $version"

# The readme: the version in its first line, every file of the zip (as Windows names it) in its
# list for uninstalling, the licence; the scenario folder's description for the launchpad.
head -1 KST-readme.txt | grep -q "^KST $version " || fault "KST-readme.txt does not start with KST $version"
find . -type f | sed 's|^\./||; s|/|\\|g' | while read -r f; do
  grep -qxF "  $f" KST-readme.txt || echo "$f"
done > "$unpacked.unlisted"
[ -s "$unpacked.unlisted" ] && fault "KST-readme.txt does not list: $(tr '\n' ' ' < "$unpacked.unlisted")"
rm -f "$unpacked.unlisted"
grep -q "MIT licence" KST-readme.txt || fault "KST-readme.txt carries no licence"
grep -q "Complex flight model" Scenarios/KST/Description.txt || fault "Scenarios/KST/Description.txt does not name the launchpad's \"Complex flight model\""

# Checksums: the zip beside its SHA256SUMS, and every file in the zip listed and matching.
(cd "$dir" && grep "  $(basename "$zip")\$" SHA256SUMS | sha256sum -c --quiet -) || fault "the zip's checksum"
grep -v "  $(basename "$zip")\$" "$sums" | sha256sum -c --quiet - || fault "a file's checksum"
listed=$(grep -v "  $(basename "$zip")\$" "$sums" | sed 's/^[0-9a-f]*  //' | LC_ALL=C sort)
[ "$listed" = "$(find . -type f | sed 's|^\./||' | LC_ALL=C sort)" ] || fault "SHA256SUMS does not list exactly the zip's files"

python3 "$here/addon/sounds/check-sounds.py" Sound/KESTOR || fault "the wave files"
bash "$here/addon/scenarios/fly-scenarios.sh" Scenarios/KST "$kst" || fault "a scenario does not land on its pad"

if ((faults)); then
  echo "check-addon: $faults fault(s) in $zip" >&2
  exit 1
fi
echo "check-addon: $zip is whole"
