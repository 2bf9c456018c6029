#!/usr/bin/env bash
# Configures and builds everything into build/ (program folder: build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja "$@"
cmake --build build -j"$(nproc)"
