#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for apt-get, dpkg-query and systemctl that report
# every package missing and record what they are asked: the window's build list holds no test
# tool, and the daemons among the test tools neither start on installation nor at boot.
# Usage: check-install-deps.sh SOURCE_DIR
set -euo pipefail
source=$1
# The script writes /usr/sbin/policy-rc.d, which only root may.
[ "$(id -u)" -eq 0 ] || { echo "skipped: not root"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$scratch/bin"
log="$scratch/calls"
cat > "$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
# As invoke-rc.d does before it starts a service, the install asks policy-rc.d.
cat > "$scratch/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >> "$log"
if [ "\$1" = install ]; then
    code=0
    [ -x /usr/sbin/policy-rc.d ] && { /usr/sbin/policy-rc.d nginx start; code=\$?; }
    echo "policy-rc.d nginx start: \$code" >> "$log"
fi
STUB
cat > "$scratch/bin/systemctl" <<STUB
#!/bin/sh
echo "systemctl \$*" >> "$log"
STUB
chmod +x "$scratch/bin/"*

had_policy=$([ -e /usr/sbin/policy-rc.d ] && echo yes || echo no)
installed() { grep '^apt-get install' "$log" | tr ' ' '\n'; }
test_tools=(nginx-light wrk redis-server clang llvm xvfb xdotool imagemagick lintian)

PATH="$scratch/bin:$PATH" bash "$source/scripts/install-deps.sh" --build > "$scratch/out" 2>&1 \
    || { cat "$scratch/out" >&2; fail "install-deps.sh --build"; }
for package in qt6-base-dev qt6-httpserver-dev libcurl4-openssl-dev libhiredis-dev help2man; do
    installed | grep -qx "$package" || fail "--build does not install $package"
done
for package in "${test_tools[@]}" qt6-websockets-dev; do
    ! installed | grep -qx "$package" || fail "--build installs $package"
done
! grep -q '^systemctl' "$log" || fail "--build called $(grep '^systemctl' "$log")"

: > "$log"
PATH="$scratch/bin:$PATH" bash "$source/scripts/install-deps.sh" > "$scratch/out" 2>&1 \
    || { cat "$scratch/out" >&2; fail "install-deps.sh"; }
for package in "${test_tools[@]}"; do
    installed | grep -qx "$package" || fail "the test list lacks $package"
done
! installed | grep -qx qt6-websockets-dev || fail "installs qt6-websockets-dev"
grep -qx 'policy-rc.d nginx start: 101' "$log" || fail "services may start while installing: $(grep policy "$log")"
grep -qx 'systemctl disable --quiet nginx redis-server' "$log" || fail "services stay enabled: $(grep systemctl "$log" || true)"
[ "$([ -e /usr/sbin/policy-rc.d ] && echo yes || echo no)" = "$had_policy" ] || fail "policy-rc.d left behind or removed"
echo "install-deps.sh: all checks passed"
