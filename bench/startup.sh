#!/usr/bin/env bash
# What the programs cost before their first answer, with every registry route they
# know worked out: avelin-check asking one name of a registry server that refuses at
# once (127.0.0.1, a closed port), from its start to its end, and avelin-server from
# its start to its ready line; each with its peak memory, the median of many runs. Run
# it before and after a change to what the programs load at start (the registry data).
#
#   bench/startup.sh [build-dir] [runs]      defaults: build 21
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-21}"
for bin in avelin-check avelin-server; do
    [ -x "$build/$bin" ] || { echo "no $build/$bin: build first (cmake --build $build)" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "python3 is missing: scripts/install-deps.sh installs it" >&2; exit 2; }

python3 - "$build" "$runs" <<'PY'
import os, socket, statistics, subprocess, sys, time
build, runs = sys.argv[1], int(sys.argv[2])

# A port nobody listens on: bound, never listened to, so that it stays closed.
closed = socket.socket()
closed.bind(("127.0.0.1", 0))
port = closed.getsockname()[1]

def measure(command, until_ready):
    began = time.monotonic()
    p = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if until_ready:
        line = p.stdout.readline()
        took = time.monotonic() - began
        if "bereit" not in line:
            sys.exit("avelin-server did not start: " + line)
        p.terminate()
    else:
        p.stdout.read()
    _, _, usage = os.wait4(p.pid, 0)
    if not until_ready:
        took = time.monotonic() - began
    return took * 1000, usage.ru_maxrss

def report(title, command, until_ready):
    samples = [measure(command, until_ready) for _ in range(runs)]
    print(f"{title} ({runs} runs, median):")
    print(f"    {statistics.median(s[0] for s in samples):.1f} ms, "
          f"peak memory {statistics.median(s[1] for s in samples):.0f} KiB")

report("avelin-check, one name, its registry refusing",
       [f"{build}/avelin-check", "--dns", "off", "--rdap", f"de=http://127.0.0.1:{port}/",
        "--whois", "de=", "meinname.de"], False)
report("avelin-server, start to ready",
       [f"{build}/avelin-server", "--listen", "127.0.0.1:0", "--dns", "off"], True)
PY
