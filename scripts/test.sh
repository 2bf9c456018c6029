#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, window, database,
# server plug-in and fuzz targets) through ctest.
# --sanitize: the same suite in an AddressSanitizer + UndefinedBehaviorSanitizer build
# (build-asan/, see scripts/sanitize.sh).
# ZV_JOBS=n limits the parallel jobs of the build and of ctest (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
if [ "${1:-}" = "--sanitize" ]; then
  exec bash scripts/sanitize.sh
fi
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$jobs" --timeout 1200
