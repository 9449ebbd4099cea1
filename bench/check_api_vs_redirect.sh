#!/usr/bin/env bash
# avelin-check --server on 1,000 names (100 stems under the ten suffixes, half of them
# registered) against avelin-server on an offline registry: through its JSON API and
# through the window's check address, each behind the same nginx, once as it is and once
# with /api/ answered 404 as by a server from before the API; and straight to
# avelin-server. For each: the best wall time of the runs, the requests that reached
# the check address, the result pages and the API (nginx's access log), and whether the
# answers are the same as straight to the service.
#
#   bench/check_api_vs_redirect.sh [build-dir] [runs] [stems] [jobs...]
#       defaults: build 5 100 "4 16"
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
stems="${3:-100}"
shift $(($# < 3 ? $# : 3))
if [ $# -gt 0 ]; then jobs_list=("$@"); else jobs_list=(4 16); fi
check="$build/avelin-check"
server="$build/avelin-server"
for bin in "$check" "$server"; do
    [ -x "$bin" ] || { echo "no $bin: build first (cmake --build $build)" >&2; exit 2; }
done
for tool in nginx python3 curl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"
# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"

now() { date +%s.%N; }

for i in $(seq "$stems"); do
    if [ $((i % 2)) -eq 0 ]; then echo "frei$i.*"; else echo "vergeben$i.*"; fi
done >"$tmp/stems.txt"
"$check" --registry /dev/null --format csv @"$tmp/stems.txt" | sed 1d | cut -d, -f1 >"$tmp/names.txt"
grep '^vergeben' "$tmp/names.txt" >"$tmp/registered.txt"
names="$(wc -l <"$tmp/names.txt")"

start_avelin_server "$server" --registry "$tmp/registered.txt" --dns off
upstream="$service_address"

# Two front ends on one nginx: the first passes everything on, the second has no API.
write_config() {
    cat >"$tmp/nginx.conf" <<CONF
$(nginx_own_files)
events { worker_connections 256; }
http {
$(nginx_http_files)
    log_format short '\$server_port \$uri';
    access_log $tmp/access.log short;
    upstream avelin { server $upstream; keepalive 32; }
    server {
        listen 127.0.0.1:$1;
        location / { proxy_pass http://avelin; proxy_http_version 1.1; proxy_set_header Connection ""; }
    }
    server {
        listen 127.0.0.1:$(($1 + 1));
        location /api/ { return 404 "<html><body>Not Found</body></html>"; }
        location / { proxy_pass http://avelin; proxy_http_version 1.1; proxy_set_header Connection ""; }
    }
}
CONF
}
start_nginx /cgi-bin/avelin/avelin.cgi?domain=a.de
pids+=("$nginx_pid")
with_api="127.0.0.1:$nginx_port"
without_api="127.0.0.1:$((nginx_port + 1))"

# The answers without the times: name, ace, answer, source, reason.
answers() { sed 1d "$1" | cut -d, -f1-4,6; }

"$check" --server "$upstream" --format csv @"$tmp/names.txt" >"$tmp/straight.csv"
echo "$names names, avelin-server on an offline registry, best of $runs runs each:"
for jobs in "${jobs_list[@]}"; do
    for way in straight with_api without_api; do
        case "$way" in
            straight) address="$upstream"; label="straight, through its API" ;;
            with_api) address="$with_api"; label="nginx, through the API" ;;
            without_api) address="$without_api"; label="nginx without API: check address" ;;
        esac
        best=""
        : >"$tmp/access.log"
        for _ in $(seq "$runs"); do
            began="$(now)"
            "$check" --server "$address" --jobs "$jobs" --format csv @"$tmp/names.txt" >"$tmp/run.csv"
            ended="$(now)"
            best="$(python3 -c "t = ($ended - $began) * 1000; b = '$best'; print(f'{min(t, float(b)) if b else t:.0f}')")"
        done
        same="$(cmp -s <(answers "$tmp/straight.csv") <(answers "$tmp/run.csv") && echo same || echo DIFFERENT)"
        api_requests="$(grep -c ' /api/' "$tmp/access.log" || true)"
        check_requests="$(grep -c ' /cgi-bin/' "$tmp/access.log" || true)"
        page_requests="$(grep -c ' /avelin/' "$tmp/access.log" || true)"
        if [ "$way" = straight ]; then
            requests="-"
        else
            requests="$((api_requests / runs)) API, $((check_requests / runs)) check address, $((page_requests / runs)) result pages"
        fi
        printf '  --jobs %-3s %-34s %6s ms  answers %s  requests a run: %s\n' "$jobs" "$label:" "$best" "$same" \
            "$requests"
    done
done
