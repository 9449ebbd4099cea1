#!/usr/bin/env bash
# What each output format of avelin-check costs a name: the same list of names from
# standard input on an offline registry, printed as text, csv and json, in one run;
# CPU microseconds a name (user and system, best of the rounds) and each against csv.
#
#   bench/avelin_check_formats.sh [build-dir] [names] [rounds]
#       defaults: build 1000000 3
#   AVELIN_CHECK_BIN=/path/to/avelin-check picks another build to measure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
count="${2:-1000000}"
rounds="${3:-3}"
check="${AVELIN_CHECK_BIN:-$build/avelin-check}"
[ -x "$check" ] || { echo "no $check: build first (cmake --build $build --target avelin-check)" >&2; exit 2; }
for tool in python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for i in $(seq 10000); do echo "vergeben$i.de"; done >"$tmp/registered.txt"
python3 -c "
s = ['de','com','net','org','info','biz','ws','us','ag','as']
print('\n'.join(f'vergeben{i % 20000}.{s[i % 10]}' for i in range($count)))" >"$tmp/list.txt"

echo "$check, $count names from standard input on an offline registry; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %12s %10s\n' format "CPU us/name" "to csv"
declare -A best
for format in csv text json; do
    best[$format]=""
    for _ in $(seq "$rounds"); do
        /usr/bin/time -f '%U %S' -o "$tmp/time.out" \
            "$check" --registry "$tmp/registered.txt" --format "$format" <"$tmp/list.txt" >"$tmp/out.txt"
        us="$(awk -v n="$count" '{ printf "%.2f", ($1 + $2) * 1e6 / n }' "$tmp/time.out")"
        if [ -z "${best[$format]}" ] || awk -v a="$us" -v b="${best[$format]}" 'BEGIN { exit !(a < b) }'; then
            best[$format]="$us"
        fi
    done
done
for format in csv text json; do
    printf '%-8s %12s %9.2fx\n' "$format" "${best[$format]}" \
        "$(awk -v a="${best[$format]}" -v b="${best[csv]}" 'BEGIN { print a / b }')"
done
