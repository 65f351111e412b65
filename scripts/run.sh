#!/usr/bin/env bash
# The main job: installs what kst needs (scripts/setup.sh --fly), builds kst alone in the release
# build and flies a trip: `scripts/run.sh [kst fly options]`. The install and build notes go
# to standard error, so standard output is kst fly's alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --fly >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kst >&2
exec build/release/tools/kst fly "$@"
