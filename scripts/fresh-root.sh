#!/usr/bin/env bash
# Proves the README's two commands on a fresh Debian 12 machine, as CI does on every
# submission: a new Debian 12 root that holds only the essential packages and apt
# (mmdebstrap), the committed tree cloned into it, and there
#   1. scripts/start.sh, which installs only what building and the window need: the window
#      must appear on a virtual X server, and is then closed;
#   2. scripts/test.sh's default stage: every package of the tests, the whole build and the
#      whole suite (AVELIN_TEST_STAGES=all runs the sanitizer and fuzz stages as well).
# A machine that has been used before proves nothing: a package missing from
# scripts/install-deps.sh fails here. Packages come from the host's apt cache where it has
# them, and what the root downloads stays there for the next run.
# Logs, the window's screenshot and the times: build/fresh-root/ of the tree run from.
# Usage: scripts/fresh-root.sh [ctest arguments]     (as root; needs mmdebstrap, Xvfb, xdotool)
set -euo pipefail
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$source_dir/build/fresh-root"
say() { echo "fresh-root: $*"; }
[ "$(id -u)" -eq 0 ] || { say "must run as root: it makes a Debian root and works in it" >&2; exit 2; }
for tool in mmdebstrap unshare Xvfb xdotool; do
    command -v "$tool" > /dev/null || { say "$tool is missing: scripts/install-deps.sh brings it" >&2; exit 2; }
done
mkdir -p "$out"

# Every mount of the root is made in a mount namespace of this script's own, so that the
# mounts end with it even when it is killed, and removing the root can never reach through
# a bind mount into the host's /dev or apt cache.
if [ -z "${AVELIN_FRESH_ROOT_NAMESPACE:-}" ]; then
    export AVELIN_FRESH_ROOT_NAMESPACE=1
    exec unshare --mount --propagation private bash "${BASH_SOURCE[0]}" "$@"
fi

dir=$(mktemp -d /var/tmp/avelin-fresh-root.XXXXXX)
xvfb=""
window=""
cleanup() {
    [ -n "$window" ] && kill "$window" 2> /dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
    # What this script mounted, and what mmdebstrap's hooks may have left when it failed.
    local target
    findmnt -rn -o TARGET | grep "^$dir" | sort -r | while read -r target; do
        umount -l "$target" 2> /dev/null || true
    done
    if findmnt -rn -o TARGET | grep -q "^$dir"; then
        say "left $dir behind: something is still mounted in it" >&2
    else
        rm -rf --one-file-system "$dir"
    fi
}
trap cleanup EXIT
started=$SECONDS
# step NAME: starts the clock of one step; done_step prints how long it took.
step() { step_name=$1 step_start=$SECONDS; say "$step_name ..."; }
done_step() { say "$step_name: $((SECONDS - step_start)) s"; echo "$step_name $((SECONDS - step_start))" >> "$out/times"; }
: > "$out/times"

step "making a Debian 12 root"
cache=/var/cache/apt/archives
# The host's packages are used where it has them; mmdebstrap keeps what it downloads there.
if ! mmdebstrap --variant=apt --skip=essential/unlink \
    --setup-hook="mkdir -p \"\$1$cache\" && mount --bind $cache \"\$1$cache\"" \
    --customize-hook="umount \"\$1$cache\"" \
    bookworm "$dir" > "$out/mmdebstrap.log" 2>&1; then
    # Not the project's fault, and no reason to pass: said in one line, and failed.
    reason=$(grep -E '^E:' "$out/mmdebstrap.log" | head -1)
    say "FAILED to make the Debian 12 root (is a Debian mirror reachable?): ${reason:-see $out/mmdebstrap.log}" >&2
    exit 1
fi
done_step

bind() {
    mkdir -p "$dir$1"
    mount --bind "$1" "$dir$1"
}
bind /proc
bind /sys
bind /dev
bind /dev/pts
mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
bind $cache
git clone -q "$source_dir" "$dir/root/avelin"
say "cloned $(git -C "$dir/root/avelin" log -1 --format='%h %s')"
# in_root COMMAND: COMMAND in the root, as root on a fresh machine, with no environment of ours.
in_root() {
    chroot "$dir" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 CI="${CI:-}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${DISPLAY:+DISPLAY=$DISPLAY} bash -c "cd /root/avelin && $1"
}

step "scripts/start.sh (install-deps.sh --build, build, the window)"
# The X server is the host's: the root shares its network, and with it X's abstract socket.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$out/display" > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do grep -q . "$out/display" && break; sleep 0.2; done
grep -q . "$out/display" || { say "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$out/display")"
in_root "scripts/start.sh" > "$out/start.log" 2>&1 &
window=$!
found=""
while kill -0 "$window" 2> /dev/null; do
    found=$(xdotool search --onlyvisible --name '^Tarvel Webhosting Avelin' 2> /dev/null | head -1 || true)
    [ -n "$found" ] && break
    sleep 2
done
if [ -z "$found" ]; then
    wait "$window" && code=0 || code=$?
    window=""
    tail -30 "$out/start.log" >&2
    say "FAILED: scripts/start.sh ended with $code before its window appeared" >&2
    exit 1
fi
sleep 1
import -window root "$out/window.png" 2> /dev/null || true
say "the window appeared: $(xdotool getwindowname "$found")"
kill "$window"
wait "$window" 2> /dev/null || true
window=""
kill "$xvfb"
xvfb=""
unset DISPLAY
done_step

step "scripts/test.sh"
code=0
in_root "AVELIN_TEST_STAGES=${AVELIN_TEST_STAGES:-default} bash scripts/test.sh $(printf '%q ' "$@")" \
    > "$out/test.log" 2>&1 || code=$?
# Its summary; or, when it stopped before one (a configure or build step), why.
if grep -q '^=== summary' "$out/test.log"; then
    sed -n '/^=== summary/,$p' "$out/test.log"
else
    grep -E 'CMake Error|could not be found|Failed to find|error:|^E: ' "$out/test.log" | head -20 \
        || tail -15 "$out/test.log"
fi
done_step
say "all steps: $((SECONDS - started)) s (log, screenshot and times in $out)"
if [ "$code" -ne 0 ]; then
    say "FAILED: scripts/test.sh in the fresh root ended with $code" >&2
    exit 1
fi
say "passed"
