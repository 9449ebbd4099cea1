"""An HTTP relay between the window and the check service that can hold the service's
answers, so that a test can keep the window in the middle of a check."""

import http.client
import http.server
import threading

CHECK_PATH = "/cgi-bin/avelin/avelin.cgi?domain="


class HoldingRelay(http.server.ThreadingHTTPServer):
    """Passes every request on at once, so the service sees them as the window sent them;
    while held, it keeps the answer to a check back until released."""

    daemon_threads = True

    def __init__(self, service_port):
        super().__init__(("127.0.0.1", 0), _RelayHandler)
        self.service_port = service_port
        self._released = threading.Event()
        self._released.set()
        self._lock = threading.Lock()
        self._held = 0

    @property
    def port(self):
        return self.server_address[1]

    def hold(self):
        self._released.clear()

    def release(self):
        self._released.set()

    def held_count(self):
        """How many answers have been held back so far, in all."""
        with self._lock:
            return self._held

    def _wait_if_held(self):
        if self._released.is_set():
            return
        with self._lock:
            self._held += 1
        self._released.wait(60)

    def close(self):
        self.release()
        self.shutdown()
        self.server_close()


class _RelayHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        service = http.client.HTTPConnection("127.0.0.1", self.server.service_port, timeout=10)
        service.request("GET", self.path)
        answer = service.getresponse()
        body = answer.read()
        service.close()
        if self.path.startswith(CHECK_PATH):
            self.server._wait_if_held()
        try:
            self.send_response(answer.status)
            for name in ("Location", "Content-Type"):
                if answer.getheader(name):
                    self.send_header(name, answer.getheader(name))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass  # the window gave up on this check: cancelled at once

    def log_message(self, *args):
        pass
