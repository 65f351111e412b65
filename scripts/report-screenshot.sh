#!/usr/bin/env bash
# Refreshes docs/trip-report.png, the README's picture of a trip report: the browser test of the
# report page saves the screenshot it takes there too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
mkdir -p docs
rm -f docs/trip-report.png.new
KST_BUILD_DIR="$PWD/build/release" KST_REPORT_SCREENSHOT="$PWD/docs/trip-report.png.new" \
  build/release/tests/kst_browser_tests --gtest_filter='ReportPage.DrawsEveryChart*'
# A skipped test writes nothing.
[ -s docs/trip-report.png.new ] || { echo "report-screenshot: the browser test took no screenshot" >&2; exit 1; }
mv docs/trip-report.png.new docs/trip-report.png
echo "wrote docs/trip-report.png"
