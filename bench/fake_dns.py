#!/usr/bin/env python3
"""A DNS server for the benchmarks that knows every name without a zone: an NS question
for a name whose first label is shorter than 20 characters gets a delegation (one NS
record, TTL 3600), any other (a canary's random 30 letters) NXDOMAIN. Prints
"127.0.0.1:PORT" once it listens and runs until it is ended.

    fake_dns.py
"""

import asyncio
import struct

DELEGATED_LABEL = 20
NS_TARGET = b"".join(bytes([len(label)]) + label for label in (b"ns1", b"example", b"net")) + b"\0"


def reply(query):
    if len(query) < 12:
        return None
    ident, flags, qdcount = struct.unpack("!HHH", query[:6])
    if qdcount != 1:
        return None
    end = 12
    first = None
    while end < len(query) and query[end] != 0:
        length = query[end]
        if first is None:
            first = length
        end += 1 + length
    question = query[12 : end + 5]
    rd = flags & 0x0100
    if first is not None and first < DELEGATED_LABEL:
        header = struct.pack("!HHHHHH", ident, 0x8080 | rd, 1, 1, 0, 0)
        answer = struct.pack("!HHHIH", 0xC00C, 2, 1, 3600, len(NS_TARGET)) + NS_TARGET
        return header + question + answer
    header = struct.pack("!HHHHHH", ident, 0x8083 | rd, 1, 0, 0, 0)
    return header + question


class Server(asyncio.DatagramProtocol):
    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, address):
        answer = reply(data)
        if answer:
            self.transport.sendto(answer, address)


async def main():
    loop = asyncio.get_running_loop()
    transport, _ = await loop.create_datagram_endpoint(Server, local_addr=("127.0.0.1", 0))
    print("127.0.0.1:%d" % transport.get_extra_info("sockname")[1], flush=True)
    await asyncio.Event().wait()


asyncio.run(main())
