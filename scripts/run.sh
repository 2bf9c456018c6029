#!/usr/bin/env bash
# Installs what is missing, builds, and starts DocForge on the database beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/DocForge "$@"
