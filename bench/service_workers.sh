#!/usr/bin/env bash
# avelin-server --workers 1 against --workers 4, and nginx with one worker against four
# beside them, in one run: cached checks a second under wrk (256 connections, one name
# that the live registry, a fake one (bench/fake_rdap.py, 100 ms), answered once before),
# CPU microseconds a check, and how often the registry was asked (once: the threads
# share the answers and the one budget).
# The servers run on the same four processors (SERVER_CPUS), wrk on four others
# (LOAD_CPUS), so that the runs differ by the threads alone.
#
#   bench/service_workers.sh [build-dir] [seconds] [rounds]      defaults: build 10 3
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"
rounds="${3:-3}"
server_bin="${AVELIN_SERVER_BIN:-$build/avelin-server}"
[ -x "$server_bin" ] || { echo "no $server_bin: build first (cmake --build $build --target avelin-server)" >&2; exit 2; }
for tool in nginx wrk curl taskset python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done
cpus="$(nproc)"
server_cpus="${SERVER_CPUS:-$((cpus - 4))-$((cpus - 1))}"
load_cpus="${LOAD_CPUS:-$((cpus - 8))-$((cpus - 5))}"

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"
# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"

start_fake_rdap "$tmp/fakes.out" --delay 0.1 127.0.0.2
rdap="http://127.0.0.2:$(fake_rdap_port "$tmp/fakes.out" 127.0.0.2)/"
check_path="/cgi-bin/avelin/avelin.cgi?domain=vergeben.de"

workers=1
write_config() {
    cat >"$tmp/nginx.conf" <<CONF
daemon off;
worker_processes $workers;
pid $tmp/nginx.pid;
error_log $tmp/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
$(nginx_http_files)
    keepalive_requests 1000000;
    absolute_redirect off;
    server {
        listen 127.0.0.1:$1 reuseport;
        location = /cgi-bin/avelin/avelin.cgi { return 302 /avelin/registered.htm; }
    }
}
CONF
}

cpu_ns() {
    local pid
    for pid in "$1" $(pgrep -P "$1" || true); do cat /proc/"$pid"/task/*/schedstat 2>/dev/null; done |
        awk '{ ns += $1 } END { printf "%.0f", ns }'
}
# "requests/s CPU-us/request" for one wrk run at ADDRESS, the server's process PID.
measure() {
    local before after
    before="$(cpu_ns "$2")"
    taskset -c "$load_cpus" wrk -t4 -c256 -d"${seconds}s" "http://$1$check_path" >"$tmp/wrk.txt"
    after="$(cpu_ns "$2")"
    if grep -q 'Non-2xx or 3xx' "$tmp/wrk.txt" || grep -q 'Socket errors' "$tmp/wrk.txt"; then
        cat "$tmp/wrk.txt" >&2
        exit 1
    fi
    awk -v cpu=$((after - before)) '/requests in/ { n = $1 } /Requests\/sec/ { rps = $2 }
        END { printf "%10.0f %10.1f", rps, cpu / 1000 / n }' "$tmp/wrk.txt"
}

echo "servers on processors $server_cpus, wrk on $load_cpus (4 threads, 256 connections, ${seconds} s);" \
    "load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-22s %10s %10s %s\n' round server "requests/s" "CPU us/req" "registry asked"
for round in $(seq "$rounds"); do
    for workers in 1 4; do
        start_avelin_server taskset -c "$server_cpus" "$server_bin" --workers "$workers" --dns off \
            --rdap "de=$rdap" --whois "de="
        curl -s -o /dev/null "http://$service_address$check_path"
        figures="$(measure "$service_address" "$service_pid")"
        # The registry's lookups, canary aside, as the service counts them.
        asked="$(curl -s "http://$service_address/metrics" |
            awk '/^avelin_registry_lookups_total/ { n += $2 } END { print n + 0 }')"
        kill "$service_pid"
        wait "$service_pid" 2>/dev/null || true
        printf '%-6s %-22s %s %8s\n' "$round" "avelin-server --workers $workers" "$figures" "$asked"
        nginx_wrapper="taskset -c $server_cpus"
        start_nginx "$check_path"
        printf '%-6s %-22s %s\n' "$round" "nginx, $workers worker(s)" "$(measure "127.0.0.1:$nginx_port" "$nginx_pid")"
        kill "$nginx_pid"
        wait "$nginx_pid" 2>/dev/null || true
    done
done
