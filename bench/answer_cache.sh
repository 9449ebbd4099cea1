#!/usr/bin/env bash
# The live answer cache under distinct names that never come again: NAMES delegated
# names through a fake DNS (bench/fake_dns.py), answered by DNS alone and each kept,
# once without a limit in effect (1,000,000,000: the cache as it was before it had
# one) and once for each limit given. Prints per tenth of the names the resident size,
# the answers kept and those dropped (bench_answercache).
#
#   bench/answer_cache.sh [build-dir] [names] [limits]
#       defaults: build 2000000 "1000000 250000"
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
names="${2:-2000000}"
limits="${3:-1000000 250000}"
bench="$build/bench/bench_answercache"
[ -x "$bench" ] || { echo "no $bench: build first (cmake --build $build --target bench_answercache)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing: scripts/install-deps.sh installs it" >&2; exit 2; }

tmp="$(mktemp -d)"
dns_pid=""
trap '[ -z "$dns_pid" ] || kill "$dns_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
python3 "$root/bench/fake_dns.py" >"$tmp/dns.out" &
dns_pid=$!
for _ in $(seq 50); do
    [ -s "$tmp/dns.out" ] && break
    sleep 0.1
done
dns="$(cat "$tmp/dns.out")"
[ -n "$dns" ] || { echo "fake_dns.py did not start" >&2; exit 1; }

for limit in 1000000000 $limits; do
    echo "--cache-entries $limit, $names names (DNS at $dns):"
    "$bench" --dns "$dns" --names "$names" --cache-entries "$limit"
    echo
done
