#!/usr/bin/env bash
# The check service against hostile clients, with nginx beside it as the reference: oversized
# requests and the memory they cost, when idle and slow connections are closed, a flood of
# pipelined checks against everybody else's, and a greedy client against a polite one.
# avelin-server asks the registries live here, and its only registry is a local nginx that
# answers every RDAP lookup with 404 but the one for the registry's canary: each .de name
# is free, and the service's politeness (5 lookups a second for the host) is the bottleneck.
#
#   bench/service_limits.sh [build-dir] [flood count] [fairness seconds]
#       defaults: build 200000 30
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
flood_count="${2:-200000}"
fair_seconds="${3:-30}"
server_bin="${AVELIN_SERVER_BIN:-$build/avelin-server}"
hostile_bin="$build/bench/bench_hostileclients"
for bin in "$server_bin" "$hostile_bin"; do
    [ -x "$bin" ] || { echo "no $bin: build first (cmake --build $build --target avelin-server bench_hostileclients)" >&2; exit 2; }
done
for tool in nginx curl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"

# nginx's own limits and timeouts as they come, except for the logs and the number of
# requests on one connection, which would end the flood after a thousand.
write_config() {
    cat >"$tmp/nginx.conf" <<CONF
$(nginx_own_files)
events { worker_connections 4096; }
http {
    access_log off;
$(nginx_http_files)
    keepalive_requests 1000000;
    absolute_redirect off;
    server {
        listen 127.0.0.1:$1;
        location /rdap/domain/ {
            default_type application/rdap+json;
            return 404 '{"errorCode":404}';
        }
        # The registry's canary, which the service asks before it believes a 404.
        location = /rdap/domain/denic.de {
            default_type application/rdap+json;
            return 200 '{"objectClassName":"domain","ldhName":"denic.de"}';
        }
        location = /cgi-bin/avelin/avelin.cgi { return 302 /avelin/free.htm; }
        location = /avelin/free.htm { return 200 'Ist noch verfügbar!'; }
    }
}
CONF
}
start_nginx /rdap/domain/probe.de
pids+=("$nginx_pid")
reference="127.0.0.1:$nginx_port"

# Every suffix but .de without a server, so that nothing reaches a real registry.
registry_options=(--dns off --rdap "de=http://$reference/rdap/" --whois de=)
for suffix in com net org info biz ws ag us as; do
    registry_options+=(--rdap "$suffix=")
    # .info has no WHOIS server to switch off.
    [ "$suffix" = info ] || registry_options+=(--whois "$suffix=")
done

# A fresh avelin-server on the local registry; sets ours (host:port) and ours_pid.
start_server() {
    start_avelin_server "$server_bin" "${registry_options[@]}"
    ours="$service_address"
    ours_pid="$service_pid"
}
stop_server() {
    kill "$ours_pid" 2>/dev/null || true
    wait "$ours_pid" 2>/dev/null || true
}
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

echo "avelin-server: $server_bin"
echo
echo "oversized requests: the answer, and the growth of the peak resident size (VmHWM)"
for part in "body 1073741824" "target 104857600" "header 104857600"; do
    read -r what bytes <<<"$part"
    start_server
    for target in "avelin-server $ours $ours_pid" "nginx $reference $nginx_pid"; do
        read -r name address pid <<<"$target"
        before="$(status_kb "$pid" VmHWM)"
        result="$("$hostile_bin" oversize --server "$address" --part "$what" --bytes "$bytes")"
        after="$(status_kb "$pid" VmHWM 2>/dev/null || echo gone)"
        if [ "$after" = gone ]; then
            printf '  %-14s %s; the process is gone\n' "$name" "$result"
        else
            printf '  %-14s %s; peak +%d KiB\n' "$name" "$result" $((after - before))
        fi
    done
    stop_server
done
echo

start_server
echo "when connections are closed"
"$hostile_bin" timeouts --server "$ours" --limit 100 >"$tmp/timeouts-ours.txt" &
timeouts_ours=$!
"$hostile_bin" timeouts --server "$reference" --limit 100 >"$tmp/timeouts-nginx.txt" &
timeouts_nginx=$!
wait "$timeouts_ours" "$timeouts_nginx"
echo " avelin-server:"
cat "$tmp/timeouts-ours.txt"
echo " nginx:"
cat "$tmp/timeouts-nginx.txt"
echo

curl -s -o /dev/null "http://$ours/cgi-bin/avelin/avelin.cgi?domain=cached.de"
for target in "avelin-server $ours" "nginx $reference"; do
    read -r name address <<<"$target"
    echo "$name:"
    "$hostile_bin" flood --server "$address" --count "$flood_count" --cached cached.de --limit 300 | sed 's/^/  /'
done
stop_server
echo

start_server
echo "avelin-server, two clients for one registry host:"
"$hostile_bin" fairness --server "$ours" --seconds "$fair_seconds" | sed 's/^/  /'
