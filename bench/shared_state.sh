#!/usr/bin/env bash
# Several avelin-server instances behind nginx's upstream, under wrk with 64 connections
# asking distinct names, against fake registries (bench/fake_rdap.py on 127.0.0.2-5) that
# answer each name as registered after 100 ms: checks per second, the pages they led to,
# and what each registry host saw: requests a second, the shortest time in which six came
# (5 a second allowed: never under a second) and the most at once (2 allowed). In one
# run: one instance alone, three sharing one Redis, three sharing nothing; and three
# fresh instances on that Redis asking only names the others asked before.
#
#   bench/shared_state.sh [build-dir] [seconds]      defaults: build 20
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-20}"
server_bin="$build/avelin-server"
[ -x "$server_bin" ] || { echo "no $server_bin: build first (cmake --build $build --target avelin-server)" >&2; exit 2; }
for tool in nginx wrk curl redis-server redis-cli python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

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

# The key the sharing instances sign their answers with.
(umask 077; head -c 32 /dev/urandom | base64 > "$tmp/shared-secret")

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

# Suffixes with a WHOIS server each, so that all can be switched off.
suffixes=(com net org biz)
addresses=(127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5)

# Distinct names, round the suffixes, each wrk thread with its own; or, with a count,
# that many names over and over. Counts the pages the checks led to.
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

# start COUNT SHARED: fresh fake registries, then COUNT instances on them behind a fresh
# nginx; with SHARED=yes on our Redis.
server_pids=()
start() {
    local count=$1 shared=$2 arguments=(--dns off) i k port
    start_fake_rdap "$tmp/fakes.out" --delay 0.1 --stats "$tmp/stats.json" "${addresses[@]}"
    for i in "${!suffixes[@]}"; do
        port="$(fake_rdap_port "$tmp/fakes.out" "${addresses[$i]}")"
        # No WHOIS at all: nothing may leave this machine.
        arguments+=(--rdap "${suffixes[$i]}=http://${addresses[$i]}:$port/" --whois "${suffixes[$i]}=")
    done
    [ "$shared" = yes ] && arguments+=(--shared-state "redis://127.0.0.1:$redis_port/0" --instances "$count"
                                       --shared-secret "$tmp/shared-secret")
    upstream=""
    server_pids=()
    for k in $(seq "$count"); do
        "$server_bin" --listen 127.0.0.1:0 "${arguments[@]}" >"$tmp/server$k.out" 2>"$tmp/server$k.err" &
        server_pids+=($!)
        pids+=($!)
        wait_for "$tmp/server$k.out" bereit "$!"
        [ "$shared" = yes ] && wait_for "$tmp/server$k.err" geteilt "$!"
        upstream+="        server $(sed -n 's|.*bereit: http://\(127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$tmp/server$k.out");"$'\n'
    done
    start_nginx /avelin/free.htm
    pids+=("$nginx_pid")
}

# stop: ends instances, nginx and fakes; prints per host what the fake saw.
stop() {
    for pid in "${server_pids[@]}" "$nginx_pid" "$fakes_pid"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    python3 - "$tmp/stats.json" "$seconds" "${addresses[@]}" <<'PY'
import json, sys
stats, seconds = json.load(open(sys.argv[1])), float(sys.argv[2])
cells = []
for address in sys.argv[3:]:
    host = stats[address]
    six = "%5.2f s" % host["shortest_six"] if host["shortest_six"] is not None else "    -  "
    cells.append("%5.1f/s %s %d" % (host["requests"] / seconds, six, host["most_in_flight"]))
print("   ".join(cells))
PY
}

# measure PREFIX [KNOWN]: one wrk run; prints checks/s and the pages they led to.
measure() {
    wrk -t4 -c64 -d"${seconds}s" -s "$tmp/names.lua" "http://127.0.0.1:$nginx_port/" -- "$1" ${2:+"$2"} \
        >"$tmp/wrk.txt" 2>&1 || { cat "$tmp/wrk.txt" >&2; exit 1; }
    awk '/Requests\/sec/ { rps = $2 } /^pages/ { r = $2; f = $3; o = $4 }
         END { printf "%9.1f %11d %6d %12d", rps, r, f, o }' "$tmp/wrk.txt"
}

echo "wrk -t4 -c64 -d${seconds}s through nginx, distinct names under ${suffixes[*]}, one fake registry"
echo "host each (100 ms an answer, every name registered). Per host: requests a second, the"
echo "shortest time in which six came (5 a second allowed), the most at once (2 allowed)."
printf '%-30s %9s %11s %6s %12s    %s\n' setup checks/s registered free "cannot tell" \
    "$(printf '%-20s' "${suffixes[@]}")"
row() { printf '%-30s %s    %s\n' "$1" "$2" "$(stop)"; }

start 1 no
row "one instance alone" "$(measure alone)"

start 3 yes
row "three on one Redis" "$(measure shared)"

start 3 no
row "three sharing nothing" "$(measure unshared)"

# Names for the last row, asked once through three instances; then three fresh ones,
# which know nothing themselves: every answer comes from Redis.
start 3 yes
for n in $(seq 0 39); do
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port/cgi-bin/avelin/avelin.cgi?domain=known$n.${suffixes[$((n % 4))]}"
done
stop >/dev/null
start 3 yes
row "three fresh, names known" "$(measure known 40)"

answer_key="$(redis-cli -p "$redis_port" --scan --pattern 'avelin:answer:*' | awk 'NR == 1')"
echo
echo "Redis afterwards: $(redis-cli -p "$redis_port" dbsize) keys; one answer ($answer_key) takes" \
    "$(redis-cli -p "$redis_port" memory usage "$answer_key") bytes"
