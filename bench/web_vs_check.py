#!/usr/bin/python3
"""The check page and the JSON API beside what they stand in for, on one avelin-server:

1. 1,000 names (100 stems under the ten suffixes) on an offline registry: the page in headless
   chromium, from the click on Start to "Fertig", beside avelin-check --server for the same
   names on the same server (each the best of --runs);
2. one cached name under wrk at 64 connections: the API's requests a second beside the window's
   check address (each the best of --runs, 5 s apiece), against a fake registry asked once.

    bench/web_vs_check.py [--build build] [--runs 3] [--names 1000]

Needs chromium, chromedriver and python3-selenium (scripts/install-deps.sh), and wrk."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "service", "web"))
from browser_page import Browser, find  # noqa: E402

SUFFIXES = ["de", "com", "net", "org", "info", "biz", "ws", "us", "ag", "as"]


def start_server(server, arguments):
    process = subprocess.Popen([server, "--listen", "127.0.0.1:0", "--dns", "off"] + arguments,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    match = re.search(r"http://(127\.0\.0\.1:\d+)/", process.stdout.readline())
    if not match:
        raise SystemExit("avelin-server did not start")
    return process, match.group(1)


def stop(process):
    process.terminate()
    process.wait(10)


def page_time(browser, base, names):
    """Milliseconds from the click on Start to the progress line's "Fertig", measured in the page."""
    browser.open(base + "/")
    browser.driver.execute_script("document.getElementById('namen').value = arguments[0];", "\n".join(names))
    elapsed = browser.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const progress = document.getElementById('fortschritt');
        const started = performance.now();
        new MutationObserver((changes, observer) => {
            if (progress.textContent.startsWith('Fertig')) {
                observer.disconnect();
                done(performance.now() - started);
            }
        }).observe(progress, {childList: true, characterData: true, subtree: true});
        document.getElementById('start').click();
        """)
    expected = f"Fertig: {len(names):,} von {len(names):,} geprüft".replace(",", ".")
    if not browser.progress().startswith(expected):
        raise SystemExit("the page did not answer every name: " + browser.progress())
    return elapsed


def check_time(check, address, names_file, count):
    started = time.monotonic()
    result = subprocess.run([check, "--server", address, "--format", "csv", "@" + names_file],
                            capture_output=True, text=True)
    elapsed = (time.monotonic() - started) * 1000
    lines = result.stdout.count("\n")
    if lines != count + 1:
        raise SystemExit(f"avelin-check answered {lines - 1} of {count}: {result.stderr}")
    return elapsed


def wrk_rate(address, path, seconds=5):
    result = subprocess.run(["wrk", "-t", "4", "-c", "64", "-d", f"{seconds}s", f"http://{address}{path}"],
                            capture_output=True, text=True)
    rate = re.search(r"Requests/sec:\s+([\d.]+)", result.stdout)
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", result.stdout)
    if not rate:
        raise SystemExit("wrk: " + result.stdout + result.stderr)
    return float(rate.group(1)), int(errors.group(1)) if errors else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--names", type=int, default=1000)
    args = parser.parse_args()
    server = os.path.join(args.build, "avelin-server")
    check = os.path.join(args.build, "avelin-check")
    if not shutil.which("wrk"):
        raise SystemExit("wrk is missing: scripts/install-deps.sh installs it")
    chromium = find(None, "AVELIN_CHROMIUM", "chromium")
    driver = find(None, "AVELIN_CHROMEDRIVER", "chromedriver")
    scratch = tempfile.mkdtemp()
    try:
        stems = args.names // len(SUFFIXES)
        names = [f"name{i}.{suffix}" for i in range(stems) for suffix in SUFFIXES]
        names_file = os.path.join(scratch, "names.txt")
        registry = os.path.join(scratch, "registered.txt")
        with open(names_file, "w") as file:
            file.write("\n".join(names) + "\n")
        with open(registry, "w") as file:
            file.write("\n".join(names[::3]) + "\n")

        process, address = start_server(server, ["--registry", registry])
        browser = Browser(chromium, driver, scratch)
        try:
            page_time(browser, "http://" + address, names[:20])  # the browser warmed up
            pages = [page_time(browser, "http://" + address, names) for _ in range(args.runs)]
            checks = [check_time(check, address, names_file, len(names)) for _ in range(args.runs)]
        finally:
            browser.quit()
            stop(process)
        page, cli = min(pages), min(checks)
        print(f"{len(names)} names, offline registry, best of {args.runs}:")
        print(f"  check page (chromium, headless)  {page:8.0f} ms   (runs: {', '.join(f'{t:.0f}' for t in pages)})")
        print(f"  avelin-check --server            {cli:8.0f} ms   (runs: {', '.join(f'{t:.0f}' for t in checks)})")
        print(f"  page / avelin-check              {page / cli:8.2f}")

        fake = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "fake_rdap.py"), "--delay", "0", "127.0.0.1"],
                                stdout=subprocess.PIPE, text=True)
        port = fake.stdout.readline().split()[1]
        process, address = start_server(server, ["--rdap", f"com=http://127.0.0.1:{port}/", "--whois", "com="])
        try:
            subprocess.run(["curl", "-s", "-o", "/dev/null", f"http://{address}/api/v1/domains/cached.com"], check=True)
            rates = {"api": [], "check": []}
            for _ in range(args.runs):
                rates["api"].append(wrk_rate(address, "/api/v1/domains/cached.com"))
                rates["check"].append(wrk_rate(address, "/cgi-bin/avelin/avelin.cgi?domain=cached.com"))
        finally:
            stop(process)
            fake.terminate()
            fake.wait(10)
        api = max(rate for rate, _ in rates["api"])
        window = max(rate for rate, _ in rates["check"])
        print(f"one cached name, wrk -t 4 -c 64, 5 s, best of {args.runs}:")
        for label, key in [("JSON API", "api"), ("check address", "check")]:
            runs = ", ".join(f"{rate:.0f}" for rate, _ in rates[key])
            refused = sum(errors for _, errors in rates[key])
            print(f"  {label:15} {max(r for r, _ in rates[key]):10.0f} requests/s   (runs: {runs}; "
                  f"{'no' if not refused else refused} answers other than 2xx/3xx)")
        print(f"  API / check address {api / window:8.2f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
