#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, window, database,
# server plug-in and fuzz targets) through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 1200
