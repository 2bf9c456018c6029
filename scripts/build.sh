#!/usr/bin/env bash
# Configures and builds everything into build/ (program folder: build/bin).
# ZV_JOBS=n limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZV_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "ZV_JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2; }
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja "$@"
cmake --build build -j"$jobs"
