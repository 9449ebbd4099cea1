#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Avelin needs.
# The one list both README commands and CI use, so that a fresh machine gets all of it.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev
    qt6-qpa-plugins qt6-translations-l10n libgl-dev libcurl4-openssl-dev
    fonts-dejavu-core fonts-liberation2 xdg-utils
    xvfb xauth xdotool imagemagick python3
    nginx-light wrk curl
    redis-server libhiredis-dev
    libc-ares-dev unbound
    clang libclang-rt-14-dev llvm
    dpkg-dev desktop-file-utils appstream systemd
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
