#!/usr/bin/env bash
# The window's look-ahead: a whole run in the real window (bench/window_run.py, under
# Xvfb, from Start to the log file) against ten fake registries (bench/fake_rdap.py on
# 127.0.0.2-127.0.0.11, each answering after 150 ms, 404 for the "frei" names), once
# with its own service, which asks the registries ahead of the run, and once through a
# separately started avelin-server (--server), which cannot. The two runs check other
# names, so that neither finds the other's answers kept; fresh fakes for each. Prints
# both times and their ratio, whether every answer is the same, and per registry host
# the requests, the most at once, the most within one second (the limits: 2 and 5) and
# the 429s. Options after the entries go to the fakes instead of --delay 0.15
# (bench/window_lookahead_limits.sh gives slow and strict ones); a run that does not
# answer every name is timed all the same. With WINDOW_LOOKAHEAD_SUMMARY=FILE the
# figures go to FILE as JSON as well.
#
#   bench/window_lookahead.sh [build-dir] [wildcard entries] [fake_rdap.py options]
#       defaults: build 20 --delay 0.15   (each entry name.* stands for ten names)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
stems="${2:-20}"
shift $(($# < 2 ? $# : 2))
fake_options=(--delay 0.15)
[ $# -eq 0 ] || fake_options=("$@")
for bin in "$build/avelin" "$build/avelin-server"; do
    [ -x "$bin" ] || { echo "no $bin: build first (scripts/build.sh)" >&2; exit 2; }
done
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# Suffixes in the window's order, one fake registry each.
suffixes=(de com net org info biz ws us ag as)
addresses=()
for i in "${!suffixes[@]}"; do addresses+=("127.0.0.$((i + 2))"); done

# Sets registry_options for the fakes just started; $1 names the run.
start_fakes() {
    start_fake_rdap "$tmp/fakes.out" "${fake_options[@]}" --stats "$tmp/stats-$1.json" "${addresses[@]}"
    registry_options=(--dns off)
    for i in "${!suffixes[@]}"; do
        port="$(fake_rdap_port "$tmp/fakes.out" "${addresses[$i]}")"
        registry_options+=(--rdap "${suffixes[$i]}=http://${addresses[$i]}:$port/")
        # No WHOIS at all: nothing may leave this machine.
        [ "${suffixes[$i]}" = info ] || registry_options+=(--whois "${suffixes[$i]}=")
    done
}

# Half of them free; the two runs' names differ in their first letter.
for run in own server; do
    for i in $(seq "$stems"); do
        if [ $((i % 2)) -eq 0 ]; then echo "${run:0:1}frei$i.*"; else echo "${run:0:1}vergeben$i.*"; fi
    done >"$tmp/list-$run.txt"
done

window() { # run name, then options for avelin
    local run="$1"
    shift
    python3 -B "$root/bench/window_run.py" --avelin "$build/avelin" --list "$tmp/list-$run.txt" \
        --log "$tmp/log-$run.txt" --keep-going "$@"
}

start_fakes own
own_seconds="$(window own "${registry_options[@]}")"
stop_fake_rdap

start_fakes server
start_avelin_server "$build/avelin-server" "${registry_options[@]}"
server_seconds="$(window server --server "$service_address")"
kill "$service_pid"
wait "$service_pid" 2>/dev/null || true
stop_fake_rdap

python3 - "$tmp" "$stems" "$own_seconds" "$server_seconds" "${WINDOW_LOOKAHEAD_SUMMARY:-}" "${addresses[@]}" <<'PY'
import json, re, sys
tmp, stems, own, server, summary = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
addresses = sys.argv[6:]

def answers(run):
    """The log's lines without time stamps, the run's first letter taken off each name."""
    with open(f"{tmp}/log-{run}.txt", encoding="utf-8", newline="") as log:
        lines = [line.split("   ", 1)[1] for line in log.read().split("\r\n") if "   " in line]
    return [re.sub(r"'%s(frei|vergeben)" % run[0], r"'\1", line) for line in lines]

print(f"{stems} wildcard entries ({stems * 10} checks) in the window, ten fake registries:")
print(f"  own service, looking ahead:      {own:7.2f} s")
print(f"  avelin-server (--server):        {server:7.2f} s")
print(f"  ratio:                           {server / own:7.2f}x")
print(f"  every answer the same:           {'yes' if answers('own') == answers('server') else 'NO'}")
print("  per registry host: requests (names and canary), most at once, most within one second, 429s")
for run, title in (("own", "own service"), ("server", "avelin-server")):
    stats = json.load(open(f"{tmp}/stats-{run}.json"))
    cells = "  ".join(f"{a.rsplit('.', 1)[1]}: {stats[a]['requests']}/{stats[a]['most_in_flight']}/"
                      f"{stats[a]['most_in_one_second']}/{stats[a]['refused']}" for a in addresses)
    print(f"    {title:14s} {cells}")
    print(f"    {'':14s} at most {max(h['most_in_flight'] for h in stats.values())} at once and "
          f"{max(h['most_in_one_second'] for h in stats.values())} within one second at any host, "
          f"{sum(h['refused'] for h in stats.values())} 429s, most requests at one host "
          f"{max(h['requests'] for h in stats.values())}")
if summary:
    stats = {run: json.load(open(f"{tmp}/stats-{run}.json")) for run in ("own", "server")}
    json.dump({"own": own, "server": server, "same": answers("own") == answers("server"),
               "errors": {run: sum("FEHLER" in line for line in answers(run)) for run in ("own", "server")},
               "refused": {run: sum(h["refused"] for h in stats[run].values()) for run in stats},
               "most_requests": {run: max(h["requests"] for h in stats[run].values()) for run in stats}},
              open(summary, "w"))
PY
