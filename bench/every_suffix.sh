#!/usr/bin/env bash
# avelin-check with name.* over 50 suffixes (--suffixes), their registries five fake RDAP
# servers (bench/fake_rdap.py on 127.0.0.2-127.0.0.6, each answering after 150 ms, strict:
# a 429 beyond five a second), ten suffixes on each, as an operator's host serves many TLDs.
# Prints the wall time beside the bound the hosts' limits allow (each host's names at five a
# second), the definite answers and the 429s the fakes had to send; then the same names asked
# one suffix after another.
#
#   bench/every_suffix.sh [build-dir] [stems]      defaults: build 10   (stems x 50 = names)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
stems="${2:-10}"
check="$build/avelin-check"
[ -x "$check" ] || { echo "no $check: build first (cmake --build $build)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing: scripts/install-deps.sh installs it" >&2; exit 2; }

# shellcheck source=bench/local-service.sh
source "$root/bench/local-service.sh"

# Fifty TLDs that take names, new gTLDs and ccTLDs alike, from the program's own list.
mapfile -t suffixes < <("$check" --list-suffixes 2>/dev/null | awk -F'\t' '$2 == "rdap" || $2 == "whois" { print $1 }' \
    | awk 'NR % 27 == 1' | head -n 50)
[ ${#suffixes[@]} -eq 50 ] || { echo "fewer than 50 suffixes listed" >&2; exit 1; }
hosts=(127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5 127.0.0.6)

start_fakes() {
    start_fake_rdap "$tmp/fakes.out" --delay 0.15 --strict-per-second 5 --stats "$tmp/stats.json" "${hosts[@]}"
    options=(--dns off --suffixes "$(IFS=,; echo "${suffixes[*]}")")
    for i in "${!suffixes[@]}"; do
        local host="${hosts[$((i % ${#hosts[@]}))]}"
        local port
        port="$(fake_rdap_port "$tmp/fakes.out" "$host")"
        # RDAP at the fakes alone, and no WHOIS: nothing may leave this machine.
        options+=(--rdap "${suffixes[$i]}=http://$host:$port/" --whois "${suffixes[$i]}=")
    done
}
stop_fakes() {
    stop_fake_rdap
    python3 - "$tmp/stats.json" <<'PY'
import json, sys
stats = json.load(open(sys.argv[1]))
print("    fake registries: %d requests (names and canaries), at most %d in one second at one host, %d refused (429)"
      % (sum(h["requests"] for h in stats.values()), max(h["most_in_one_second"] for h in stats.values()),
         sum(h["refused"] for h in stats.values())))
PY
}

# Half of them free.
for i in $(seq "$stems"); do
    if [ $((i % 2)) -eq 0 ]; then echo "frei$i.*"; else echo "vergeben$i.*"; fi
done >"$tmp/stems.txt"
names=$((stems * ${#suffixes[@]}))
per_host=$((names / ${#hosts[@]}))
# Each suffix's canary is one request more at its host.
requests_per_host=$(((names + ${#suffixes[@]}) / ${#hosts[@]}))
bound="$(python3 -c "print(f'{$requests_per_host / 5:.2f}')")"
echo "$names names (name.* over ${#suffixes[@]} suffixes) at ${#hosts[@]} fake registries answering after 150 ms;"
echo "the limits allow $per_host names and ${#suffixes[@]}/${#hosts[@]} canaries per host at 5 a second: $bound s"

now() { date +%s.%N; }
run() {
    start_fakes
    local began ended wall answered
    began="$(now)"
    "$check" "${options[@]}" --format csv "$@" >"$tmp/check.csv" 2>"$tmp/check.err" || true
    ended="$(now)"
    wall="$(python3 -c "print(f'{$ended - $began:.2f}')")"
    answered="$(sed 1d "$tmp/check.csv" | grep -cE ',(free|registered),' || true)"
    printf '  %-28s %s s for %s of %s definite answers (%s%% of the bound)\n' "$label" "$wall" "$answered" \
        "$names" "$(python3 -c "print(f'{$wall / $bound * 100:.0f}')")"
    stop_fakes
}

label="name.*, suffixes in turn:"
run @"$tmp/stems.txt"
# The same names, all of one suffix before the next.
"$check" --registry /dev/null --suffixes "$(IFS=,; echo "${suffixes[*]}")" --format csv @"$tmp/stems.txt" \
    | sed 1d | cut -d, -f1 | awk -F. '{ print $NF "\t" $0 }' | sort -s -k1,1 | cut -f2 >"$tmp/sorted.txt"
label="one suffix after another:"
run @"$tmp/sorted.txt"
