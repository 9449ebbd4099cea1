#!/usr/bin/env bash
# Builds and starts the window; arguments go to the program (e.g. --server HOST:PORT).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/avelin" "$@"
