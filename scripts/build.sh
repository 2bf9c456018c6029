#!/usr/bin/env bash
# Configures and builds everything into build/ (program folder: build/bin).
# ZV_JOBS=n limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja "$@"
cmake --build build -j"$jobs"
