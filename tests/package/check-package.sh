#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and starts what it installed.
# Usage: check-package.sh CPACK CPACK_CONFIG VERSION SOURCE_DIR
set -euo pipefail
cpack=$1 config=$2 version=$3 source=$4

scratch=$(mktemp -d)
window=""
cleanup() {
    [ -n "$window" ] && kill "$window" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The TCP port a process listens on: its socket inodes looked up among the listening sockets.
listening_port() {
    local inodes
    inodes=" $(find "/proc/$1/fd" -lname 'socket:*' -printf '%l ' 2>/dev/null | tr -dc '0-9 ') "
    while read -r _ address _ state _ _ _ _ _ inode _; do
        if [ "$state" = 0A ] && [[ "$inodes" == *" $inode "* ]]; then echo $((16#${address##*:})); fi
    done < /proc/net/tcp
}

"$cpack" -G DEB -B "$scratch/out" --config "$config" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb="$scratch/out/avelin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

# Debian's own checks: what lintian calls an error or a warning is a fault of ours.
lintian --fail-on error,warning "$deb" > "$scratch/lintian.log" 2>&1 \
    || { grep -v '^running with root' "$scratch/lintian.log" >&2; fail "lintian"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = avelin ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = net ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "Tarvel Webhosting <avelin@tarvel.invalid>" ] || fail "Maintainer: $(field Maintainer)"
# The dependencies come from the programs' libraries, so a missing one means dpkg-shlibdeps did not run.
for lib in libqt6widgets6 libqt6network6; do
    [[ "$(field Depends)" == *"$lib "* ]] || fail "Depends lacks $lib: $(field Depends)"
done
# What the programs need at run time and the libraries only recommend: without certificates
# every RDAP lookup fails.
[[ "$(field Depends)" == "ca-certificates, qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2, tzdata, "* ]] \
    || fail "Depends does not start with what the programs need at run time: $(field Depends)"
[[ "$(field Recommends)" == *xdg-utils* ]] || fail "Recommends lacks xdg-utils"
# The maintainer scripts are debhelper's for a service that is not enabled at installation.
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst prerm postrm; do
    [ -x "$scratch/control/$script" ] || fail "no $script"
    sh -n "$scratch/control/$script" || fail "$script does not parse"
done
# Installed into a root of its own as dpkg would from outside (DPKG_ROOT, so that nothing
# touches this machine's systemd), enabled by an operator, removed and purged: not a link
# of the system's or the users' units is left behind.
maint="$scratch/maint"
dpkg -x "$deb" "$maint"
mkdir -p "$maint/etc/systemd/system" "$maint/var/lib/systemd"
maintscript() {
    DPKG_ROOT="$maint" DPKG_MAINTSCRIPT_PACKAGE=avelin DPKG_MAINTSCRIPT_NAME="$1" \
        sh "$scratch/control/$1" "${@:2}" || fail "$1 $2 ended with $?"
}
maintscript postinst configure
systemctl --root="$maint" enable avelin-server > /dev/null 2>&1 || fail "systemctl enable"
systemctl --root="$maint" --global enable avelin-server > /dev/null 2>&1 || fail "systemctl --global enable"
[ -L "$maint/etc/systemd/system/multi-user.target.wants/avelin-server.service" ] || fail "enabling made no link"
maintscript prerm remove
maintscript postrm remove
maintscript postrm purge
left=$(find "$maint/etc" "$maint/var/lib/systemd" -name '*avelin*')
[ -z "$left" ] || fail "a purge leaves $left"

root="$scratch/root"
dpkg -x "$deb" "$root"
for file in bin/avelin bin/avelin-server bin/avelin-check share/avelin/Avelin.htm share/avelin/Tarvel.htm \
    share/applications/de.tarvel.Avelin.desktop share/metainfo/de.tarvel.Avelin.metainfo.xml \
    share/icons/hicolor/48x48/apps/avelin.png share/icons/hicolor/256x256/apps/avelin.png \
    lib/systemd/user/avelin-server.service lib/systemd/user/avelin-server@.service \
    lib/systemd/system/avelin-server.service share/doc/avelin/copyright share/doc/avelin/changelog.gz; do
    [ -s "$root/usr/$file" ] || fail "missing /usr/$file"
done
# The licence the package states is the one the source carries, and the changelog's newest
# entry is this version, as the metainfo's newest release is.
doc="$root/usr/share/doc/avelin"
sed -n '/^License:/,$p' "$doc/copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//' > "$scratch/license"
sed -n '/^Permission/,$p' "$source/LICENSE" | cmp -s - "$scratch/license" \
    || fail "the licence in copyright is not the one in LICENSE"
zcat "$doc/changelog.gz" > "$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] || fail "changelog: $(head -1 "$scratch/changelog")"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/de.tarvel.Avelin.metainfo.xml" \
    || fail "metainfo has no release $version"
for program in avelin avelin-server avelin-check; do
    ! readelf -d "$root/usr/bin/$program" | grep -qE 'R(UN)?PATH' || fail "$program keeps a build-tree search path"
done

# Its hints too (two main categories put the entry into two menus).
validated=$(desktop-file-validate "$root/usr/share/applications/de.tarvel.Avelin.desktop" 2>&1) && [ -z "$validated" ] \
    || fail "desktop file: $validated"
for program in avelin avelin-server avelin-check; do
    grep -q "<binary>$program</binary>" "$root/usr/share/metainfo/de.tarvel.Avelin.metainfo.xml" \
        || fail "metainfo does not provide $program"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/de.tarvel.Avelin.metainfo.xml" > /dev/null \
    || fail "metainfo does not validate"
unit="$root/usr/lib/systemd/user/avelin-server.service"
# Beside the system's unit on 8080, which an operator may run as well.
grep -qx 'ExecStart=/usr/bin/avelin-server --listen 127.0.0.1:8088' "$unit" || fail "ExecStart: $(grep ExecStart "$unit")"
for limit in 'LimitNOFILE=8192' 'MemoryMax=1G'; do
    grep -qx "$limit" "$unit" || fail "unit lacks $limit"
done
# systemd checks that the program exists, so the copy it verifies points into the scratch root;
# it reports an unknown option only as a warning, hence no output at all is wanted.
mkdir -m 700 "$scratch/runtime"
sed "s|^ExecStart=/usr/|ExecStart=$root/usr/|" "$unit" > "$scratch/avelin-server.service"
verified=$(XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze verify --user "$scratch/avelin-server.service" 2>&1) \
    && [ -z "$verified" ] || fail "systemd-analyze verify: $verified"
# The template for instances sharing their state, verified as one of its instances.
template="$root/usr/lib/systemd/user/avelin-server@.service"
grep -qx 'ExecStart=/usr/bin/avelin-server --listen 127.0.0.1:%i --shared-state $AVELIN_SHARED_STATE --instances $AVELIN_INSTANCES' \
    "$template" || fail "template ExecStart: $(grep ExecStart "$template")"
sed "s|^ExecStart=/usr/|ExecStart=$root/usr/|" "$template" > "$scratch/avelin-server@8081.service"
verified=$(XDG_RUNTIME_DIR="$scratch/runtime" systemd-analyze verify --user "$scratch/avelin-server@8081.service" 2>&1) \
    && [ -z "$verified" ] || fail "systemd-analyze verify of the template: $verified"

# Each program's manual page renders without a complaint, holds the sections written for it
# and every option its --help names; its bash completion offers each of these options.
options_of() { QT_QPA_PLATFORM=offscreen "$root/usr/bin/$1" --help 2>/dev/null | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'; }
completions="$root/usr/share/bash-completion/completions"
offered() {
    bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && shift &&
        COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMP_POINT=${#COMP_LINE} &&
        _avelin "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" && printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$completions/$1" "$@"
}
for program in avelin avelin-server avelin-check; do
    page="$root/usr/share/man/man1/$program.1.gz"
    rendered=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$scratch/man.log") || fail "man -l $program"
    [ ! -s "$scratch/man.log" ] || { cat "$scratch/man.log" >&2; fail "man -l $program warns"; }
    # German headings over the German text, as manpages-de and help2man write them.
    for section in BEZEICHNUNG ÜBERSICHT OPTIONEN BEISPIELE EXIT-STATUS "SIEHE AUCH"; do
        grep -qx "$section" <<<"$rendered" || fail "$program.1 has no $section"
    done
    for english in NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
        ! grep -qx "$english" <<<"$rendered" || fail "$program.1 has an English heading: $english"
    done
    ! grep -q "User Commands" <<<"$rendered" || fail "$program.1 is one of the User Commands"
    grep -q "^       $program - " <<<"$rendered" || fail "$program.1 BEZEICHNUNG: $(grep -A1 -x BEZEICHNUNG <<<"$rendered")"
    options=$(options_of "$program")
    [ -n "$options" ] || fail "$program --help names no options"
    offers=$(offered "$program" "$program" --)
    for option in $options; do
        grep -qE -- "^ +(-[a-z], )?$option\b" <<<"$rendered" || fail "$program.1 lacks $option"
        grep -qx -- "$option" <<<"$offers" || fail "bash completion of $program lacks $option"
    done
done
[ "$(offered avelin-check avelin-check --format '' | tr '\n' ' ')" = "text csv json " ] || fail "avelin-check --format completes to something else"
# What an operator looks up in the server's page: its signals, its other addresses, its units.
server_page=$(MANWIDTH=200 man -E UTF-8 -l "$root/usr/share/man/man1/avelin-server.1.gz" 2>/dev/null)
for wanted in SIGNALE SIGTERM SIGHUP /healthz /metrics /usr/lib/systemd/system/avelin-server.service \
    /usr/lib/systemd/user/avelin-server.service; do
    grep -qF -- "$wanted" <<<"$server_page" || fail "avelin-server.1 does not name $wanted"
done
# Every unit tells its manager when it is ready, is watched, and reopens its log on reload.
system_unit="$root/usr/lib/systemd/system/avelin-server.service"
for file in "$unit" "$template" "$system_unit"; do
    for line in 'Type=notify' 'WatchdogSec=30s' 'ExecReload=/bin/kill -HUP $MAINPID'; do
        grep -qxF "$line" "$file" || fail "$file lacks $line"
    done
done
# The system's unit runs as a user of its own, in a sandbox that systemd rates OK or better.
grep -qx 'ExecStart=/usr/bin/avelin-server --listen 127.0.0.1:8080 --access-log /var/log/avelin-server/access.log' \
    "$system_unit" || fail "system unit ExecStart: $(grep ExecStart "$system_unit")"
grep -qx 'DynamicUser=yes' "$system_unit" || fail "system unit lacks DynamicUser=yes"
mkdir "$scratch/system"
sed "s|^ExecStart=/usr/|ExecStart=$root/usr/|" "$system_unit" > "$scratch/system/avelin-server.service"
verified=$(systemd-analyze verify "$scratch/system/avelin-server.service" 2>&1) \
    && [ -z "$verified" ] || fail "systemd-analyze verify of the system unit: $verified"
rating=$(systemd-analyze security --offline=yes "$scratch/system/avelin-server.service" 2>&1 \
    | awk '/Overall exposure level/ {print $(NF-2), $(NF-1)}')
case "${rating#* }" in OK|SAFE|PERFECT) ;; *) fail "systemd-analyze security rates the system unit ${rating:-not at all}" ;; esac

[ "$("$root/usr/bin/avelin-server" --version | head -n 1)" = "avelin-server $version" ] || fail "avelin-server --version"
# Read whole: grep -q would leave at the first match, and the rest of the help end in SIGPIPE.
help=$("$root/usr/bin/avelin-server" --help) && grep -q -- '--listen' <<<"$help" || fail "avelin-server --help"
[ "$("$root/usr/bin/avelin-check" --version | head -n 1)" = "avelin-check $version" ] || fail "avelin-check --version"
echo vergeben.de > "$scratch/vergeben.txt"
checked=$("$root/usr/bin/avelin-check" --registry "$scratch/vergeben.txt" --format csv vergeben.de frei.de) \
    || fail "avelin-check ended with $?"
[ "$(cut -d, -f1-4 <<<"$checked")" = "$(printf 'name,ace,answer,source\nvergeben.de,vergeben.de,registered,file\nfrei.de,frei.de,free,file')" ] \
    || fail "avelin-check answered: $checked"

# The window must come up and stay up, with its built-in service answering from the registry
# file; an error box would stay up too, but it comes before the service listens.
mkdir "$scratch/home" "$scratch/work"
echo vergeben.de > "$scratch/work/vergeben.txt"
(cd "$scratch/work" && HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
    exec "$root/usr/bin/avelin" --registry vergeben.txt > "$scratch/window.log" 2>&1) &
window=$!
port=""
for _ in $(seq 20); do
    sleep 0.1
    if ! kill -0 "$window" 2>/dev/null; then
        code=0
        wait "$window" || code=$?
        cat "$scratch/window.log" >&2
        fail "avelin ended by itself (exit code $code)"
    fi
    [ -n "$port" ] || port=$(listening_port "$window")
done
[ -n "$port" ] || { cat "$scratch/window.log" >&2; fail "avelin's built-in check service does not listen"; }
answer=$(curl -s -o /dev/null -w '%{redirect_url}' "http://127.0.0.1:$port/cgi-bin/avelin/avelin.cgi?domain=vergeben.de")
[[ "$answer" == */avelin/registered.htm ]] || fail "built-in service answered '$answer' for vergeben.de"
kill "$window"
wait "$window" 2>/dev/null || true
window=""
echo "package avelin $version: all checks passed"
