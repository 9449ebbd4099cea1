#!/usr/bin/env python3
"""The window as a person uses it: avelin on an X server of its own, driven from outside
with keys and clicks, against avelin-server on 127.0.0.1. Checks the log file byte for
byte (time stamps masked), the Notepad view's file and editor call, quitting, and every
request the service got."""

import argparse
import os
import re
import subprocess
import sys
import threading

from relay import CHECK_PATH, HoldingRelay
from xsession import Screen, Window, read_line, run_main, wait_for

# Client-area rectangles (left, top, width, height) of the controls clicked.
TEXT1 = (16, 24, 289, 121)
TEXT7 = (328, 25, 185, 21)
TEXT2 = (16, 248, 457, 137)
CHECK3 = (16, 424, 129, 17)
TEXT5 = (152, 424, 169, 21)

# German date and time with seconds ("18.12.2026 14:11:55"), under C.UTF-8 as well.
STAMP = re.compile(r"\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2}")
START = "<T>   Domainprüfung wird gestartet..."
CANCELLED = "<T>   Der Vorgang wurde durch den Benutzer abgebrochen"
FAILED = "<T>   FEHLER BEI DER DOMAINPRÜFUNG"
FREE = "Ist noch verfügbar!"
TAKEN = "Ist schon vergeben..."

REGISTERED = "vergeben.de\nfrei.net\nmüller.de\n"
IMPORTED = '"müller.de",  neu.de\r\n\r\n  alt.org  \r\n'


def check(name, answer):
    return f"<T>   Prüfe Domain '{name}'....." + answer


def wildcard(name):
    return f"<T>   Prüfe alle verfügbaren TLDs mit dem Domainnamen '{name}':"


def done(count):
    # Start writes the count 0 bare, each answer with a blank in the sign's place.
    return "<T>   Der Vorgang wurde erfolgreich beendet. " + (f" {count}" if count else "0") \
        + " Domain(s) wurde(n) überprüft."


def saved(*lines):
    """One save of the log: its lines, each with CR LF, then the CR LF the save appends."""
    return "".join(line + "\r\n" for line in lines) + "\r\n"


def masked(data):
    return STAMP.sub("<T>", data.decode("utf-8"))


def asked(name, page=None):
    """What the service gets for one check: the check address, then the page it led to."""
    return ["GET " + CHECK_PATH + name] + ([f"GET /avelin/{page}.htm"] if page else [])


def wait_for_log_file(folder, wanted):
    """Until the log file holds what is wanted, time stamps masked."""
    try:
        wait_for(lambda: os.path.exists(folder.log_file) and masked(read(folder.log_file)) == wanted, "the log file")
    except AssertionError:
        got = masked(read(folder.log_file)) if os.path.exists(folder.log_file) else "(none)"
        raise AssertionError(f"log file\n--- wanted ---\n{wanted}\n--- got ---\n{got}") from None


def read(path, mode="rb"):
    with open(path, mode) as file:
        return file.read()


class Folder:
    """The files of one test run, in a temporary folder; the window runs in work."""

    def __init__(self, root):
        self.work = os.path.join(root, "arbeit")
        self.bin = os.path.join(root, "bin")
        self.runtime = os.path.join(root, "runtime")
        os.makedirs(self.work)
        os.makedirs(self.bin)
        os.makedirs(self.runtime, mode=0o700)
        self.root = root
        self.registry = self.file("vergeben.txt", REGISTERED.encode())
        self.domain_list = self.file("liste.txt", IMPORTED.encode())
        self.access_log = os.path.join(root, "anfragen.log")
        self.window_errors = os.path.join(root, "avelin.stderr")
        self.log_file = os.path.join(self.work, "avelin.log")
        self.temp_file = os.path.join(self.work, "avelin.temp.txt")
        # The desktop's editor, harmless: it notes what it was to open.
        self.editor_calls = os.path.join(root, "xdg-open.calls")
        os.chmod(self.file("bin/xdg-open", f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.editor_calls}'\n".encode()),
                 0o755)

    def file(self, name, content):
        path = os.path.join(self.root, name)
        with open(path, "wb") as file:
            file.write(content)
        return path


def environment(folder):
    names = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    locale = "de_DE.UTF-8" if any(n.lower().replace("-", "") == "de_de.utf8" for n in names) else "C.UTF-8"
    # Nothing of the desktop the test was started from: no display, no session, no editor.
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "LC_", "DESKTOP", "KDE", "GNOME")) and key != "BROWSER"}
    env.update(PATH=folder.bin + os.pathsep + env.get("PATH", ""), HOME=folder.root,
               XDG_RUNTIME_DIR=folder.runtime, QT_QPA_PLATFORM="xcb", LANG=locale, LC_ALL=locale)
    return env


def stop_window(app, folder):
    """Ends the window if the test left it running, and passes on what it wrote to stderr."""
    if app.poll() is None:
        app.kill()
    app.wait(10)
    sys.stderr.write(read(folder.window_errors, "r"))


def type_domain_list(window, lines):
    """Replaces the domain list."""
    window.click(TEXT1)
    window.keys("ctrl+a", "BackSpace")
    for number, line in enumerate(lines):
        if number:
            window.keys("Return")  # xdotool types "\n" as a key that Qt takes for no Enter
        window.type(line)


def use_window(window, relay, folder, out):
    saves = []

    def expect_saved(*lines):
        saves.append(saved(*lines))
        wait_for_log_file(folder, "".join(saves))

    window.screenshot(os.path.join(out, "window-idle.png"))
    # The program's icon for title bars and task lists, in the small size too.
    icon = window.screen.property(window.id, "_NET_WM_ICON")
    if "Icon (48 x 48)" not in icon:
        raise AssertionError(f"the window has no 48-pixel icon: {icon[:200]!r}")

    # Alt and a key that clicks no button types nothing: the log file keeps its name. Abbruch
    # is disabled while no run is active, and no caption has an X, a Q or a 1.
    window.click(TEXT5)
    window.keys("End", "alt+a", "alt+x", "alt+shift+q", "alt+1")

    # A run with a wildcard entry, saved at its end.
    window.click(CHECK3)
    type_domain_list(window, ["vergeben.de", "frei.*"])
    window.keys("alt+s")
    expect_saved(START, check("vergeben.de", TAKEN), wildcard("frei"), check("frei.de", FREE),
                 check("frei.com", FREE), check("frei.net", TAKEN),
                 *(check("frei." + suffix, FREE) for suffix in ("org", "info", "biz", "ws", "us", "ag", "as")),
                 done(11))
    window.screenshot(os.path.join(out, "window-after-run.png"))

    # Cancelled after the check in progress: its answer still counts, the rest never goes out.
    type_domain_list(window, ["drei.*", "vier.de"])
    relay.hold()
    window.keys("alt+s")
    wait_for(lambda: relay.held_count() == 1, "the check to be held")
    window.keys("alt+a")
    window.answer("^Avelin abbrechen$")
    relay.release()
    expect_saved(START, wildcard("drei"), check("drei.de", FREE), CANCELLED)

    # Cancelled at once: the second click ends the check that still waits for its answer.
    relay.hold()
    window.keys("alt+s")
    wait_for(lambda: relay.held_count() == 2, "the check to be held")
    window.keys("alt+a")
    window.answer("^Avelin abbrechen$")
    window.keys("alt+a")
    # The check line gets no answer; the CR LF in front of the cancel line ends it.
    expect_saved(START, wildcard("drei"), check("drei.de", ""), CANCELLED)
    relay.release()

    # Imported into the emptied list, run, and saved once more on demand.
    type_domain_list(window, [])
    window.click(TEXT7)
    window.type(folder.domain_list)
    window.keys("alt+i")
    window.keys("alt+s")
    imported = (START, check("müller.de", TAKEN), check("neu.de", FREE), FAILED, check("alt.org", FREE), done(3))
    expect_saved(*imported)
    window.keys("alt+j")
    expect_saved(*imported)

    # During a run the access keys of the disabled buttons type nothing into the list, and
    # the next run checks the same name.
    type_domain_list(window, ["hold-y.de"])
    relay.hold()
    window.keys("alt+s")
    wait_for(lambda: relay.held_count() == 3, "the check to be held")
    window.keys("alt+s", "alt+h", "alt+i", "alt+j", "alt+x")
    relay.release()
    held = (START, check("hold-y.de", FREE), done(1))
    expect_saved(*held)
    window.keys("alt+s")
    expect_saved(*held)

    # The Notepad view. Two clicks that a loaded X server stretched beyond Qt's
    # double-click time make no double-click; another try does no harm.
    for _ in range(3):
        window.click(TEXT2, repeat=2)
        try:
            wait_for(lambda: os.path.exists(folder.editor_calls), "the editor to be started", timeout=5)
            break
        except AssertionError:
            pass
    else:
        raise AssertionError("three double-clicks on the results started no editor")
    shown = read(folder.temp_file)
    if not shown or read(folder.log_file)[-len(shown):] != shown:
        raise AssertionError(f"avelin.temp.txt is not the last log saved: {shown!r}")
    calls = read(folder.editor_calls, "r").splitlines()
    if not calls or any(call != "file://" + folder.temp_file for call in calls):
        raise AssertionError(f"xdg-open was called with {calls!r}")

    # Quit: Yes, and Yes to deleting the temporary file.
    window.keys("alt+e")
    window.answer("^Avelin beenden$")
    window.answer("^Tempor.+re Datei l.+schen$")


def expected_requests():
    frei = [line for suffix, page in (("de", "free"), ("com", "free"), ("net", "registered"), ("org", "free"),
                                      ("info", "free"), ("biz", "free"), ("ws", "free"), ("us", "free"),
                                      ("ag", "free"), ("as", "free"))
            for line in asked("frei." + suffix, page)]
    return (asked("vergeben.de", "registered") + frei
            + asked("drei.de", "free") + asked("drei.de")
            + asked("m%C3%BCller.de", "registered") + asked("neu.de", "free") + asked("alt.org", "free")
            + asked("hold-y.de", "free") * 2)


def test(args, folder):
    env = environment(folder)
    service = subprocess.Popen([args.service, "--listen", "127.0.0.1:0", "--registry", folder.registry,
                                "--access-log", folder.access_log], stdout=subprocess.PIPE, text=True)
    relay = screen = app = None
    try:
        banner = read_line(service.stdout, "avelin-server to listen")
        port = re.search(r"http://127\.0\.0\.1:(\d+)/", banner)
        if not port:
            raise AssertionError(f"avelin-server did not start: {banner!r}")
        relay = HoldingRelay(int(port.group(1)))
        threading.Thread(target=relay.serve_forever, daemon=True).start()
        screen = Screen(env)
        with open(folder.window_errors, "w") as errors:
            app = subprocess.Popen([args.avelin, "--server", f"127.0.0.1:{relay.port}"],
                                   cwd=folder.work, env=env, stderr=errors)
        try:
            use_window(Window(screen, "Tarvel Webhosting Avelin v1.1", (729, 467)), relay, folder, args.out)
            if app.wait(20) != 0:
                raise AssertionError(f"avelin ended with {app.returncode}")
        except BaseException:
            screen.capture("png:" + os.path.join(args.out, "window-failure.png"))
            raise
        if os.path.exists(folder.temp_file):
            raise AssertionError("avelin.temp.txt was not deleted")
        # The request line of each combined-format line, without its protocol.
        got = [line.split('"')[1].rsplit(" ", 1)[0] for line in read(folder.access_log, "r").splitlines()]
        if got != expected_requests():
            raise AssertionError("requests\n--- wanted ---\n" + "\n".join(expected_requests())
                                 + "\n--- got ---\n" + "\n".join(got))
    finally:
        if app:
            stop_window(app, folder)
        if relay:
            relay.close()
        if screen:
            screen.close()
        service.terminate()
        service.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--avelin", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    return run_main(parser, lambda args, root: test(args, Folder(root)))


if __name__ == "__main__":
    sys.exit(main())
