#!/usr/bin/env bash
# The check service under load: avelin-server on an offline registry against nginx
# answering the same check with the same 302, side by side in one run, with wrk at
# 1, 64 and 256 connections: requests a second, p99 and CPU microseconds a request;
# the instructions a check costs (a second instance of each under callgrind) and, under
# strace -c, its system calls, each by name. Then whether each still answers a check while many idle
# connections are open, how many of those it keeps (avelin-server holds 4,096 at most
# and closes the idlest for a new one), and what they cost in memory.
# Both servers run on the same processor (SERVER_CPU, one worker each: the figures
# are per core), wrk on others (LOAD_CPUS): on a shared machine the other processes'
# load then shifts both alike, and the counts (instructions, system calls) not at all.
#
#   bench/service_vs_nginx.sh [build-dir] [seconds] [idle counts]
#       defaults: build 10 "1000 10000"
#   AVELIN_SERVER_BIN=/path/to/avelin-server picks another build of the server to measure.
#   SERVER_CPU (default: the last processor) and LOAD_CPUS (default: the four before it).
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
for tool in nginx wrk curl taskset strace valgrind callgrind_control; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done
# Every idle connection is a descriptor, on both ends.
ulimit -n "$(ulimit -Hn)"

cpus="$(nproc)"
server_cpu="${SERVER_CPU:-$((cpus - 1))}"
load_cpus="${LOAD_CPUS:-$((cpus > 5 ? cpus - 5 : 0))-$((cpus > 1 ? cpus - 2 : 0))}"

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# An offline registry of realistic size; the benchmark asks one of its names.
for i in $(seq 10000); do echo "vergeben$i.de"; done >"$tmp/registered.txt"
check_path="/cgi-bin/avelin/avelin.cgi?domain=vergeben5000.de"

start_avelin_server taskset -c "$server_cpu" "$server_bin" --registry "$tmp/registered.txt"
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

nginx_wrapper="taskset -c $server_cpu"
start_nginx "$check_path"
pids+=("$nginx_pid")
reference="127.0.0.1:$nginx_port"

location() { curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://$1$check_path"; }
echo "avelin-server ($server_bin) on $ours: $(location "$ours")"
echo "nginx         on $reference: $(location "$reference")"
echo "both on processor $server_cpu, wrk on $load_cpus; load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wrk, ${seconds} s a run, GET $check_path (the 302 only; wrk follows no redirects)"
echo

# The CPU time of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%.0f", ns }'; }

# wrk_run ADDRESS CONNECTIONS SECONDS: wrk pinned to the load processors, its output in
# $tmp/wrk.txt; a run with any answer but the 302 fails.
wrk_run() {
    local threads=$(($2 < 4 ? 1 : 4))
    taskset -c "$load_cpus" wrk -t"$threads" -c"$2" -d"$3s" --latency "http://$1$check_path" >"$tmp/wrk.txt"
    if grep -q 'Non-2xx or 3xx' "$tmp/wrk.txt" || grep -q 'Socket errors' "$tmp/wrk.txt"; then
        cat "$tmp/wrk.txt" >&2
        exit 1
    fi
}
requests() { awk '/requests in/ { print $1 }' "$tmp/wrk.txt"; }

# "requests/s p99 CPU-us/request" from one wrk run.
measure() {
    local address="$1" connections="$2" pid="$3" before after
    before="$(cpu_ns "$pid")"
    wrk_run "$address" "$connections" "$seconds"
    after="$(cpu_ns "$pid")"
    awk -v n="$(requests)" -v cpu=$((after - before)) \
        '/Requests\/sec/ { rps = $2 } $1 == "99%" { p99 = $2 }
         END { printf "%10.0f %10s %10.1f", rps, p99, cpu / 1000 / n }' "$tmp/wrk.txt"
}

printf '%-12s %-16s %10s %10s %10s\n' connections server "requests/s" "p99" "CPU us/req"
for connections in 1 64 256; do
    printf '%-12s %-16s %s\n' "$connections" avelin-server "$(measure "$ours" "$connections" "$server_pid")"
    printf '%-12s %-16s %s\n' "$connections" "nginx (302)" "$(measure "$reference" "$connections" "$nginx_pid")"
done
echo

# The system calls of one check, by name, under strace -c over a short wrk run: strace
# slows the server down, but not what it calls for each request.
echo "system calls a check at 64 connections (strace -c -f, ${seconds} s of wrk)"
for target in "avelin-server $ours $server_pid" "nginx $reference $nginx_pid"; do
    read -r name address pid <<<"$target"
    strace -c -f -q -p "$pid" -o "$tmp/strace.txt" &
    strace_pid=$!
    sleep 0.5
    wrk_run "$address" 64 "$seconds"
    kill -INT "$strace_pid"
    wait "$strace_pid" || true
    awk -v n="$(requests)" -v who="$name" '
        $1 ~ /^[0-9.]+$/ && NF >= 5 { calls = $4; name = $NF; if (name != "total") { per[name] = calls / n } else { total = calls / n } }
        END {
            line = ""
            for (c in per) if (per[c] >= 0.005) line = line sprintf(" %s %.2f", c, per[c])
            printf "%-14s %5.2f a check:%s\n", who, total, line
        }' "$tmp/strace.txt"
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
echo

# Instructions a check, counted by callgrind in a second instance of each server,
# from its counters zeroed after the start to a dump after a short wrk run.
instructions() {
    local address="$1" pid="$2" dump
    callgrind_control -z "$pid" >/dev/null 2>&1
    wrk_run "$address" 64 "$seconds"
    callgrind_control -d "$pid" >/dev/null 2>&1
    dump="$(ls -t "$tmp"/callgrind.out.* | head -1)"
    awk -v n="$(requests)" '$1 == "totals:" || $1 == "summary:" { ins = $2 } END { printf "%.0f", ins / n }' "$dump"
}
callgrind="valgrind -q --tool=callgrind --callgrind-out-file=$tmp/callgrind.out.%p"
# shellcheck disable=SC2086 # the wrapper's words
start_avelin_server taskset -c "$server_cpu" $callgrind "$server_bin" --registry "$tmp/registered.txt"
nginx_wrapper="taskset -c $server_cpu $callgrind"
start_nginx "$check_path"
pids+=("$nginx_pid")
echo "instructions a check at 64 connections (callgrind, ${seconds} s of wrk):" \
    "avelin-server $(instructions "$service_address" "$service_pid")," \
    "nginx $(instructions "127.0.0.1:$nginx_port" "$nginx_pid")"
