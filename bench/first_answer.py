#!/usr/bin/env python3
"""How soon avelin-check answers: 40 .de names against one fake registry on 127.0.0.2
(bench/fake_rdap.py) that answers in 0.1 s, all free, all registered, and half and half.
Prints the time to the first printed answer, to the tenth and to the last, how many
answers a Ctrl-C after 3 s leaves on the output, and what the registry saw: requests,
the most in flight, 429s.

    bench/first_answer.py [build-dir] [names] [delay]
        defaults: build 40 0.1
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
delay = sys.argv[3] if len(sys.argv) > 3 else "0.1"
check = os.path.join(build, "avelin-check")
if not os.access(check, os.X_OK):
    sys.exit(f"no {check}: build first (cmake --build {build})")

# The suffixes avelin-check knows; every one but .de without any server, so nothing
# leaves this machine.
SUFFIXES = ["de", "com", "net", "org", "info", "biz", "ws", "us", "ag", "as"]


def start_fake(tmp):
    stats = os.path.join(tmp, "stats.json")
    fake = subprocess.Popen([sys.executable, os.path.join(root, "bench", "fake_rdap.py"), "--delay", delay,
                             "--stats", stats, "127.0.0.2"], stdout=subprocess.PIPE, text=True)
    address, port = fake.stdout.readline().split()
    return fake, stats, f"http://{address}:{port}/"


def stop_fake(fake, stats):
    fake.send_signal(signal.SIGTERM)
    fake.wait()
    with open(stats) as file:
        return json.load(file)["127.0.0.2"]


def options(base):
    arguments = ["--dns", "off"]
    for suffix in SUFFIXES:
        arguments += ["--rdap", f"{suffix}={base if suffix == 'de' else ''}"]
        if suffix != "info":
            arguments += ["--whois", f"{suffix}="]
    return arguments


def run(names, interrupt_after=None):
    """Seconds to the first, tenth and last line, the lines, and the registry's figures."""
    with tempfile.TemporaryDirectory() as tmp:
        fake, stats, base = start_fake(tmp)
        began = time.monotonic()
        process = subprocess.Popen([check] + options(base) + names, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        if interrupt_after is not None:
            time.sleep(interrupt_after)
            process.send_signal(signal.SIGINT)
        times = []
        for _ in process.stdout:
            times.append(time.monotonic() - began)
        process.wait()
        return times, stop_fake(fake, stats)


def seconds(times, index):
    return f"{times[index]:6.2f} s" if len(times) > index else "     - "


print(f"avelin-check, {count} .de names, a fake registry answering after {delay} s")
lists = {
    "all free": [f"frei{i}.de" for i in range(count)],
    "all registered": [f"vergeben{i}.de" for i in range(count)],
    "half free": [f"{'frei' if i % 2 else 'vergeben'}{i}.de" for i in range(count)],
}
for label, names in lists.items():
    times, seen = run(names)
    print(f"  {label + ':':16} first answer {seconds(times, 0)}, tenth {seconds(times, 9)}, "
          f"last {seconds(times, len(times) - 1)}; {len(times)} answers; registry: {seen['requests']} "
          f"requests, at most {seen['most_in_flight']} in flight, {seen['refused']} refused")
times, seen = run(lists["all free"], interrupt_after=3)
print(f"  Ctrl-C after 3 s, all free: {len(times)} answers printed; registry: {seen['requests']} requests")
