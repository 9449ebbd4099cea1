#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for apt-get, dpkg-query and systemctl that keep
# a list of what is installed and record what they are asked: the window's build list holds no
# test tool, and the daemons among the test tools neither start on installation nor at boot,
# while a service that was there before is left alone.
# Usage: check-install-deps.sh SOURCE_DIR
set -euo pipefail
source=$1
# The script writes /usr/sbin/policy-rc.d, which only root may.
[ "$(id -u)" -eq 0 ] || { echo "skipped: not root"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$scratch/bin"
log="$scratch/calls" state="$scratch/installed"
cat > "$scratch/bin/dpkg-query" <<STUB
#!/bin/sh
for last; do :; done
grep -qx "\$last" "$state" && echo "install ok installed"
STUB
# As invoke-rc.d does before it starts a service, the install asks policy-rc.d; nginx-light
# brings nginx-common, which holds nginx's service, as Debian's dependencies do.
cat > "$scratch/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >> "$log"
[ "\$1" = install ] || exit 0
for p; do
    case \$p in
        -*|install) ;;
        nginx-light) printf '%s\\n' "\$p" nginx-common >> "$state" ;;
        *) echo "\$p" >> "$state" ;;
    esac
done
code=none
[ -x /usr/sbin/policy-rc.d ] && { /usr/sbin/policy-rc.d nginx start; code=\$?; }
echo "policy-rc.d nginx start: \$code" >> "$log"
STUB
cat > "$scratch/bin/systemctl" <<STUB
#!/bin/sh
echo "systemctl \$*" >> "$log"
STUB
chmod +x "$scratch/bin/"*

had_policy=$([ -e /usr/sbin/policy-rc.d ] && echo yes || echo no)
# install-deps [ARGUMENTS]: one run, with the calls of this run alone in the log.
install-deps() {
    : > "$log"
    PATH="$scratch/bin:$PATH" bash "$source/scripts/install-deps.sh" "$@" > "$scratch/out" 2>&1 \
        || { cat "$scratch/out" >&2; fail "install-deps.sh $*"; }
}
installed() { grep '^apt-get install' "$log" | tr ' ' '\n'; }
disabled() { grep '^systemctl' "$log" || true; }
# The fake servers of the tests are QHttpServer, which needs Qt WebSockets to be found at all.
test_tools=(nginx-light wrk redis-server unbound clang llvm xvfb xdotool imagemagick lintian
            qt6-httpserver-dev qt6-websockets-dev chromium chromium-driver python3-selenium)

: > "$state"
install-deps --build
for package in qt6-base-dev libcurl4-openssl-dev libhiredis-dev help2man; do
    installed | grep -qx "$package" || fail "--build does not install $package"
done
for package in "${test_tools[@]}"; do
    ! installed | grep -qx "$package" || fail "--build installs $package"
done
[ -z "$(disabled)" ] || fail "--build called $(disabled)"

install-deps
for package in "${test_tools[@]}"; do
    installed | grep -qx "$package" || fail "the test list lacks $package"
done
! installed | grep -qx qt6-base-dev || fail "installs what is there"
grep -qx 'policy-rc.d nginx start: 101' "$log" || fail "services may start while installing: $(grep policy "$log")"
[ "$(disabled)" = 'systemctl disable --quiet nginx redis-server unbound prometheus' ] || fail "services stay enabled: $(disabled)"
install-deps
[ ! -s "$log" ] || fail "with everything there, still: $(cat "$log")"

# Someone's own nginx, there before: only Redis, unbound and Prometheus are new.
echo nginx-common > "$state"
install-deps
[ "$(disabled)" = 'systemctl disable --quiet redis-server unbound prometheus' ] || fail "with nginx there before: $(disabled)"

[ "$([ -e /usr/sbin/policy-rc.d ] && echo yes || echo no)" = "$had_policy" ] || fail "policy-rc.d left behind or removed"
echo "install-deps.sh: all checks passed"
