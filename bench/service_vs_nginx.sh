#!/usr/bin/env bash
# The check service under load: avelin-server on an offline registry against nginx
# answering the same check with the same 302, side by side in one run, with wrk at
# 1, 64 and 256 connections; then whether each still answers a check while many idle
# connections are open, how many of those it keeps (avelin-server holds 4,096 at most
# and closes the idlest for a new one), and what they cost in memory.
#
#   bench/service_vs_nginx.sh [build-dir] [seconds] [idle counts]
#       defaults: build 10 "1000 10000"
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"
idle_counts="${3:-1000 10000}"
server_bin="${AVELIN_SERVER_BIN:-$build/avelin-server}"
idle_bin="$build/bench/bench_idleconnections"
for bin in "$server_bin" "$idle_bin"; do
    [ -x "$bin" ] || { echo "no $bin: build first (cmake --build $build --target avelin-server bench_idleconnections)" >&2; exit 2; }
done
for tool in nginx wrk curl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done
# Every idle connection is a descriptor, on both ends.
ulimit -n "$(ulimit -Hn)"

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# An offline registry of realistic size; the benchmark asks one of its names.
for i in $(seq 10000); do echo "vergeben$i.de"; done >"$tmp/registered.txt"
check_path="/cgi-bin/avelin/avelin.cgi?domain=vergeben5000.de"

start_avelin_server "$server_bin" --registry "$tmp/registered.txt"
server_pid="$service_pid"
ours="$service_address"

# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"

write_config() {
    cat >"$tmp/nginx.conf" <<CONF
$(nginx_own_files)
worker_rlimit_nofile $(ulimit -Hn);
events { worker_connections $(ulimit -Hn); }
http {
    access_log off;
$(nginx_http_files)
    keepalive_requests 1000000;
    # Idle connections stay as long as the benchmark holds them.
    keepalive_timeout 600s;
    client_header_timeout 600s;
    # A Location like ours: a path, without scheme and host.
    absolute_redirect off;
    server {
        listen 127.0.0.1:$1;
        location = /cgi-bin/avelin/avelin.cgi { return 302 /avelin/registered.htm; }
    }
}
CONF
}

start_nginx "$check_path"
pids+=("$nginx_pid")
reference="127.0.0.1:$nginx_port"

location() { curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://$1$check_path"; }
echo "avelin-server ($server_bin) on $ours: $(location "$ours")"
echo "nginx         on $reference: $(location "$reference")"
echo "wrk, ${seconds} s a run, GET $check_path (the 302 only; wrk follows no redirects)"
echo

# "requests/s p99" from one wrk run; a run with any answer but the 302 fails.
measure() {
    local address="$1" connections="$2" threads
    threads=$((connections < 4 ? 1 : 4))
    wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "http://$address$check_path" >"$tmp/wrk.txt"
    if grep -q 'Non-2xx or 3xx' "$tmp/wrk.txt" || grep -q 'Socket errors' "$tmp/wrk.txt"; then
        cat "$tmp/wrk.txt" >&2
        exit 1
    fi
    awk '/Requests\/sec/ { rps = $2 } $1 == "99%" { p99 = $2 } END { printf "%10.0f %10s", rps, p99 }' "$tmp/wrk.txt"
}

printf '%-12s %-16s %10s %10s\n' connections server "requests/s" "p99"
for connections in 1 64 256; do
    printf '%-12s %-16s %s\n' "$connections" avelin-server "$(measure "$ours" "$connections")"
    printf '%-12s %-16s %s\n' "$connections" "nginx (302)" "$(measure "$reference" "$connections")"
done
echo

rss_kb() { awk '/VmRSS/ { print $2 }' "/proc/$1/status"; }
echo "idle connections held, with a check asked meanwhile on a fresh connection"
for count in $idle_counts; do
    for target in "avelin-server $ours $server_pid" "nginx $reference $nginx_pid"; do
        read -r name address pid <<<"$target"
        before="$(rss_kb "$pid")"
        # The resident size is read while the connections are still held.
        "$idle_bin" --server "$address" --count "$count" --path "$check_path" --hold 1 >"$tmp/idle.txt" &
        idle_pid=$!
        while kill -0 "$idle_pid" 2>/dev/null && ! grep -q 'idle connections' "$tmp/idle.txt"; do
            sleep 0.05
        done
        held="$(rss_kb "$pid")"
        status=0
        wait "$idle_pid" || status=$?
        printf '%-14s %6s: %s; resident +%d KiB (%.1f KiB a connection)%s\n' "$name" "$count" \
            "$(cat "$tmp/idle.txt")" $((held - before)) \
            "$(awk -v d=$((held - before)) -v n="$count" 'BEGIN { print d / n }')" \
            "$([ "$status" -eq 0 ] || echo ', FAILED')"
    done
done
