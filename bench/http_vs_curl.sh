#!/usr/bin/env bash
# Checks per second: CurlBrowser against curl, on the same check addresses, against a
# local nginx that answers every check with a redirection to the page for a free name.
#
#   bench/http_vs_curl.sh [build-dir] [count] [rounds]      (defaults: build 5000 3)
#
# Both clients go one check after another over one kept-alive connection: ours with
# each next Navigate from the completion, curl with all addresses in one process (-K).
# nginx runs on one processor and the clients on another, as in window_vs_curl.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
count="${2:-5000}"
rounds="${3:-3}"
bench="$build/bench/bench_browser"
[ -x "$bench" ] || { echo "no $bench: build first (cmake --build $build --target bench_browser)" >&2; exit 2; }
command -v nginx >/dev/null || { echo "nginx is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
command -v curl >/dev/null || { echo "curl is missing: scripts/install-deps.sh installs it" >&2; exit 2; }

tmp="$(mktemp -d)"
nginx_pid=""
cleanup() {
    if [ -n "$nginx_pid" ]; then
        kill "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"

write_config() {
    # Which connection served each request: how many connections a client needed and
    # whether every check was asked once.
    write_free_page_config "$1" "    log_format connection \"\$connection\";
    access_log $tmp/access.log connection;"
}

start_nginx /avelin/free.htm
server="127.0.0.1:$nginx_port"
cpus="$(nproc)"
taskset -pc $((cpus - 1)) "$nginx_pid" >/dev/null
client_cpu=$((cpus > 1 ? cpus - 2 : 0))

# The very same addresses for curl, each with its own output, and -w to see where it ended.
"$bench" --server "$server" --count "$count" --print-addresses \
    | sed 's/.*/url = "&"\noutput = "\/dev\/null"/' >"$tmp/urls.txt"

now() { date +%s%N; }
rate() { awk -v n="$1" -v ns="$2" 'BEGIN { printf "%.0f", n / (ns / 1e9) }'; }
# "connections/requests" seen by nginx since the last call.
served() {
    awk '{ seen[$1] = 1; n++ } END { printf "%d/%d", length(seen), n }' "$tmp/access.log"
    : >"$tmp/access.log"
}
served >/dev/null

echo "nginx on $server, $count checks a round, each: the check address, its 302, the answer page"
printf '%-6s %14s %16s %14s %16s\n' round "CurlBrowser/s" "conn/requests" "curl/s" "conn/requests"
for round in $(seq "$rounds"); do
    ours_line="$(taskset -c "$client_cpu" "$bench" --server "$server" --count "$count")"
    ours="$(sed -n 's/.*= \([0-9]*\) checks\/s.*/\1/p' <<<"$ours_line")"
    ours_served="$(served)"

    start="$(now)"
    taskset -c "$client_cpu" curl -s -L -w '%{url_effective}\n' -K "$tmp/urls.txt" >"$tmp/effective.txt"
    elapsed=$(($(now) - start))
    curl_served="$(served)"
    reached="$(grep -c 'free\.htm$' "$tmp/effective.txt" || true)"
    [ "$reached" -eq "$count" ] || { echo "curl reached the answer page $reached times of $count" >&2; exit 1; }

    printf '%-6s %14s %16s %14s %16s\n' "$round" "$ours" "$ours_served" "$(rate "$count" "$elapsed")" "$curl_served"
done
