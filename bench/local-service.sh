# Sourced by the benchmarks: the caller's processes, ended with the script,
# avelin-server on an offline registry at a free port on 127.0.0.1, and the fake
# registries of bench/fake_rdap.py.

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

# start_avelin_server COMMAND...: runs COMMAND (avelin-server with its options, possibly
# behind a wrapper such as taskset) on a free port of 127.0.0.1; afterwards
# service_address and service_pid are set.
start_avelin_server() {
    "$@" --listen 127.0.0.1:0 >"$tmp/server.out" 2>&1 &
    service_pid=$!
    pids+=("$service_pid")
    # Long enough for a start under valgrind.
    for _ in $(seq 300); do
        grep -q 'bereit' "$tmp/server.out" && break
        sleep 0.1
    done
    # The ready line; the check page's line after it names the same address.
    service_address="$(sed -n 's|.*bereit: http://\(127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$tmp/server.out")"
    [ -n "$service_address" ] || { echo "avelin-server did not start:" >&2; cat "$tmp/server.out" >&2; exit 1; }
}

# start_fake_rdap OUT ARGUMENTS...: bench/fake_rdap.py with its options and addresses, its
# "ADDRESS PORT" lines going to OUT; fakes_pid is set.
start_fake_rdap() {
    local out="$1"
    shift
    python3 "$(dirname "${BASH_SOURCE[0]}")/fake_rdap.py" "$@" >"$out" &
    fakes_pid=$!
    pids+=("$fakes_pid")
}

# fake_rdap_port OUT ADDRESS: the port of the fake on ADDRESS, once it listens.
fake_rdap_port() {
    local port
    for _ in $(seq 50); do
        port="$(awk -v a="$2" '$1 == a { print $2 }' "$1" 2>/dev/null)"
        [ -z "$port" ] || { echo "$port"; return 0; }
        sleep 0.1
    done
    echo "fake registry on $2 did not start" >&2
    exit 1
}

# stop_fake_rdap: ends the fakes; given --stats, they write their figures as they end.
stop_fake_rdap() {
    kill "$fakes_pid"
    wait "$fakes_pid" || true
}
