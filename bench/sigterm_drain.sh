#!/usr/bin/env bash
# SIGTERM while checks wait behind slow registries: of the checks the service has read, how
# many get an HTTP answer (and from where: the registry, or "cannot tell" because the
# service stops), how many a connection closed without one, how many access-log lines
# there are, and how long the service takes to end, with which exit code.
#
#   bench/sigterm_drain.sh [build-dir] [checks] [registries] [seconds per answer] [address|api]
#       defaults: build 200 1 2 address
#   address: every check at the window's check address, one connection each.
#   api: every check a GET /api/v1/domains/NAME, twelve from each client address
#   (127.0.0.2, .3, ...: within each one's share), and beside them one batch of 40 names
#   (POST /api/v1/domains) and one form of 40 names (POST /pruefen), from addresses of their own.
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
checks="${2:-200}"
registries="${3:-1}"
delay="${4:-2}"
mode="${5:-address}"
server_bin="${AVELIN_SERVER_BIN:-$build/avelin-server}"
[ -x "$server_bin" ] || { echo "no $server_bin: build first" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
suffixes=(de com net org info biz ws ag us as)
if [ "$registries" -lt 1 ] || [ "$registries" -gt ${#suffixes[@]} ]; then
    echo "1 to 10 registries" >&2
    exit 2
fi
case "$mode" in
address | api) ;;
*) echo "address or api, not $mode" >&2; exit 2 ;;
esac

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# One fake registry for each of the first suffixes, none for the others: nothing here
# reaches a real registry. Every name is registered, each answer comes after the delay.
options=(--dns off --access-log "$tmp/access.log")
for i in "${!suffixes[@]}"; do
    suffix="${suffixes[$i]}"
    if [ "$i" -lt "$registries" ]; then
        start_fake_rdap "$tmp/rdap$i.out" --delay "$delay" 127.0.0.1
        options+=(--rdap "$suffix=http://127.0.0.1:$(fake_rdap_port "$tmp/rdap$i.out" 127.0.0.1)/rdap/")
    else
        options+=(--rdap "$suffix=")
    fi
    # .info has no WHOIS server to switch off.
    [ "$suffix" = info ] || options+=(--whois "$suffix=")
done
start_avelin_server "$server_bin" "${options[@]}"

clients=()
name_of() { echo "name$1.${suffixes[$(($1 % registries))]}"; }
requests=$checks
if [ "$mode" = address ]; then
    for i in $(seq 0 $((checks - 1))); do
        curl -s -o /dev/null -w '%{http_code}\n' --max-time 120 \
            "http://$service_address/cgi-bin/avelin/avelin.cgi?domain=$(name_of "$i")" >>"$tmp/codes" &
        clients+=($!)
    done
    names=$checks
else
    port="${service_address#*:}"
    for i in $(seq 0 $((checks - 1))); do
        # The body goes to stdout after the code, on the same line.
        curl -s -w '%{http_code} ' -o "$tmp/get$i" --max-time 120 --interface "127.0.0.$((2 + i / 12))" \
            "http://127.0.0.1:$port/api/v1/domains/$(name_of "$i")" >"$tmp/code$i" &
        clients+=($!)
    done
    others=$((2 + (checks + 11) / 12))
    batch=() form=()
    for i in $(seq 0 39); do
        batch+=("\"$(name_of "$((checks + i))")\"")
        form+=("$(name_of "$((checks + 40 + i))")")
    done
    (IFS=,; echo "{\"names\":[${batch[*]}]}") >"$tmp/batch.json"
    curl -s -o "$tmp/batch.out" -w '%{http_code}' --max-time 120 --interface "127.0.0.$others" \
        -H 'Content-Type: application/json' --data-binary @"$tmp/batch.json" \
        "http://127.0.0.1:$port/api/v1/domains" >"$tmp/batch.code" &
    clients+=($!)
    curl -s -o "$tmp/form.out" -w '%{http_code}' --max-time 120 --interface "127.0.0.$((others + 1))" \
        --data-urlencode "namen=$(printf '%s\n' "${form[@]}")" "http://127.0.0.1:$port/pruefen" >"$tmp/form.code" &
    clients+=($!)
    requests=$((checks + 2))
    names=$((checks + 80))
fi
# Until the service holds every request's connection (and the one that asks).
for _ in $(seq 100); do
    open=$(curl -s "http://$service_address/metrics" | sed -n 's/^avelin_http_connections_open //p')
    [ "${open:-0}" -gt "$requests" ] && break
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
printf 'checks %d (%s), registries %d, %s s an answer\n' "$names" "$mode" "$registries" "$delay"
if [ "$mode" = address ]; then
    answered=$(grep -c '^302$' "$tmp/codes" || true)
    logged=$(grep -c 'avelin.cgi' "$tmp/access.log" || true)
    from_registry=$(grep -c 'avelin.cgi.* rdap$' "$tmp/access.log" || true)
    printf 'answered %d (%d by a registry), closed without an answer %d, access-log lines %d\n' \
        "$answered" "$from_registry" "$((checks - answered))" "$logged"
else
    logged=$(grep -c -E '/api/v1/domains|/pruefen' "$tmp/access.log" || true)
    python3 - "$tmp" "$checks" <<'PY'
import json, pathlib, re, sys
tmp, gets = pathlib.Path(sys.argv[1]), int(sys.argv[2])
def tally(objects):
    registry = sum(1 for o in objects if o.get("source") == "rdap")
    stopping = sum(1 for o in objects if o.get("reason") == "Dienst wird beendet")
    return registry, stopping
objects, closed = [], 0
for i in range(gets):
    code = (tmp / f"code{i}").read_text().strip()
    if code == "200":
        objects.append(json.loads((tmp / f"get{i}").read_text()))
    else:
        closed += 1
registry, stopping = tally(objects)
print(f"GETs: answered {len(objects)} ({registry} by a registry, {stopping} \"Dienst wird beendet\"), "
      f"closed without an answer {closed}")
batch = (tmp / "batch.out").read_text() if (tmp / "batch.code").read_text() == "200" else None
if batch is None:
    print("batch of 40: no answer")
else:
    registry, stopping = tally(json.loads(batch))
    print(f"batch of 40: answered, {registry} by a registry, {stopping} \"Dienst wird beendet\"")
form = (tmp / "form.out").read_text() if (tmp / "form.code").read_text() == "200" else None
if form is None:
    print("form of 40: no answer")
else:
    rows = len(re.findall(r'<tr class="', form))
    registry = len(re.findall(r'<td>rdap</td>', form))
    stopping = form.count("Grund: Dienst wird beendet")
    print(f"form of 40: answered, {rows} rows, {registry} by a registry, {stopping} \"Dienst wird beendet\"")
PY
    printf 'access-log lines %d of %d requests\n' "$logged" "$requests"
fi
awk -v s="$started" -v e="$ended" -v c="$status" 'BEGIN { printf "ended %.1f s after SIGTERM, exit code %d\n", e - s, c }'
