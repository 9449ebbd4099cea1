#!/usr/bin/env bash
# The window's look-ahead against registries that are quick, slow and strict, each run
# of bench/window_lookahead.sh (the window with its own service, which looks ahead,
# against one through avelin-server, which cannot) on ten fakes:
#   - 150 ms an answer: the look-ahead's speed-up, at least 6x;
#   - 6 s an answer: every answer the same as without the look-ahead;
#   - strict, 0.5 s an answer and a 429 (Retry-After: 60) to a second request at once
#     or beyond 3 a second: no 429 at all, and the time within 1.2x of what that
#     allows (one at a time: the most requests at one host times 0.5 s).
# Prints each run's figures and a verdict for each.
#
#   bench/window_lookahead_limits.sh [build-dir] [wildcard entries] [entries at 6 s]
#       defaults: build 20 20   (a run without look-ahead at 6 s takes 20 min for 20)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
stems="${2:-20}"
slow_stems="${3:-$stems}"
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT

scenario() { # title, entries, then options for the fakes
    local title="$1" entries="$2"
    shift 2
    echo "== $title"
    WINDOW_LOOKAHEAD_SUMMARY="$summary" "$root/bench/window_lookahead.sh" "$build" "$entries" "$@"
}
verdict() { # a Python expression over the summary s, then what it says
    python3 -c "import json; s = json.load(open('$summary')); print('  ' + ($1))"
}

scenario "quick, 150 ms an answer" "$stems" --delay 0.15
verdict "f\"speed-up {s['server'] / s['own']:.2f}x: {'at least' if s['server'] / s['own'] >= 6 else 'BELOW'} 6x\""

scenario "slow, 6 s an answer" "$slow_stems" --delay 6
verdict "f\"answers the same as without look-ahead: {'yes' if s['same'] else 'NO'}; error lines {s['errors']['own']} with, {s['errors']['server']} without\""

scenario "strict, 0.5 s an answer, 429 to a second at once or beyond 3 a second" "$stems" \
    --delay 0.5 --strict-in-flight 1 --strict-per-second 3
verdict "f\"429s {s['refused']['own']} with look-ahead, {s['refused']['server']} without; \" + (lambda bound: f\"{s['own']:.2f} s against {bound:.2f} s one at a time allows: {s['own'] / bound:.2f}x\")(s['most_requests']['own'] * 0.5)"
