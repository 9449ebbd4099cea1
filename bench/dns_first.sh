#!/usr/bin/env bash
# DNS before the registry: 100 .de names against a fake registry (bench/fake_rdap.py on
# 127.0.0.2, answering after 150 ms, 404 for the "frei" names) and a DNS server of the
# benchmark's own (build/bench/dns_server, an unbound on 127.0.0.1) in which the 70
# "vergeben" names are delegated; then 100 names that are all free and none delegated.
# Each list runs in avelin-check and in the window's own service (bench/window_run.py,
# under Xvfb), with --dns at the DNS server and with --dns off, fresh fakes for each run.
# Prints the times, their ratio, the registry's requests (names and canary) and whether
# every answer is the same.
#
#   bench/dns_first.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
for bin in "$build/avelin" "$build/avelin-check" "$build/bench/dns_server"; do
    [ -x "$bin" ] || { echo "no $bin: build first (scripts/build.sh)" >&2; exit 2; }
done
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# Three in ten free, spread over the list; the registry's own name delegated for the canary.
echo '    local-zone: "de." static' >"$tmp/zones.conf"
echo '    local-data: "denic.de. 3600 IN NS ns1.example.net."' >>"$tmp/zones.conf"
for i in $(seq 100); do
    case $((i % 10)) in
        1 | 4 | 7) echo "frei$i.de" ;;
        *) echo "vergeben$i.de"
           echo "    local-data: \"vergeben$i.de. 3600 IN NS ns1.example.net.\"" >>"$tmp/zones.conf" ;;
    esac
done | grep -v local-data >"$tmp/list-mixed.txt"
for i in $(seq 100); do echo "frei$i.de"; done >"$tmp/list-free.txt"

"$build/bench/dns_server" "$tmp/zones.conf" >"$tmp/dns.out" &
pids+=("$!")
for _ in $(seq 50); do
    [ -s "$tmp/dns.out" ] && break
    sleep 0.1
done
dns="$(head -n 1 "$tmp/dns.out")"
[ -n "$dns" ] || { echo "the DNS server did not start" >&2; exit 1; }

# Sets registry_options for a fake just started, its statistics going to $1.
start_fake() {
    start_fake_rdap "$tmp/fake.out" --delay 0.15 --stats "$1" 127.0.0.2
    port="$(fake_rdap_port "$tmp/fake.out" 127.0.0.2)"
    registry_options=(--rdap "de=http://127.0.0.2:$port/" --whois de=)
}

# One run: $1 list, $2 program (check or window), $3 the --dns value. Its seconds go to
# $tmp/RUN.seconds, its answers to $tmp/RUN.answers, the fake's figures to $tmp/RUN.json.
measure() {
    local run="$1-$2-$3" began ended
    run="${run//[:.]/_}"
    start_fake "$tmp/$run.json"
    if [ "$2" = check ]; then
        began="$(date +%s.%N)"
        "$build/avelin-check" "${registry_options[@]}" --dns "$3" --format csv "@$tmp/list-$1.txt" \
            | cut -d, -f1,3 >"$tmp/$run.answers"
        ended="$(date +%s.%N)"
        echo "$began $ended" | awk '{ printf "%.2f\n", $2 - $1 }' >"$tmp/$run.seconds"
    else
        python3 -B "$root/bench/window_run.py" --avelin "$build/avelin" --list "$tmp/list-$1.txt" \
            --log "$tmp/$run.log" "${registry_options[@]}" --dns "$3" >"$tmp/$run.seconds"
        # The log's lines without their time stamps.
        sed 's/\r$//' "$tmp/$run.log" | awk -F '   ' 'NF > 1 { print $2 }' >"$tmp/$run.answers"
    fi
    stop_fake_rdap
}

for list in mixed free; do
    for program in check window; do
        for setting in "$dns" off; do
            measure "$list" "$program" "$setting"
        done
    done
done

python3 - "$tmp" "$dns" <<'PY'
import json, sys
tmp, dns = sys.argv[1], sys.argv[2].replace(":", "_").replace(".", "_")
titles = {"mixed": "100 .de names, 70 delegated", "free": "100 .de names, all free, none delegated"}
for list_name, title in titles.items():
    print(f"{title}; the registry answers after 150 ms:")
    for program, where in (("check", "avelin-check"), ("window", "window's own service")):
        runs = {}
        for setting in (dns, "off"):
            run = f"{list_name}-{program}-{setting}"
            seconds = float(open(f"{tmp}/{run}.seconds").read())
            requests = json.load(open(f"{tmp}/{run}.json"))["127.0.0.2"]["requests"]
            runs[setting] = (seconds, requests, open(f"{tmp}/{run}.answers").read())
        (with_dns, asked_dns, answers_dns), (without, asked_off, answers_off) = runs[dns], runs["off"]
        print(f"  {where:22s} DNS: {with_dns:6.2f} s, {asked_dns:3d} registry requests   "
              f"--dns off: {without:6.2f} s, {asked_off:3d} requests   "
              f"{without / with_dns:5.2f}x faster ({100 * (with_dns / without - 1):+.1f}% time)   "
              f"same answers: {'yes' if answers_dns == answers_off else 'NO'}")
PY
