#!/usr/bin/env bash
# SIGTERM while checks wait behind slow registries: of the checks the service has read, how
# many get an HTTP answer (and from where: the registry, or "cannot tell" because the
# service stops), how many a connection closed without one, how many access-log lines
# there are, and how long the service takes to end, with which exit code.
#
#   bench/sigterm_drain.sh [build-dir] [checks] [registries] [seconds per answer]
#       defaults: build 200 1 2
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
checks="${2:-200}"
registries="${3:-1}"
delay="${4:-2}"
server_bin="${AVELIN_SERVER_BIN:-$build/avelin-server}"
[ -x "$server_bin" ] || { echo "no $server_bin: build first" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
suffixes=(de com net org info biz ws ag us as)
if [ "$registries" -lt 1 ] || [ "$registries" -gt ${#suffixes[@]} ]; then
    echo "1 to 10 registries" >&2
    exit 2
fi

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# One fake registry for each of the first suffixes, none for the others: nothing here
# reaches a real registry. Every name is registered, each answer comes after the delay.
options=(--dns off --access-log "$tmp/access.log")
for i in "${!suffixes[@]}"; do
    suffix="${suffixes[$i]}"
    if [ "$i" -lt "$registries" ]; then
        python3 "$root/bench/fake_rdap.py" --delay "$delay" 127.0.0.1 >"$tmp/rdap$i.out" &
        pids+=($!)
        for _ in $(seq 50); do [ -s "$tmp/rdap$i.out" ] && break; sleep 0.1; done
        options+=(--rdap "$suffix=http://127.0.0.1:$(cut -d' ' -f2 "$tmp/rdap$i.out")/rdap/")
    else
        options+=(--rdap "$suffix=")
    fi
    # .info has no WHOIS server to switch off.
    [ "$suffix" = info ] || options+=(--whois "$suffix=")
done
start_avelin_server "$server_bin" "${options[@]}"

clients=()
for i in $(seq 0 $((checks - 1))); do
    name="name$i.${suffixes[$((i % registries))]}"
    curl -s -o /dev/null -w '%{http_code}\n' --max-time 120 \
        "http://$service_address/cgi-bin/avelin/avelin.cgi?domain=$name" >>"$tmp/codes" &
    clients+=($!)
done
# Until the service holds every check's connection (and the one that asks).
for _ in $(seq 100); do
    open=$(curl -s "http://$service_address/metrics" | sed -n 's/^avelin_http_connections_open //p')
    [ "${open:-0}" -gt "$checks" ] && break
    sleep 0.1
done
sleep 1
started=$(date +%s.%N)
kill -TERM "$service_pid"
status=0
wait "$service_pid" || status=$?
ended=$(date +%s.%N)
# curl fails where the connection closed without an answer.
wait "${clients[@]}" || true
answered=$(grep -c '^302$' "$tmp/codes" || true)
logged=$(grep -c 'avelin.cgi' "$tmp/access.log" || true)
from_registry=$(grep -c 'avelin.cgi.* rdap$' "$tmp/access.log" || true)
printf 'checks %d, registries %d, %s s an answer\n' "$checks" "$registries" "$delay"
printf 'answered %d (%d by a registry), closed without an answer %d, access-log lines %d\n' \
    "$answered" "$from_registry" "$((checks - answered))" "$logged"
awk -v s="$started" -v e="$ended" -v c="$status" 'BEGIN { printf "ended %.1f s after SIGTERM, exit code %d\n", e - s, c }'
