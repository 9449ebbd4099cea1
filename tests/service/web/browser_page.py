#!/usr/bin/python3
"""The check page in a real browser: Debian's chromium, headless, driven by selenium through
chromedriver, against avelin-server on 127.0.0.1 with fake RDAP servers of this test's own (one
port per suffix). A list with a wildcard, every answer and the progress, cancelling mid-run, the
filter, copying, the CSV read back, names with markup and quotes shown as text, the cap refused
before anything is asked, the keyboard alone, narrow screens, the live region, and the form
without JavaScript. Leaves screenshots in --out.

    browser_page.py --server build/avelin-server --out build/browser [--chromium PATH] [--driver PATH]
"""
import argparse
import asyncio
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SUFFIXES = ["de", "com", "net", "org", "info", "biz", "ws", "us", "ag", "as"]
REGISTRAR = "Beispiel Registrar GmbH"


class FakeRdap:
    """RDAP servers, one port per suffix, in a thread of their own: a name with "frei" in it is
    not found, one with "kaputt" gets a 500, one with "langsam" waits until released, and any
    other is registered, with a registrar and dates. Remembers every name asked."""

    def __init__(self):
        self.asked = []
        self.ports = {}
        self.loop = asyncio.new_event_loop()
        self.released = None
        ready = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(ready,), daemon=True)
        self.thread.start()
        ready.wait()

    def run(self, ready):
        asyncio.set_event_loop(self.loop)
        self.released = asyncio.Event()

        async def listen():
            for suffix in SUFFIXES:
                server = await asyncio.start_server(self.serve, "127.0.0.1", 0)
                self.ports[suffix] = server.sockets[0].getsockname()[1]
        self.loop.run_until_complete(listen())
        ready.set()
        self.loop.run_forever()

    def release(self):
        self.loop.call_soon_threadsafe(self.released.set)

    async def serve(self, reader, writer):
        try:
            while True:
                head = await reader.readuntil(b"\r\n\r\n")
                name = head.split(b" ", 2)[1].decode("latin-1").rsplit("/", 1)[-1]
                self.asked.append(name)
                if "langsam" in name:
                    await self.released.wait()
                if "frei" in name:
                    status, body = "404 Not Found", {"errorCode": 404}
                elif "kaputt" in name:
                    status, body = "500 Internal Server Error", {"errorCode": 500}
                else:
                    status, body = "200 OK", {
                        "objectClassName": "domain", "ldhName": name, "status": ["active"],
                        "entities": [{"roles": ["registrar"],
                                      "vcardArray": ["vcard", [["fn", {}, "text", REGISTRAR]]]}],
                        "events": [{"eventAction": "registration", "eventDate": "1997-09-15T04:00:00Z"},
                                   {"eventAction": "expiration", "eventDate": "2028-09-14T04:00:00Z"}]}
                data = json.dumps(body).encode()
                writer.write(f"HTTP/1.1 {status}\r\nContent-Type: application/rdap+json\r\n"
                             f"Content-Length: {len(data)}\r\n\r\n".encode() + data)
                await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            writer.close()

    def domains_asked(self):
        """The names asked, without the registries' canaries."""
        canaries = {"denic.de", "verisign.com", "internic.net", "pir.org", "nic.info", "nic.biz",
                    "website.ws", "nic.us", "nic.ag", "nic.as"}
        return [name for name in list(self.asked) if name not in canaries]


class CheckService:
    """avelin-server on a free port of 127.0.0.1, asking the fakes and no DNS."""

    def __init__(self, program, rdap):
        arguments = [program, "--listen", "127.0.0.1:0", "--dns", "off"]
        for suffix in SUFFIXES:
            arguments += ["--rdap", f"{suffix}=http://127.0.0.1:{rdap.ports[suffix]}/rdap/"]
            # .info's registry has no WHOIS to switch off.
            if suffix != "info":
                arguments += ["--whois", f"{suffix}="]
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://(127\.0\.0\.1:\d+)/", line)
        if not match:
            raise SystemExit("avelin-server did not start: " + line + self.process.stderr.read())
        self.base = "http://" + match.group(1)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def find(option, environment, name):
    if option and option.endswith("-NOTFOUND"):
        option = None
    path = option or os.environ.get(environment) or shutil.which(name)
    if not path:
        raise SystemExit(f"{name} not found: install it with scripts/install-deps.sh, or name it with "
                         f"${environment}")
    return path


class Browser:
    """One headless chromium with a profile, downloads folder and clipboard of its own."""

    def __init__(self, chromium, driver, scratch, javascript=True):
        self.downloads = tempfile.mkdtemp(dir=scratch)
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1024,900", "--user-data-dir=" + tempfile.mkdtemp(dir=scratch)]:
            options.add_argument(flag)
        # The sandbox needs user namespaces, which root does not get inside most containers.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        if not javascript:
            options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow",
                                                                    "downloadPath": self.downloads})

    def open(self, url):
        self.driver.get(url)
        if url.startswith("http://127.0.0.1"):
            origin = re.match(r"http://[^/]+", url).group(0)
            self.driver.execute_cdp_cmd("Browser.grantPermissions", {
                "origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def wait(self, condition, timeout=20, what="condition"):
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda _: condition())
        except TimeoutException:
            raise AssertionError("timed out waiting for " + what)

    def rows(self, visible_only=False):
        cells = self.driver.execute_script("""
            return Array.from(document.querySelectorAll('#antworten tbody tr'))
                .filter((row) => !arguments[0] || row.offsetParent !== null)
                .map((row) => [row.className].concat(Array.from(row.cells).map((cell) => cell.textContent)));
            """, visible_only)
        return [tuple(row) for row in cells]

    def check(self, text):
        box = self.element("namen")
        box.clear()
        box.send_keys(text)
        self.element("start").click()

    def progress(self):
        return self.element("fortschritt").text

    def quit(self):
        self.driver.quit()


FAILURES = []


def test(function):
    """Runs one test; a failure is counted and the others still run."""
    def run(*arguments):
        started = time.monotonic()
        try:
            function(*arguments)
            print(f"PASS   {function.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
        except Exception as error:  # every failure, of an assertion or of the browser
            FAILURES.append(function.__name__)
            print(f"FAIL!  {function.__name__}: {type(error).__name__}: {error}", flush=True)
    return run


def expect(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}:\n  actual   {actual!r}\n  expected {expected!r}")


REGISTERED_TEXT = "Ist schon vergeben..."
FREE_TEXT = "Ist noch verfügbar!"


@test
def wildcard_list_gets_every_answer(browser, service, out):
    browser.open(service.base + "/")
    browser.check("frei-eins.de\nmeinname.*, kaputt.com\n\n  \"Müller.de\"  ")
    browser.wait(lambda: browser.progress().startswith("Fertig"), what="the run's end")
    expect(browser.progress(), "Fertig: 13 von 13 geprüft, 1 frei", "progress")
    rows = browser.rows()
    names = [row[1] for row in rows]
    expect(names, ["frei-eins.de"] + [f"meinname.{suffix}" for suffix in SUFFIXES] + ["kaputt.com", "Müller.de"],
           "names in the list's order")
    expect(rows[0], ("free", "frei-eins.de", FREE_TEXT, "rdap"), "a free name")
    expect(rows[1], ("registered", "meinname.de", REGISTERED_TEXT, "rdap"), "a registered name")
    port = service.base.rsplit(":", 1)[1]
    kaputt = rows[11]
    expect(kaputt[:2], ("unknown", "kaputt.com"), "cannot tell")
    if not re.fullmatch(r"Keine eindeutige Auskunft\. Grund: 127\.0\.0\.1:\d+: HTTP 500", kaputt[2]):
        raise AssertionError("the reason is not shown: " + kaputt[2])
    # The live region has said something of the answers.
    browser.wait(lambda: browser.element("ansage").get_attribute("textContent"), what="an announcement")
    # Tall enough for the whole run.
    browser.driver.set_window_size(1000, 1200)
    browser.driver.save_screenshot(os.path.join(out, "finished-run.png"))
    browser.driver.set_window_size(1024, 900)


@test
def filter_copy_and_csv(browser, service, out):
    # Continues on the last run's answers.
    browser.element("nurfrei").click()
    expect([row[1] for row in browser.rows(visible_only=True)], ["frei-eins.de"], "only free names shown")
    browser.element("nurfrei").click()
    expect(len(browser.rows(visible_only=True)), 13, "every name shown again")

    browser.element("kopieren").click()
    copied = browser.driver.execute_async_script(
        "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('FEHLER ' + e));")
    expect(copied, "frei-eins.de", "the free names copied")

    browser.element("csv").click()
    path = os.path.join(browser.downloads, "avelin-ergebnisse.csv")
    browser.wait(lambda: os.path.exists(path) and os.path.getsize(path) > 0, what="the download")
    with open(path, "rb") as file:
        data = file.read()
    lines = data.split(b"\r\n")
    expect(lines[0], b"name,ace,answer,source,ms,reason,registrar,registered,expires,status", "CSV header")
    expect(lines[-1], b"", "CR LF after the last line")
    expect(len(lines), 15, "a line per name")
    records = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
    expect(records[2][:4] + records[2][6:], ["meinname.de", "meinname.de", "registered", "rdap", REGISTRAR,
                                             "1997-09-15T04:00:00Z", "2028-09-14T04:00:00Z", "active"],
           "a registered name's line, details and all")
    expect(records[13][:4], ["Müller.de", "xn--mller-kva.de", "registered", "rdap"], "an umlaut name")
    expect(records[12][2], "unknown", "cannot tell")


@test
def markup_and_quotes_stay_text(browser, service, out):
    browser.open(service.base + "/")
    hostile = ['<script>document.title="x"</script>.de', "<img src=x onerror=alert(1)>.com", "o'neil\".de"]
    browser.check("\n".join(hostile))
    browser.wait(lambda: browser.progress().startswith("Fertig"), what="the run's end")
    expect([row[1] for row in browser.rows()], hostile, "the names exactly as typed")
    expect(browser.driver.title, "Avelin: Domains prüfen", "the title")
    expect(browser.driver.execute_script("return document.querySelectorAll('#antworten img, #antworten script')"
                                         ".length"), 0, "no element made of a name")
    expect(browser.driver.execute_script("return document.scripts.length"), 1, "only the page's own script")


@test
def cancel_mid_run(browser, service, out, rdap):
    browser.open(service.base + "/")
    browser.check("frei-a.de\nlangsam-1.com\nlangsam-2.net\nfrei-b.org")
    browser.wait(lambda: browser.rows() and browser.rows()[0][0] == "free", what="the first answer")
    browser.wait(lambda: "langsam-2.net" in rdap.domains_asked(), what="the slow names being asked")
    browser.element("abbruch").click()
    browser.wait(lambda: browser.progress().startswith("Abgebrochen"), what="the cancel")
    rows = browser.rows()
    expect(rows[1][0], "unchecked", "a slow name left unchecked")
    expect(rows[1][2], "nicht geprüft (abgebrochen)", "its text")
    expect(browser.element("start").is_enabled(), True, "Start enabled again")
    expect(browser.element("abbruch").is_enabled(), False, "Abbruch disabled")
    rdap.release()


@test
def list_over_the_cap_is_refused_before_asking(browser, service, out, rdap):
    browser.open(service.base + "/")
    before = len(rdap.domains_asked())
    browser.driver.execute_script("document.getElementById('namen').value = arguments[0];",
                                  "\n".join(f"name{i}.de" for i in range(991)) + "\nnoch.*")
    browser.element("start").click()
    message = browser.element("meldung")
    browser.wait(message.is_displayed, what="the message")
    expect(message.text, "Die Liste steht für 1.001 Namen (jedes name.* für 10); auf einmal werden höchstens 1.000 "
                         "geprüft. Bitte in Teilen prüfen.", "the message")
    expect(len(rdap.domains_asked()), before, "names asked")
    expect(browser.element("ergebnisse").is_displayed(), False, "results shown")


@test
def keyboard_alone(browser, service, out):
    browser.open(service.base + "/")
    body = browser.driver.find_element(By.TAG_NAME, "body")
    body.send_keys(Keys.TAB)
    expect(browser.driver.switch_to.active_element.get_attribute("id"), "namen", "first stop")
    browser.driver.switch_to.active_element.send_keys("frei-tasten.de")
    browser.driver.switch_to.active_element.send_keys(Keys.TAB)
    expect(browser.driver.switch_to.active_element.get_attribute("id"), "start", "second stop")
    browser.driver.switch_to.active_element.send_keys(Keys.ENTER)
    browser.wait(lambda: browser.progress().startswith("Fertig"), what="the run's end")
    expect(browser.rows()[0][2], FREE_TEXT, "the answer")
    # Ctrl+Enter in the box starts as well.
    box = browser.element("namen")
    box.send_keys(Keys.CONTROL, "a")
    box.send_keys("vergeben-tasten.de")
    box.send_keys(Keys.CONTROL, Keys.ENTER)
    browser.wait(lambda: browser.rows()[0][1] == "vergeben-tasten.de" and browser.progress().startswith("Fertig"),
                 what="the second run")
    labels = browser.driver.execute_script("""
        return Array.from(document.querySelectorAll('textarea, input, button')).filter((control) =>
            !(control.labels && control.labels.length) && !control.textContent.trim()).length;""")
    expect(labels, 0, "controls without a label")


@test
def narrow_and_zoomed(browser, service, out):
    # 360 CSS pixels, and 200 % zoom of a 1280-pixel window, which leaves 640.
    for width, picture in [(360, "narrow-360px.png"), (640, None)]:
        browser.driver.set_window_size(width, 900)
        browser.open(service.base + "/")
        browser.check("frei-schmal.de\nein-ziemlich-langer-name-fuer-ein-schmales-fenster.com\nkaputt.net")
        browser.wait(lambda: browser.progress().startswith("Fertig"), what="the run's end")
        overflow = browser.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
        expect(overflow, 0, f"scrolling sideways at {width} pixels")
        if picture:
            browser.driver.execute_script("document.getElementById('ergebnisse').scrollIntoView();")
            browser.driver.save_screenshot(os.path.join(out, picture))
    browser.driver.set_window_size(1024, 900)


@test
def form_without_javascript(plain, service, out):
    plain.open(service.base + "/")
    expect(plain.element("abbruch").is_displayed(), False, "the cancel button, which needs the script")
    box = plain.element("namen")
    box.send_keys("frei-ohne.de\nohne.com\n<b>fett</b>.de")
    plain.element("start").click()
    plain.wait(lambda: plain.driver.title == "Avelin: Ergebnisse", what="the results page")
    rows = plain.driver.find_elements(By.CSS_SELECTOR, "#answers tbody tr")
    expect([[cell.text for cell in row.find_elements(By.TAG_NAME, "td")] for row in rows],
           [["frei-ohne.de", FREE_TEXT, "rdap"], ["ohne.com", REGISTERED_TEXT, "rdap"],
            ["<b>fett</b>.de", "Ungültiger Domainname.", ""]], "the answers")
    expect(plain.element("summary").text, "3 Namen geprüft, davon 1 frei.", "the summary")
    plain.driver.save_screenshot(os.path.join(out, "without-javascript.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium")
    parser.add_argument("--driver")
    args = parser.parse_args()
    chromium = find(args.chromium, "AVELIN_CHROMIUM", "chromium")
    driver = find(args.driver, "AVELIN_CHROMEDRIVER", "chromedriver")
    os.makedirs(args.out, exist_ok=True)
    scratch = tempfile.mkdtemp()
    rdap = FakeRdap()
    service = CheckService(args.server, rdap)
    browser = plain = None
    try:
        browser = Browser(chromium, driver, scratch)
        wildcard_list_gets_every_answer(browser, service, args.out)
        filter_copy_and_csv(browser, service, args.out)
        markup_and_quotes_stay_text(browser, service, args.out)
        cancel_mid_run(browser, service, args.out, rdap)
        list_over_the_cap_is_refused_before_asking(browser, service, args.out, rdap)
        keyboard_alone(browser, service, args.out)
        narrow_and_zoomed(browser, service, args.out)
        plain = Browser(chromium, driver, scratch, javascript=False)
        form_without_javascript(plain, service, args.out)
    finally:
        for one in (browser, plain):
            if one:
                one.quit()
        rdap.release()
        service.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    total = 8
    print(f"{total - len(FAILURES)} passed, {len(FAILURES)} failed")
    print("Screenshots in " + args.out)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
