#!/usr/bin/env bash
# A whole run in the real window against curl on the same check addresses, side by
# side in one run: a domain list imported from a file, timed from pressing Start until
# the log file is written (bench/window_run.py, under Xvfb), against `curl -s -L -K`
# asking the same addresses in one process. Three servers on 127.0.0.1: nginx with a
# 302 to a static page, avelin-server on an offline registry, and the window's own
# service on the same registry (no curl there). Each figure is the median of the
# rounds, each ratio the median of the rounds' own ratios; the last column compares
# the long list with the short one (10.00 is linear).
# The servers run on one processor and the clients on another: a request and its
# answer then always cross between the same two, rather than wherever the scheduler
# puts them, which alone changes a run's time by half.
#
#   bench/window_vs_curl.sh [build-dir] [entries] [short entries] [rounds]
#       defaults: build 10000 1000 3
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
entries="${2:-10000}"
short="${3:-1000}"
rounds="${4:-3}"
for bin in "$build/avelin" "$build/avelin-server"; do
    [ -x "$bin" ] || { echo "no $bin: build first (scripts/build.sh)" >&2; exit 2; }
done
for tool in nginx curl Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

cpus="$(nproc)"
server_cpu=$((cpus - 1))
client_cpu=$((cpus > 1 ? cpus - 2 : 0))

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# Names the registry knows half of, so that both answers come up.
for n in "$entries" "$short"; do
    for i in $(seq 0 $((n - 1))); do echo "bench$i.de"; done >"$tmp/list-$n.txt"
done
for i in $(seq 0 2 $((entries - 1))); do echo "bench$i.de"; done >"$tmp/registered.txt"

start_avelin_server taskset -c "$server_cpu" "$build/avelin-server" --registry "$tmp/registered.txt"
service="$service_address"

# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"
write_config() { write_free_page_config "$1" "    access_log off;"; }
start_nginx /avelin/free.htm
pids+=("$nginx_pid")
taskset -pc "$server_cpu" "$nginx_pid" >/dev/null
nginx="127.0.0.1:$nginx_port"

# curl's config: every address with its own output.
for address in "$nginx" "$service"; do
    sed "s|.*|url = \"http://$address/cgi-bin/avelin/avelin.cgi?domain=&\"\noutput = \"/dev/null\"|" \
        "$tmp/list-$entries.txt" >"$tmp/curl-$address.txt"
done

now() { date +%s%N; }
window() { # seconds for one run of list size $1, further arguments for avelin
    local n="$1"
    shift
    python3 -B "$root/bench/window_run.py" --avelin "$build/avelin" --list "$tmp/list-$n.txt" \
        --cpu "$client_cpu" "$@"
}
curl_seconds() {
    local start
    start="$(now)"
    taskset -c "$client_cpu" curl -s -L -K "$tmp/curl-$1.txt"
    awk -v ns=$(($(now) - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

rows=("nginx" "avelin-server" "own service")
declare -A long_times short_times curl_times
for round in $(seq "$rounds"); do
    for row in "${rows[@]}"; do
        case "$row" in
        nginx) options=(--server "$nginx") address="$nginx" ;;
        avelin-server) options=(--server "$service") address="$service" ;;
        *) options=(--registry "$tmp/registered.txt") address="" ;;
        esac
        long_times[$row]+="$(window "$entries" "${options[@]}") "
        short_times[$row]+="$(window "$short" "${options[@]}") "
        [ -z "$address" ] || curl_times[$row]+="$(curl_seconds "$address") "
    done
    echo "round $round, seconds (window $entries, window $short, curl $entries):" >&2
    for row in "${rows[@]}"; do
        echo "  $row: ${long_times[$row]}| ${short_times[$row]}| ${curl_times[$row]:-}" >&2
    done
done

rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
# Of two lists of seconds, round by round: the median of first / second.
paired() { paste -d' ' <(tr ' ' '\n' <<<"$1" | grep .) <(tr ' ' '\n' <<<"$2" | grep .) | awk '{ print $1 / $2 }' | median; }
echo "$entries entries (and $short for the last column), median of $rounds rounds, checks/s;" \
    "servers on processor $server_cpu, window and curl on $client_cpu;" \
    "the ratios are the medians of each round's own ratio"
printf '%-15s %10s %10s %12s %14s\n' server window curl window/curl "${entries}/${short}"
for row in "${rows[@]}"; do
    ours="$(rate "$entries" "$(tr ' ' '\n' <<<"${long_times[$row]}" | grep . | median)")"
    if [ -n "${curl_times[$row]:-}" ]; then
        theirs="$(rate "$entries" "$(tr ' ' '\n' <<<"${curl_times[$row]}" | grep . | median)")"
        ratio="$(printf '%.2f' "$(paired "${curl_times[$row]}" "${long_times[$row]}")")"
    else
        theirs="" ratio=""
    fi
    printf '%-15s %10s %10s %12s %14s\n' "$row" "$ours" "$theirs" "$ratio" \
        "$(printf '%.2f' "$(paired "${long_times[$row]}" "${short_times[$row]}")")"
done
