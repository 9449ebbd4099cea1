#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (preset default).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"
