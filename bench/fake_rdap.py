#!/usr/bin/env python3
"""RDAP servers for the benchmarks: one per address given, each answering every
GET .../domain/NAME after a delay, 404 for a name with "frei" in it and a domain
object for any other. Prints "ADDRESS PORT" for each once it listens; on SIGTERM
it writes per address how many requests came, the most in flight at once, the most
that came within any one second and the shortest time in which six of them came
(five a second allowed: never much under one second) and how many it refused, as
JSON, to the file named by --stats. A registry's canary is a name without "frei": it
passes. A strict one (--strict-in-flight N, --strict-per-second N) answers a request
beyond N being answered at once, or beyond N arrived within one second, at once with
429 and Retry-After: 60.

    fake_rdap.py --delay 0.15 --stats stats.json 127.0.0.2 127.0.0.3 ...
"""
import argparse
import asyncio
import json
import signal
import sys


class Host:
    def __init__(self):
        self.starts = []
        self.in_flight = 0
        self.most_in_flight = 0
        self.refused = 0

    def shortest_six(self):
        spans = [later - at for at, later in zip(self.starts, self.starts[5:])]
        return min(spans) if spans else None

    def most_in_one_second(self):
        most, first = 0, 0
        for last, at in enumerate(self.starts):
            while at - self.starts[first] >= 1.0:
                first += 1
            most = max(most, last - first + 1)
        return most


async def serve(reader, writer, host, args):
    loop = asyncio.get_running_loop()
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            target = head.split(b" ", 2)[1].decode("latin-1")
            now = loop.time()
            host.starts.append(now)
            recent = sum(1 for at in host.starts if now - at < 1.0)
            if ((args.strict_in_flight and host.in_flight >= args.strict_in_flight)
                    or (args.strict_per_second and recent > args.strict_per_second)):
                host.refused += 1
                writer.write(b"HTTP/1.1 429 Too Many Requests\r\nRetry-After: 60\r\nContent-Length: 0\r\n\r\n")
                await writer.drain()
                continue
            host.in_flight += 1
            host.most_in_flight = max(host.most_in_flight, host.in_flight)
            await asyncio.sleep(args.delay)
            host.in_flight -= 1
            name = target.rsplit("/", 1)[-1]
            if "frei" in name:
                status, body = "404 Not Found", b'{"errorCode":404}'
            else:
                status = "200 OK"
                body = json.dumps({"objectClassName": "domain", "ldhName": name,
                                   "rdapConformance": ["rdap_level_0"]}).encode()
            writer.write(f"HTTP/1.1 {status}\r\nContent-Type: application/rdap+json\r\n"
                         f"Content-Length: {len(body)}\r\n\r\n".encode() + body)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--delay", type=float, default=0.15)
    parser.add_argument("--strict-in-flight", type=int, default=0)
    parser.add_argument("--strict-per-second", type=int, default=0)
    parser.add_argument("--stats")
    parser.add_argument("addresses", nargs="+")
    args = parser.parse_args()
    hosts = {}
    for address in args.addresses:
        host = hosts[address] = Host()
        server = await asyncio.start_server(
            lambda r, w, host=host: serve(r, w, host, args), address, 0)
        print(address, server.sockets[0].getsockname()[1], flush=True)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    if args.stats:
        with open(args.stats, "w") as out:
            json.dump({a: {"requests": len(h.starts), "most_in_flight": h.most_in_flight,
                           "most_in_one_second": h.most_in_one_second(),
                           "shortest_six": h.shortest_six(), "refused": h.refused} for a, h in hosts.items()}, out)


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
