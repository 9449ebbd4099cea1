#!/usr/bin/env bash
# avelin-check against ten fake registries (bench/fake_rdap.py on 127.0.0.2-127.0.0.11,
# each answering after 150 ms): the wall time for 1,000 names over the ten suffixes
# beside what the politeness limits allow (names per host / 5 a second), then the same
# list through avelin-server, one curl after another as the window checks, and through
# avelin-check --server; last, the peak memory for long lists from standard input on an
# offline registry, also without line ends.
#
#   bench/avelin_check.sh [build-dir] [stems] [memory counts]
#       defaults: build 100 "10000 100000 1000000"   (stems x 10 suffixes = names)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
stems="${2:-100}"
memory_counts="${3:-10000 100000 1000000}"
check="$build/avelin-check"
server="$build/avelin-server"
for bin in "$check" "$server"; do
    [ -x "$bin" ] || { echo "no $bin: build first (cmake --build $build)" >&2; exit 2; }
done
for tool in python3 curl /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

now() { date +%s.%N; }
seconds() { python3 -c "print(f'{$2 - $1:.2f}')"; }

# Suffixes in the window's order, one fake registry each.
suffixes=(de com net org info biz ws us ag as)
addresses=()
for i in "${!suffixes[@]}"; do addresses+=("127.0.0.$((i + 2))"); done

start_fakes() {
    start_fake_rdap "$tmp/fakes.out" --delay 0.15 --stats "$tmp/stats.json" "${addresses[@]}"
    registry_options=(--dns off)
    for i in "${!suffixes[@]}"; do
        port="$(fake_rdap_port "$tmp/fakes.out" "${addresses[$i]}")"
        registry_options+=(--rdap "${suffixes[$i]}=http://${addresses[$i]}:$port/")
        # No WHOIS at all: nothing may leave this machine.
        [ "${suffixes[$i]}" = info ] || registry_options+=(--whois "${suffixes[$i]}=")
    done
}
stop_fakes() {
    stop_fake_rdap
    python3 - "$tmp/stats.json" <<'PY'
import json, sys
stats = json.load(open(sys.argv[1]))
spans = [h["shortest_six"] for h in stats.values() if h["shortest_six"] is not None]
print("    fake registries: %d requests (the names and each registry's canary); at one host at most %d in flight, six requests in no less than %s"
      % (sum(h["requests"] for h in stats.values()), max(h["most_in_flight"] for h in stats.values()),
         "%.3f s" % min(spans) if spans else "-"))
PY
}

# Half of them free; name.* stands for the ten suffixes.
for i in $(seq "$stems"); do
    if [ $((i % 2)) -eq 0 ]; then echo "frei$i.*"; else echo "vergeben$i.*"; fi
done >"$tmp/stems.txt"
names=$((stems * 10))
bound="$(python3 -c "print(f'{$stems / 5:.2f}')")"
echo "$names names over ${#suffixes[@]} fake registries answering after 150 ms;"
echo "the limits allow $stems names per host at 5 a second: $bound s"

# The same names once as name.* gives them (the suffixes take turns), once sorted by suffix:
# names of one registry wait for it while the others go on.
"$check" --registry /dev/null --format csv @"$tmp/stems.txt" | sed 1d | cut -d, -f1 >"$tmp/names.txt"
awk -F. '{ print $NF "\t" $0 }' "$tmp/names.txt" | sort -s -k1,1 | cut -f2 >"$tmp/sorted.txt"
for list in stems sorted; do
    start_fakes
    began="$(now)"
    "$check" "${registry_options[@]}" --format csv @"$tmp/$list.txt" >"$tmp/check.csv"
    ended="$(now)"
    wall="$(seconds "$began" "$ended")"
    answered="$(sed 1d "$tmp/check.csv" | grep -cE ',(free|registered),' || true)"
    printf '  avelin-check, %-22s %s s for %s of %s definite answers (%s%% of the bound)\n' \
        "$([ $list = stems ] && echo 'suffixes taking turns:' || echo 'sorted by suffix:')" "$wall" \
        "$answered" "$names" "$(python3 -c "print(f'{$wall / $bound * 100:.0f}')")"
    stop_fakes
done

# avelin-server on the fake registries, fresh each time so that it has nothing cached.
start_server() {
    start_avelin_server "$server" "${registry_options[@]}"
    server_pid="$service_pid"
    service="$service_address"
}
stop_server() {
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
}

# The window's way: one check after another.
start_fakes
start_server
began="$(now)"
while read -r name; do
    curl -s -o /dev/null -w '%{redirect_url}\n' "http://$service/cgi-bin/avelin/avelin.cgi?domain=$name"
done <"$tmp/names.txt" >"$tmp/curl.out"
ended="$(now)"
answered="$(grep -cE '/(free|registered)\.htm$' "$tmp/curl.out" || true)"
echo "  curl loop against avelin-server:      $(seconds "$began" "$ended") s for $answered of $names definite answers"
stop_server
stop_fakes

for jobs in 4 20; do
    start_fakes
    start_server
    began="$(now)"
    "$check" --server "$service" --jobs "$jobs" --format csv @"$tmp/stems.txt" >"$tmp/server.csv"
    ended="$(now)"
    answered="$(sed 1d "$tmp/server.csv" | grep -cE ',(free|registered),' || true)"
    printf '  avelin-check --server, --jobs %-3s    %s s for %s of %s definite answers\n' \
        "$jobs" "$(seconds "$began" "$ended")" "$answered" "$names"
    stop_server
    stop_fakes
done

echo "peak memory, names from standard input on an offline registry (10,000 registered names):"
for i in $(seq 10000); do echo "vergeben$i.de"; done >"$tmp/registered.txt"
for count in $memory_counts; do
    python3 -c "
s = ['de','com','net','org','info','biz','ws','us','ag','as']
print('\n'.join(f'vergeben{i % 20000}.{s[i % 10]}' for i in range($count)))" >"$tmp/list.txt"
    /usr/bin/time -f '%e %M' -o "$tmp/time.out" "$check" --registry "$tmp/registered.txt" <"$tmp/list.txt" >"$tmp/list.out"
    read -r elapsed kilobytes <"$tmp/time.out"
    printf '  %9s names: %4s MB peak, %s s, %s lines out\n' "$count" "$((kilobytes / 1024))" "$elapsed" \
        "$(wc -l <"$tmp/list.out")"
done

# Input without line ends: one 16 MiB line that is no name, and the same names once one a
# line and once separated by commas on a single line (8 MiB). Both must take time in
# proportion to the input and memory within the 10,000 names held ahead.
echo "peak memory and time for input without line ends (offline registry):"
run_input() {
    /usr/bin/time -f '%e %M' -o "$tmp/time.out" "$check" --registry "$tmp/registered.txt" <"$2" >"$tmp/list.out" || true
    read -r elapsed kilobytes <"$tmp/time.out"
    printf '  %-34s %4s MB peak, %6s s, %s lines out\n' "$1:" "$((kilobytes / 1024))" "$elapsed" \
        "$(wc -l <"$tmp/list.out")"
}
head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' a >"$tmp/longline.txt"
run_input "one 16 MiB line, no line end" "$tmp/longline.txt"
python3 -c "
import sys
s = ['de','com','net','org','info','biz','ws','us','ag','as']
names, size, i = [], 0, 0
while size < 8 * 1024 * 1024:
    name = f'vergeben{i % 20000}.{s[i % 10]}'
    names.append(name); size += len(name) + 1; i += 1
open(sys.argv[1], 'w').write('\n'.join(names) + '\n')
open(sys.argv[2], 'w').write(','.join(names))" "$tmp/lines.txt" "$tmp/commas.txt"
run_input "8 MiB of names, one a line" "$tmp/lines.txt"
run_input "the same names, commas, one line" "$tmp/commas.txt"
