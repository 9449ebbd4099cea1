#!/usr/bin/env python3
"""The window against a check server that is not ours and lies: for names it holds
registered, it redirects to addresses that merely hold "free.htm", to our page on another
server, in a loop, with two Location fields, or to its check of another name that is free.
Only the service's own result page on the server asked, reached without asking about
another name, is an answer; every other check is the error line, and nothing is asked of
any other server. Screenshots of each run go to --out."""

import argparse
import http.server
import os
import subprocess
import sys
import threading
import urllib.parse

from e2e_window import (CHECK3, FAILED, FREE, START, TAKEN, Folder, check, done, environment, saved,
                        stop_window, type_domain_list, wait_for_log_file)
from relay import CHECK_PATH
from xsession import Screen, Window, run_main

# Each run: (entry, the Location fields its check is answered with, the answer it must get:
# None for the error line). "{port}" is the lying server's own port, "{other}" another
# server's, which would answer every page.
RUNS = [
    [("eigen-frei.de", ["/avelin/free.htm"], FREE),
     ("eigen-vergeben.de", ["http://127.0.0.1:{port}/avelin/registered.htm"], TAKEN),
     ("anderer-port.de", ["http://127.0.0.1:{other}/avelin/free.htm"], None),
     ("localhost.de", ["http://localhost:{port}/avelin/free.htm"], None)],
    [("abfrage.de", ["/avelin/free.htm?x=1"], None),
     ("carefree.de", ["/avelin/carefree.htm"], None),
     ("html.de", ["/avelin/free.html"], None),
     ("schraegstrich.de", ["/avelin/free.htm/"], None)],
    [("anderswo.de", ["/elsewhere/free.htm"], None),
     ("zwei-marker.de", ["/avelin/registered.htm?free.htm"], None),
     ("anker.de", ["/avelin/registered.htm#free.htm"], None),
     ("schleife.de", ["/schleife/free.htm"], None)],
    [("zwei-ziele.de", ["/avelin/registered.htm", "/avelin/free.htm"], None),
     ("zwei-ziele-frei-zuerst.de", ["/avelin/free.htm", "/avelin/registered.htm"], None),
     ("eigen-frei-2.de", ["/avelin/free.htm"], FREE)],
    [("kette.de", [CHECK_PATH + "echt.de"], None),
     ("umweg.de", ["/umweg/frei"], FREE),
     ("kette-umweg.de", ["/umweg/echt"], None)],
]
# Where the lying server leads other requests: its check of echt.de, free, and detours.
OTHERS = {CHECK_PATH + "echt.de": ["/avelin/free.htm"],
          "/umweg/frei": ["/avelin/free.htm"],
          "/umweg/echt": [CHECK_PATH + "echt.de"]}
PAGE = b"<html><body>Avelin</body></html>"


class LyingServer(http.server.ThreadingHTTPServer):
    """Answers each check as RUNS says, every other page with 200, and notes each request
    with the Host it named."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), _LyingHandler)
        self.other_port = 0
        self.requests = []
        self.lock = threading.Lock()

    @property
    def port(self):
        return self.server_address[1]

    def locations(self, entry):
        for run in RUNS:
            for name, locations, _ in run:
                if name == entry:
                    return [location.format(port=self.port, other=self.other_port) for location in locations]
        return []


class _LyingHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with self.server.lock:
            self.server.requests.append((self.headers.get("Host"), self.path))
        if self.path in OTHERS:
            locations = OTHERS[self.path]
        elif self.path.startswith(CHECK_PATH):
            locations = self.server.locations(urllib.parse.unquote(self.path[len(CHECK_PATH):]))
        elif self.path.startswith("/schleife/"):
            locations = [self.path]
        else:
            locations = []
        self.send_response(302 if locations else 200)
        for location in locations:
            self.send_header("Location", location)
        body = b"" if locations else PAGE
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def expected_run(run):
    lines = [START] + [check(name, answer or FAILED) for name, _, answer in run]
    return saved(*lines, done(sum(1 for _, _, answer in run if answer)))


def use_window(window, folder, out):
    window.click(CHECK3)
    wanted = ""
    for number, run in enumerate(RUNS, start=1):
        type_domain_list(window, [name for name, _, _ in run])
        window.keys("alt+s")
        wanted += expected_run(run)
        wait_for_log_file(folder, wanted)
        window.screenshot(os.path.join(out, f"foreign-server-{number}.png"))
    window.keys("alt+e")
    window.answer("^Avelin beenden$")


def test(args, folder):
    env = environment(folder)
    lying, other = LyingServer(), LyingServer()
    lying.other_port = other.port
    for server in (lying, other):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    screen = app = None
    try:
        screen = Screen(env)
        with open(folder.window_errors, "w") as errors:
            app = subprocess.Popen([args.avelin, "--server", f"127.0.0.1:{lying.port}"],
                                   cwd=folder.work, env=env, stderr=errors)
        try:
            use_window(Window(screen, "Tarvel Webhosting Avelin v1.1", (729, 467)), folder, args.out)
            if app.wait(20) != 0:
                raise AssertionError(f"avelin ended with {app.returncode}")
        except BaseException:
            screen.capture("png:" + os.path.join(args.out, "foreign-server-failure.png"))
            raise
        if other.requests:
            raise AssertionError(f"the window asked another server: {other.requests}")
        elsewhere = [request for request in lying.requests if request[0] != f"127.0.0.1:{lying.port}"]
        if elsewhere:
            raise AssertionError(f"the window asked under another name: {elsewhere}")
        other_names = [request for request in lying.requests if request[1] == CHECK_PATH + "echt.de"]
        if other_names:
            raise AssertionError(f"the window asked about a name it was not given: {other_names}")
    finally:
        if app:
            stop_window(app, folder)
        if screen:
            screen.close()
        for server in (lying, other):
            server.shutdown()
            server.server_close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--avelin", required=True)
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    return run_main(parser, lambda args, root: test(args, Folder(root)))


if __name__ == "__main__":
    sys.exit(main())
