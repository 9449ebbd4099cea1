#!/usr/bin/env bash
# The README's configuration blocks, pasted as they stand: each nginx block under `nginx -t`
# inside an http block, as nginx reads conf.d/, and the Redis lines as a redis-server's
# configuration. Only files in a scratch folder, never the system's nginx or Redis.
# Usage: check-readme.sh README
set -euo pipefail
readme=$1
scratch=$(mktemp -d)
redis=""
cleanup() {
    [ -n "$redis" ] && kill "$redis" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# block LANGUAGE N: the Nth block fenced as ```LANGUAGE (``` alone for none), from 1.
block() {
    awk -v fence="\`\`\`$1" -v n="$2" '
        inside && /^```/ { inside = 0; next }
        inside && wanted && count == n { print }
        !inside && /^```/ { inside = 1; wanted = ($0 == fence); count += wanted }' "$readme"
}

blocks=0
while true; do
    text=$(block nginx $((blocks + 1)))
    [ -n "$text" ] || break
    blocks=$((blocks + 1))
    dir="$scratch/nginx$blocks"
    mkdir -p "$dir/logs"
    printf '%s\n' "$text" > "$dir/avelin.conf"
    cat > "$dir/nginx.conf" <<CONF
pid $dir/nginx.pid;
events {}
http {
    include $dir/avelin.conf;
}
CONF
    nginx -t -q -p "$dir/" -e "$dir/logs/error.log" -c "$dir/nginx.conf" 2> "$dir/test.log" \
        || { cat "$dir/test.log" >&2; printf '%s\n' "$text" >&2; fail "nginx block $blocks does not pass nginx -t"; }
done
[ "$blocks" -eq 2 ] || fail "found $blocks nginx blocks, not 2"

# The Redis lines are the unlabelled block that sets maxmemory.
n=1
while text=$(block '' $n) && [ -n "$text" ] && ! grep -q '^maxmemory ' <<<"$text"; do n=$((n + 1)); done
[ -n "$text" ] || fail "no block with the Redis lines"
printf '%s\n' "$text" > "$scratch/redis.conf"
(cd "$scratch" && exec redis-server redis.conf --port 0 --unixsocket "$scratch/redis.sock" > "$scratch/redis.log" 2>&1) &
redis=$!
for _ in $(seq 50); do
    [ -S "$scratch/redis.sock" ] && break
    kill -0 "$redis" 2>/dev/null || { cat "$scratch/redis.log" >&2; fail "redis-server refused the README's lines"; }
    sleep 0.1
done
[ "$(redis-cli -s "$scratch/redis.sock" config get maxmemory | tail -1)" = $((256 * 1024 * 1024)) ] \
    || fail "redis-server did not take maxmemory"
[ "$(redis-cli -s "$scratch/redis.sock" config get maxmemory-policy | tail -1)" = volatile-lru ] \
    || fail "redis-server did not take maxmemory-policy"
echo "README: $blocks nginx blocks and the Redis lines pass"
