#!/usr/bin/env bash
# Installs the Debian 12 packages Avelin needs: the one list the scripts, the README and CI use,
# so that a fresh machine gets all of it.
#   install-deps.sh --build   what building the three programs and running the window need
#   install-deps.sh           that and what the tests and benchmarks use
set -euo pipefail

# One package or a few a line, each with what needs it.
build_packages=(
    build-essential cmake ninja-build pkg-config   # compiler and build tools
    dpkg-dev                                       # cpack's Debian package and its dependencies
    qt6-base-dev qt6-base-dev-tools                # Qt Core, Gui, Widgets, Network, Test
    libgl-dev                                      # Qt's Gui asks for OpenGL's headers
    libcurl4-openssl-dev                           # HTTP: RDAP lookups, the browser stand-in
    libhiredis-dev                                 # avelin-server's state shared on Redis
    libc-ares-dev                                  # DNS: delegations as evidence of registration
    libpsl-dev publicsuffix                        # second-level registries (co.uk): the Public Suffix List
    libsystemd-dev                                 # avelin-server tells systemd it is ready (Type=notify)
    help2man                                       # the manual pages, made from --help
    qt6-qpa-plugins                                # the window on the desktop
    qt6-translations-l10n                          # Qt's own texts in German ("Ja", "Nein")
    fonts-liberation2 fonts-dejavu-core            # the window's font
    xdg-utils                                      # help and log view open through xdg-open
    tzdata                                         # a registry's day ends at its own midnight (Europe/Berlin)
)
test_packages=(
    python3                                        # end-to-end tests, fake registries
    qt6-httpserver-dev qt6-websockets-dev          # fake servers in the tests (QHttpServer needs WebSockets)
    qt6-base-private-dev                           # tests switch Qt's accessibility on, as Qt's own tests do
    xvfb xauth xdotool x11-utils imagemagick       # the real window under a virtual X server (xprop)
    nginx-light                                    # benchmarks against nginx; the README's nginx blocks
    wrk curl time                                  # benchmark clients; peak memory (/usr/bin/time)
    redis-server                                   # shared state against a real Redis
    unbound                                        # DNS tests against a real resolver
    clang libclang-rt-14-dev llvm                  # the sanitizer and fuzz builds
    lintian desktop-file-utils appstream systemd   # the package test
    prometheus                                     # promtool checks the metrics' format
    man-db bash-completion                         # the package test: manual pages, completion
    mmdebstrap                                     # scripts/fresh-root.sh: the set-up proven on a fresh Debian 12
    chromium chromium-driver python3-selenium      # the check page's tests in a real browser, headless
)
# The packages (test tools or what they depend on) that bring a system service, and the
# service: PACKAGE:SERVICE. The tests start their own.
daemons=(nginx-common:nginx redis-server:redis-server unbound:unbound prometheus:prometheus)

packages=("${build_packages[@]}")
[ "${1:-}" = --build ] || packages+=("${test_packages[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# A service that was there before is someone's own, and left alone.
new_daemons=()
for daemon in "${daemons[@]}"; do
    installed "${daemon%%:*}" || new_daemons+=("$daemon")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# invoke-rc.d asks policy-rc.d before it starts a service; 101 means "not now". One already
# there (as in containers) stays as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    trap '$sudo rm -f "$policy"' EXIT
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" > /dev/null
    $sudo chmod 755 "$policy"
fi
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

# Nor do the services installed just now start at the next boot.
disable=()
for daemon in "${new_daemons[@]}"; do
    if installed "${daemon%%:*}"; then disable+=("${daemon#*:}"); fi
done
if [ ${#disable[@]} -gt 0 ] && command -v systemctl > /dev/null; then
    $sudo systemctl disable --quiet "${disable[@]}"
fi
