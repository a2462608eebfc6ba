#!/usr/bin/python3
"""Writes a pcap of WebSocket traffic of about SIZE megabytes for the capture
benchmark: many connections open side by side, each a handshake and then
binary messages of mixed sizes and types both ways, a third of them with
permessage-deflate (context takeover), in Ethernet frames of at most 1448
bytes of payload.

Usage: bench/make-capture.py SIZE_MB OUTPUT
"""
import random
import struct
import sys
import zlib

import msgpack

MSS = 1448
REQUEST = (b"GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n%b\r\n")
RESPONSE = (b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            b"Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n%b\r\n")
DEFLATE = b"Sec-WebSocket-Extensions: permessage-deflate\r\n"


class Writer:
    def __init__(self, path):
        self.out = open(path, "wb", buffering=1 << 20)
        self.out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 262144, 1))
        self.time = 1_700_000_000_000_000
        self.size = 24

    def packet(self, src, dst, sport, dport, seq, ack, flags, payload=b""):
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 40 + len(payload), 0, 0x4000, 64, 6, 0, src, dst)
        tcp = struct.pack("!HHIIBBHHH", sport, dport, seq & 0xFFFFFFFF, ack & 0xFFFFFFFF, 0x50, flags, 65535, 0, 0)
        frame = b"\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x01\x08\x00" + ip + tcp + payload
        self.time += 7
        self.out.write(struct.pack("<IIII", self.time // 1_000_000, self.time % 1_000_000, len(frame), len(frame)))
        self.out.write(frame)
        self.size += 16 + len(frame)


class Connection:
    def __init__(self, writer, number, compressed, rng):
        self.w = writer
        self.client = bytes([127, 0, (number >> 8) & 255, number & 255])
        self.server = bytes([127, 0, 0, 1])
        self.cport = 10000 + number % 50000
        self.seq = {"c": rng.randrange(1 << 32), "s": rng.randrange(1 << 32)}
        self.compressed = compressed
        self.rng = rng
        self.squeeze = {"c": zlib.compressobj(6, zlib.DEFLATED, -15), "s": zlib.compressobj(6, zlib.DEFLATED, -15)}
        self.topic = 0

    def send(self, side, data, flags=0x18):
        other = "s" if side == "c" else "c"
        ends = (self.client, self.server, self.cport, 8080) if side == "c" else (self.server, self.client, 8080,
                                                                                 self.cport)
        for k in range(0, max(len(data), 1), MSS):
            piece = data[k:k + MSS]
            self.w.packet(*ends, self.seq[side], self.seq[other], flags, piece)
            self.seq[side] += len(piece)

    def open(self):
        self.w.packet(self.client, self.server, self.cport, 8080, self.seq["c"], 0, 0x02)
        self.seq["c"] += 1
        self.w.packet(self.server, self.client, 8080, self.cport, self.seq["s"], self.seq["c"], 0x12)
        self.seq["s"] += 1
        extension = DEFLATE if self.compressed else b""
        self.send("c", REQUEST % extension)
        self.send("s", RESPONSE % extension)

    def message(self):
        side = "s" if self.rng.random() < 0.8 else "c"
        self.topic += 1
        # Mostly small updates, now and then a large array or string.
        size = self.rng.choice((1, 1, 1, 1, 2, 4, 8, 40, 400))
        kind = self.rng.choice(("int", "float", "str", "floats", "ints"))
        if size == 1 and kind in ("int", "float", "str"):
            code, value = {"int": (2, self.rng.randrange(-10**6, 10**6)), "float": (1, self.rng.random()),
                           "str": (4, "state %d" % self.topic)}[kind]
        elif kind in ("floats", "float"):
            code, value = 17, [self.rng.random() for _ in range(size)]
        elif kind in ("ints", "int"):
            code, value = 18, [self.rng.randrange(1 << 20) for _ in range(size)]
        else:
            code, value = 4, "v" * (size * 8)
        payload = msgpack.packb([self.topic, self.topic * 10_000, code, value])
        first = 0x82
        if self.compressed:
            payload = self.squeeze[side].compress(payload) + self.squeeze[side].flush(zlib.Z_SYNC_FLUSH)
            payload = payload[:-4]
            first |= 0x40
        n = len(payload)
        mask = side == "c"
        head = bytes([first]) + (bytes([n | (0x80 if mask else 0)]) if n < 126 else
                                 bytes([126 | (0x80 if mask else 0)]) + struct.pack("!H", n) if n < 65536 else
                                 bytes([127 | (0x80 if mask else 0)]) + struct.pack("!Q", n))
        if mask:
            key = b"\x12\x34\x56\x78"
            payload = bytes(b ^ key[i & 3] for i, b in enumerate(payload))
            head += key
        self.send(side, head + payload)

    def close(self):
        self.send("c", b"", 0x11)
        self.seq["c"] += 1
        self.send("s", b"", 0x11)
        self.seq["s"] += 1


def main():
    target = int(sys.argv[1]) * 1_000_000
    writer = Writer(sys.argv[2])
    rng = random.Random(19)
    number = 0
    open_ = []
    while writer.size < target:
        while len(open_) < 64:
            number += 1
            connection = Connection(writer, number, number % 3 == 0, rng)
            connection.open()
            open_.append([connection, rng.randrange(20, 400)])
        entry = rng.choice(open_)
        entry[0].message()
        entry[1] -= 1
        if entry[1] == 0:
            entry[0].close()
            open_.remove(entry)
    for connection, _ in open_:
        connection.close()


if __name__ == "__main__":
    main()
