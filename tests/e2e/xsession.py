"""An X server of the test's own and a window on it, used from outside with xdotool
the way a person would: keys, clicks and message boxes."""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time

SKIPPED = 77  # SKIP_RETURN_CODE in CMakeLists.txt


def wait_for(condition, what, timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def read_line(stream, what, timeout=20.0):
    """One line from a child's pipe, without hanging on a child that says nothing."""
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise AssertionError(f"timed out waiting for {what}")
    return stream.readline()


class Screen:
    """Xvfb on a display number it picks itself; env gets its DISPLAY."""

    def __init__(self, env):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = read_line(display, "Xvfb to name its display").strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        env["DISPLAY"] = ":" + number
        self.env = env

    def close(self):
        self.process.terminate()
        self.process.wait(10)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def property(self, window, name):
        """A window property as xprop shows it (an icon as a picture in characters)."""
        return subprocess.run(["xprop", "-id", window, name], env=self.env, capture_output=True, text=True,
                              timeout=20).stdout

    def visible_window(self, title):
        ids = self.xdotool("search", "--onlyvisible", "--name", title).split()
        return ids[0] if ids else None

    def wait_window(self, title):
        return wait_for(lambda: self.visible_window(title), f"window {title!r}")

    def capture(self, output, geometry="1024x768+0+0"):
        """The screen, or the part geometry gives, as ImageMagick writes it to output."""
        return subprocess.run(["import", "-window", "root", "-crop", geometry, "+repage", output],
                              env=self.env, capture_output=True, timeout=20).stdout


class Window:
    """A top-level window found by its exact title; positions are in its client area."""

    def __init__(self, screen, title, size):
        self.screen = screen
        self.size = size
        self.id = screen.wait_window(f"^{re.escape(title)}$")

    def origin(self):
        fields = dict(line.split("=") for line in self.screen.xdotool("getwindowgeometry", "--shell", self.id).split())
        return int(fields["X"]), int(fields["Y"])

    def focus(self, window=None):
        self.screen.xdotool("windowfocus", "--sync", window or self.id)

    def keys(self, *keys):
        self.focus()
        self.screen.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.focus()
        self.screen.xdotool("type", "--delay", "5", text)

    def click(self, rect, repeat=1):
        """Clicks the middle of rect (left, top, width, height)."""
        x, y = self.origin()
        self.focus()
        # No --sync: it waits for a motion, and there is none when the pointer is there
        # already. The X server takes the move before the click all the same.
        self.screen.xdotool("mousemove", str(x + rect[0] + rect[2] // 2), str(y + rect[1] + rect[3] // 2),
                            "click", "--repeat", str(repeat), "--delay", "60", "1")

    def answer(self, title):
        """Presses Return in the message box of that title, and waits until it has gone."""
        box = self.screen.wait_window(title)
        self.focus(box)
        self.screen.xdotool("key", "Return")
        wait_for(lambda: not self.screen.visible_window(title), f"message box {title!r} to close")

    def screenshot(self, path):
        """Saves the window as PNG once it has been painted (an unpainted one is black)
        and two captures in a row agree, so nothing is left to paint."""
        x, y = self.origin()
        geometry = f"{self.size[0]}x{self.size[1]}+{x}+{y}"
        last = [b""]

        def settled():
            shot = self.screen.capture("ppm:-", geometry)
            same, last[0] = shot == last[0], shot
            return same and shot.count(0) < len(shot) // 2
        wait_for(settled, f"the window to settle for {path}")
        self.screen.capture("png:" + path, geometry)


def run_main(parser, test):
    """An end-to-end test's main: parser's arguments (with --out, the folder for the
    screenshots), skipped without the X tools, then test(args, root) in a temporary folder.
    Gives the exit code."""
    args = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "xdotool", "xprop") if not shutil.which(tool)]
    if missing:
        print("skipped: " + " and ".join(missing) + " not installed (scripts/install-deps.sh)")
        return SKIPPED
    os.makedirs(args.out, exist_ok=True)
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="avelin-e2e-") as root:
        test(args, root)
    print(f"passed in {time.monotonic() - started:.1f} s")
    return 0
