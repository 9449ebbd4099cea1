#!/usr/bin/env bash
# A resolver that never answers: 400 .de checks at once (50 at a time) against
# avelin-server with --dns at a UDP port that reads and never replies, and against
# --dns off, each before a fake registry (bench/fake_rdap.py, 150 ms, 404 for the "frei"
# names). The registry's politeness (5 lookups a second) sets the pace of those; then 20
# checks one after the other show what a check itself waits, registered and free apart.
# Prints the times, and how many questions the dead resolver got while the checks ran
# and in the 30 s after the last answer.
#
#   bench/dns_dead.sh [build-dir] [checks]
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
checks="${2:-400}"
server_bin="${AVELIN_SERVER_BIN:-$build/avelin-server}"
[ -x "$server_bin" ] || { echo "no $server_bin: build first" >&2; exit 2; }
for tool in curl python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

start_fake_rdap "$tmp/rdap.out" --delay 0.15 127.0.0.1
# The dead resolver: each question it gets, with the time it came, one a line.
python3 -u -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
with open(sys.argv[1], "w", buffering=1) as out:
    while True:
        s.recv(4096)
        out.write(f"{time.time():.3f}\n")
' "$tmp/questions" >"$tmp/dns.out" &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/dns.out" ] && break; sleep 0.1; done
registry=(--rdap "de=http://127.0.0.1:$(fake_rdap_port "$tmp/rdap.out" 127.0.0.1)/rdap/" --whois de=)
for suffix in com net org info biz ws ag us as; do
    registry+=(--rdap "$suffix=")
    [ "$suffix" = info ] || registry+=(--whois "$suffix=")
done
for i in $(seq "$checks"); do
    case $((i % 10)) in 1 | 4 | 7) echo "frei$i.de" ;; *) echo "vergeben$i.de" ;; esac
done >"$tmp/names"

# $1: the --dns value, $2: what to call the run.
run() {
    : >"$tmp/questions"
    start_avelin_server "$server_bin" "${registry[@]}" --dns "$1"
    began=$(date +%s.%N)
    xargs -P 50 -I NAME curl -s -o /dev/null "http://$service_address/cgi-bin/avelin/avelin.cgi?domain=NAME" \
        <"$tmp/names"
    ended=$(date +%s.%N)
    during=$(wc -l <"$tmp/questions")
    for kind in vergeben frei; do
        for i in $(seq 10); do
            curl -s -o /dev/null -w '%{time_total}\n' \
                "http://$service_address/cgi-bin/avelin/avelin.cgi?domain=$kind-danach$i.de"
        done | awk -v kind="$kind" '{ s += $1; if ($1 > m) m = $1 }
            END { printf "  then one at a time, %s: mean %.2f s, longest %.2f s\n",
                  kind == "frei" ? "free" : "registered", s / NR, m }'
    done >"$tmp/single"
    echo "$2:"
    awk -v b="$began" -v e="$ended" -v n="$checks" 'BEGIN { printf "  %d checks, 50 at a time: %.1f s\n", n, e - b }'
    cat "$tmp/single"
    if [ "$1" != off ]; then
        sleep 30
        after=$(awk -v e="$ended" '$1 > e' "$tmp/questions" | wc -l)
        echo "  questions to the resolver: $during while the $checks checks ran, $after after the last answer"
    fi
    kill "$service_pid"
    wait "$service_pid" || true
}
run "127.0.0.1:$(cat "$tmp/dns.out")" "dead resolver"
run off "--dns off"
