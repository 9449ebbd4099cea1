#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless, in three stages:
#   default  the whole suite in the normal build (build/)
#   asan     the whole suite again under AddressSanitizer, LeakSanitizer and
#            UndefinedBehaviorSanitizer (build-asan/)
#   fuzz     each libFuzzer target for a minute (build-fuzz/)
# Arguments go to every ctest run. Every stage runs even when one before it failed;
# the script fails when any did, and ends with the normal build's ctest summary.
# AVELIN_TEST_STAGES=default runs the first stage alone (as the fresh-root proof does).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
failed=0
summary=()

log="$root/build/Testing/test-summary.log"
mkdir -p "$(dirname "$log")"
echo "=== default"
if ctest --preset default --parallel "$jobs" "$@" 2>&1 | tee "$log"; then
    summary+=("default: passed")
else
    summary+=("default: FAILED"); failed=1
fi

# stage PRESET JOBS [ctest arguments]: configures, builds and tests one more preset.
stage() {
    local preset=$1 parallel=$2
    shift 2
    echo "=== $preset"
    if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" \
        && ctest --preset "$preset" --parallel "$parallel" "$@"; then
        summary+=("$preset: passed")
    else
        summary+=("$preset: FAILED"); failed=1
    fi
}
if [ "${AVELIN_TEST_STAGES:-all}" != default ]; then
    stage asan "$jobs" "$@"
    # A fuzz test runs for a fixed time, not a fixed amount of work: all of them at once,
    # however few the cores.
    stage fuzz "$((jobs > 3 ? jobs : 3))" "$@"
fi
# How far each fuzz target got, from the closing statistics in ctest's log of this run.
fuzz_log=build-fuzz/Testing/Temporary/LastTest.log
if [ "$fuzz_log" -nt "$log" ]; then
    awk '/ Testing: /{name=$3} /number_of_executed_units/{print "  " name ": " $2 " executions"}' "$fuzz_log"
fi

echo "=== summary"
printf '%s\n' "${summary[@]}"
# The normal build's closing lines once more, so that they are the last ones.
sed -n '/tests passed/,$p' "$log"
exit "$failed"
