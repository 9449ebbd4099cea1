#!/usr/bin/env bash
# Installs what building needs, then configures and builds into build/ (preset default) what
# `cmake --install` and cpack install: the three programs, their manual pages and completion.
# No tests and no benchmarks, which need the test tools: scripts/test.sh builds those.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh --build
cmake --preset default -DBUILD_TESTING=OFF
cmake --build --preset default --parallel "$(nproc)"
