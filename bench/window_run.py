#!/usr/bin/env python3
"""One whole run in the real window, timed from outside: avelin on an X server of its
own imports a domain list from a file, the log option is ticked, Start is pressed, and
the time until the log file has been written is printed in seconds. Used by
bench/window_vs_curl.sh; the window is driven as in tests/e2e.

    window_run.py --avelin BIN --list FILE [--cpu N] [--log FILE] [--keep-going] [--memory] [avelin options...]

With --memory, a second line tells what the run left in the window's memory: the
growth of its resident size from Start to the end, in all and per check. A wildcard
entry (name.*) counts as its ten names. A run without an answer for every
one fails, unless --keep-going: then its time is printed all the same.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import Screen, Window, wait_for  # noqa: E402

TEXT7 = (328, 25, 185, 21)
CHECK3 = (16, 424, 129, 17)
COMMAND1 = (16, 152, 289, 33)
ANSWERS = ("Ist noch verfügbar!", "Ist schon vergeben...")
CLOSING = "überprüft.\r\n"


def cpu_time(pid):
    """User and system clock ticks the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def wait_idle(pid, quiet=0.5):
    """Until the window has used no processor time for quiet seconds: it has handled
    everything it was sent (the import of a long list takes a while)."""
    last, since = cpu_time(pid), time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(0.05)
        now = cpu_time(pid)
        if now != last:
            last, since = now, time.monotonic()


def timed_run(screen, app, window, log_file):
    # Clicked, not Alt+S: an access key shows the button pressed for 100 ms before it
    # acts, which is no part of the run.
    x, y = window.origin()
    window.focus()
    screen.xdotool("mousemove", str(x + COMMAND1[0] + COMMAND1[2] // 2), str(y + COMMAND1[1] + COMMAND1[3] // 2))
    started = time.monotonic()
    # Not waited for: xdotool sleeps a while after its click before it ends.
    click = subprocess.Popen(["xdotool", "click", "1"], env=screen.env)
    # Saved in one piece at the end of the run: once it ends on the closing line and
    # the CR LF of the save, it is all there.
    while True:
        if app.poll() is not None:
            raise AssertionError(f"avelin ended with {app.returncode} during the run")
        try:
            with open(log_file, "rb") as log:
                data = log.read()
            if data.endswith((CLOSING + "\r\n").encode()):
                seconds = time.monotonic() - started
                click.wait(10)
                return seconds, data.decode("utf-8")
        except FileNotFoundError:
            pass
        time.sleep(0.002)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--avelin", required=True)
    parser.add_argument("--list", required=True, help="domain list to import, one name a line")
    parser.add_argument("--cpu", type=int, help="the one processor the window runs on")
    parser.add_argument("--log", help="where to keep a copy of the log file")
    parser.add_argument("--keep-going", action="store_true", help="time a run that missed answers too")
    parser.add_argument("--memory", action="store_true", help="print what the run left in memory")
    args, avelin_options = parser.parse_known_args()
    with open(args.list, encoding="utf-8") as names:
        entries = sum(10 if "*" in line.partition(".")[2] else 1 for line in names if line.strip())

    with tempfile.TemporaryDirectory(prefix="avelin-bench-") as root:
        work = os.path.join(root, "arbeit")
        runtime = os.path.join(root, "runtime")
        os.makedirs(work)
        os.makedirs(runtime, mode=0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("XDG_", "QT_", "LC_", "DESKTOP"))}
        env.update(HOME=root, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        screen = Screen(env)
        pin = (lambda: os.sched_setaffinity(0, {args.cpu})) if args.cpu is not None else None
        app = subprocess.Popen([os.path.abspath(args.avelin), *avelin_options], cwd=work, env=env,
                               preexec_fn=pin)
        try:
            window = Window(screen, "Tarvel Webhosting Avelin v1.1", (729, 467))
            window.click(TEXT7)
            window.type(os.path.abspath(args.list))
            window.keys("alt+i")
            window.click(CHECK3)
            wait_idle(app.pid)
            before = resident_kib(app.pid)
            seconds, log = timed_run(screen, app, window, os.path.join(work, "avelin.log"))
            wait_idle(app.pid)
            grown = resident_kib(app.pid) - before
        finally:
            app.kill()
            app.wait(10)
            screen.close()
    if args.log:
        with open(args.log, "w", encoding="utf-8", newline="") as copy:
            copy.write(log)
    answered = sum(log.count(answer) for answer in ANSWERS)
    if answered != entries or "FEHLER" in log:
        print(f"window_run: {answered} answers for {entries} entries", file=sys.stderr)
        if not args.keep_going:
            return 1
    print(f"{seconds:.3f}")
    if args.memory:
        print(f"resident +{grown / 1024:.0f} MiB, {grown * 1024 / entries:.0f} bytes a check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
