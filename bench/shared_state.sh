#!/usr/bin/env bash
# Several avelin-server instances behind nginx's upstream, under wrk with 64 connections
# asking distinct names, against fake registries on 127.0.0.1 that answer each name after
# 50 ms: checks per second, what the checks got, and what the registry hosts saw of it:
# requests a second, the most in any one second and the most at once (the limits are 5
# and 2 per host). In one run: one instance alone, three sharing one Redis, and three
# sharing nothing; then the three on Redis once more, asking only names one of them has
# asked before.
#
#   bench/shared_state.sh [build-dir] [seconds]      defaults: build 20
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
server_bin="$build/avelin-server"
fake_bin="$build/bench/bench_fakeregistry"
for bin in "$server_bin" "$fake_bin"; do
    [ -x "$bin" ] || { echo "no $bin: build first (cmake --build $build --target avelin-server bench_fakeregistry)" >&2; exit 2; }
done
for tool in nginx wrk curl redis-server redis-cli; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

tmp="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

# wait_for FILE TEXT PID: until FILE holds TEXT, as long as PID lives (10 s at most).
wait_for() {
    for _ in $(seq 100); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || break
        sleep 0.1
    done
    echo "no '$2' in $1:" >&2
    cat "$1" >&2
    exit 1
}

# Redis of our own: a free port, nothing on disk.
redis_port=""
for _ in $(seq 20); do
    candidate=$((20000 + RANDOM % 40000))
    redis-server --bind 127.0.0.1 --port "$candidate" --save "" --appendonly no --dir "$tmp" \
        --daemonize no >"$tmp/redis.log" 2>&1 &
    redis_pid=$!
    for _ in $(seq 50); do
        grep -q 'Ready to accept' "$tmp/redis.log" && { redis_port="$candidate"; break 2; }
        kill -0 "$redis_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$redis_pid" 2>/dev/null || true
    wait "$redis_pid" 2>/dev/null || true
done
[ -n "$redis_port" ] || { echo "redis-server did not start:" >&2; cat "$tmp/redis.log" >&2; exit 1; }
pids+=("$redis_pid")

"$fake_bin" --answer-after 50 >"$tmp/fake.out" 2>&1 &
pids+=($!)
wait_for "$tmp/fake.out" '^control ' "$!"
control="127.0.0.1:$(sed -n 's/^control //p' "$tmp/fake.out")"

suffixes=(com net org biz)

# Distinct names, round the suffixes, each wrk thread with its own; or, with a count,
# the same count of names over and over. Counts each page the checks led to.
cat >"$tmp/names.lua" <<'LUA'
local threads = {}
local suffixes = {"com", "net", "org", "biz"}
function setup(thread)
    table.insert(threads, thread)
    thread:set("id", #threads)
end
function init(args)
    prefix, known, counter = args[1], tonumber(args[2]), 0
    registered, free, other = 0, 0, 0
end
function request()
    counter = counter + 1
    local n = known and (counter % known) or counter
    local label = known and (prefix .. n) or (prefix .. id .. "x" .. n)
    return wrk.format("GET", "/cgi-bin/avelin/avelin.cgi?domain=" .. label .. "." .. suffixes[n % 4 + 1])
end
function response(status, headers, body)
    local page = headers["Location"] or ""
    if page:find("registered.htm", 1, true) then registered = registered + 1
    elseif page:find("free.htm", 1, true) then free = free + 1
    else other = other + 1 end
end
function done(summary, latency, requests)
    local r, f, o = 0, 0, 0
    for _, thread in ipairs(threads) do
        r, f, o = r + thread:get("registered"), f + thread:get("free"), o + thread:get("other")
    end
    io.write(string.format("pages %d %d %d\n", r, f, o))
end
LUA

# shellcheck source=bench/local-nginx.sh
source "$root/bench/local-nginx.sh"
upstream=""
write_config() {
    cat >"$tmp/nginx.conf" <<CONF
$(nginx_own_files)
events { worker_connections 1024; }
http {
    access_log off;
$(nginx_http_files)
    upstream avelin {
$upstream
        keepalive 16;
    }
    server {
        listen 127.0.0.1:$1;
        proxy_http_version 1.1;
        proxy_set_header Connection "";
        location = /cgi-bin/avelin/avelin.cgi { proxy_pass http://avelin; }
        location /avelin/                    { proxy_pass http://avelin; }
    }
}
CONF
}

server_pids=()
# start_instances COUNT SHARED: fresh registries, then COUNT instances on them behind a
# fresh nginx; with SHARED=yes on our Redis.
start_instances() {
    local count=$1 shared=$2 arguments=() i=0 k
    while read -r base; do
        arguments+=(--rdap "${suffixes[$i]}=$base" --whois "${suffixes[$i]}=")
        i=$((i + 1))
    done < <(curl -s "http://$control/new?hosts=${#suffixes[@]}")
    [ "$shared" = yes ] && arguments+=(--shared-state "redis://127.0.0.1:$redis_port/0" --instances "$count")
    upstream=""
    server_pids=()
    for k in $(seq "$count"); do
        "$server_bin" --listen 127.0.0.1:0 "${arguments[@]}" >"$tmp/server$k.out" 2>"$tmp/server$k.err" &
        server_pids+=($!)
        pids+=($!)
        wait_for "$tmp/server$k.out" bereit "$!"
        [ "$shared" = yes ] && wait_for "$tmp/server$k.err" 'geteilt' "$!"
        upstream+="        server $(sed -n 's|.*http://\(127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$tmp/server$k.out");"$'\n'
    done
    start_nginx /avelin/free.htm
    pids+=("$nginx_pid")
}

stop_instances() {
    for pid in "${server_pids[@]}" "$nginx_pid"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# measure PREFIX [KNOWN]: one wrk run; prints checks/s and the pages they got.
measure() {
    wrk -t4 -c64 -d"${seconds}s" -s "$tmp/names.lua" "http://127.0.0.1:$nginx_port/" -- "$1" ${2:+"$2"} \
        >"$tmp/wrk.txt" 2>&1 || { cat "$tmp/wrk.txt" >&2; exit 1; }
    awk '/Requests\/sec/ { rps = $2 } /^pages/ { r = $2; f = $3; o = $4 }
         END { printf "%9.1f %11d %6d %12d", rps, r, f, o }' "$tmp/wrk.txt"
}

# registries: per host the requests a second, the most in any one second, the most at once.
registries() {
    curl -s "http://$control/stats" | awk '{ printf "  %5.1f/s %2d %2d", $3, $4, $5 }'
}

requests_so_far() {
    curl -s "http://$control/stats" | awk '{ n += $2 } END { print n + 0 }'
}

echo "wrk -t4 -c64 -d${seconds}s through nginx, distinct names under ${suffixes[*]}, one registry host each"
echo "(answers after 50 ms, every name registered); per host: requests a second, most in any one second, most at once"
printf '%-32s %9s %11s %6s %12s   %s\n' setup checks/s registered free "cannot tell" \
    "$(printf '  %-12s' "${suffixes[@]}")"

start_instances 1 no
printf '%-32s %s %s\n' "one instance alone" "$(measure alone)" "$(registries)"
stop_instances

start_instances 3 yes
printf '%-32s %s %s\n' "three on one Redis" "$(measure shared)" "$(registries)"
# Names one instance has asked, each asked again through all three: the answers come
# from this instance's memory or from Redis, and no registry hears of them.
for n in $(seq 0 39); do
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port/cgi-bin/avelin/avelin.cgi?domain=known$n.${suffixes[$((n % 4))]}"
done
before="$(requests_so_far)"
printf '%-32s %s   %d registry requests\n' "three on one Redis, known names" "$(measure known 40)" \
    $(($(requests_so_far) - before))
stop_instances

start_instances 3 no
printf '%-32s %s %s\n' "three sharing nothing" "$(measure unshared)" "$(registries)"
stop_instances

keys="$(redis-cli -p "$redis_port" dbsize)"
answer_key="$(redis-cli -p "$redis_port" --scan --pattern 'avelin:answer:*' | head -1)"
echo
echo "Redis afterwards: $keys keys; one answer ($answer_key) takes" \
    "$(redis-cli -p "$redis_port" memory usage "$answer_key") bytes"
