#!/usr/bin/python3
"""Makes the capture fixtures of tests/fixtures/capture/.

Real traffic: a WebSocket server and client of python3-websockets on
loopback, captured by tcpdump on lo (Ethernet) and on any (Linux cooked v1
and v2): one connection without compression, one with permessage-deflate
and context takeover, one over IPv6 with no context takeover and small
windows. Hard cases are crafted with python3-scapy. Each capture comes with
a log of the binary messages its senders sent, one JSON object a line:
{"stream": N, "from": "client"|"server", "base64": "..."}, in the order
they were sent in that direction.

Usage (as root, for tcpdump): tools/make-capture-fixtures.py [--crafted] [DIR]
With --crafted, the real captures are kept and only the rest is made anew.
"""
import asyncio
import base64
import json
import os
import random
import subprocess
import struct
import sys
import tempfile
import time

import msgpack
import websockets
from websockets.extensions import permessage_deflate
from scapy.all import IP, IPv6, TCP, Ether, Raw

CRAFTED_ONLY = "--crafted" in sys.argv[1:]
ARGS = [a for a in sys.argv[1:] if a != "--crafted"]
OUT = ARGS[0] if ARGS else os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures",
                                                         "capture")
PORTS = (28765, 28766, 28767)
# A raw payload: MessagePack of its own.
RAW = msgpack.packb([1, 2, {"k": "v"}])


def packet(topic, ticks, code, value):
    """One frame of 4-element messages, as a publisher sends it."""
    return msgpack.packb([topic, ticks, code, value])


def frame_of(*messages):
    return b"".join(packet(*m) for m in messages)


class Log:
    def __init__(self):
        self.entries = []

    def sent(self, stream, side, data):
        self.entries.append({"stream": stream, "from": side, "base64": base64.b64encode(data).decode()})

    def write(self, path):
        with open(path, "w") as out:
            for entry in self.entries:
                out.write(json.dumps(entry) + "\n")


# ---------------------------------------------------------------- real traffic

def real_messages(stream):
    """What client and server send on connection `stream`: binary packets,
    fragmented ones, a text, an empty packet, a ping."""
    n = stream * 100
    client = [
        frame_of((n + 1, 10_000_000, 2, 42), (n + 2, 20_000_000, 4, "client says hello")),
        [frame_of((n + 3, 1, 5, RAW))[:5], frame_of((n + 3, 1, 5, RAW))[5:]],
        "a text message",
        b"",
        frame_of((n + 4, 2, 18, list(range(-3, 30)))),
        [frame_of((n + 5, 3, 4, "ends with an empty frame")), b""],
    ]
    server = [
        frame_of((-1, 0, 1, 1.5)),
        frame_of((n + 6, 4, 20, ["x" * 40, "y" * 40] * 20)),
        [frame_of((n + 7, 5, 3, 0.25))[:3], frame_of((n + 7, 5, 3, 0.25))[3:8], frame_of((n + 7, 5, 3, 0.25))[8:]],
    ]
    return client, server


async def run_real(log):
    done = asyncio.Event()

    async def serve_one(ws, stream):
        _, server = real_messages(stream)
        for _ in range(len(real_messages(stream)[0])):
            await ws.recv()
        for message in server:
            await ws.send(message)
            record(log, stream, "server", message)
        await ws.close(1000, "done")

    def record(log_, stream, side, message):
        if isinstance(message, list):
            message = b"".join(message)
        if isinstance(message, bytes):
            log_.sent(stream, side, message)

    async def client(uri, stream, **options):
        async with websockets.connect(uri, ping_interval=None, subprotocols=["topics.v1"], **options) as ws:
            messages, _ = real_messages(stream)
            for message in messages:
                if message == "a text message":
                    await ws.ping(b"are you there")
                await ws.send(message)
                record(log, stream, "client", message)
            try:
                while True:
                    await ws.recv()
            except websockets.ConnectionClosed:
                pass

    settings = [
        dict(host="127.0.0.1", compression=None),
        dict(host="127.0.0.1", compression="deflate"),
        dict(host="::1", extensions=[permessage_deflate.ServerPerMessageDeflateFactory(
            server_no_context_takeover=True, client_no_context_takeover=True, server_max_window_bits=10,
            client_max_window_bits=11)]),
    ]
    for stream, (port, setting) in enumerate(zip(PORTS, settings)):
        host = setting.pop("host")
        server = await websockets.serve(lambda ws, s=stream: serve_one(ws, s), host, port, ping_interval=None,
                                        subprotocols=["topics.v1"], **setting)
        uri = f"ws://{'[::1]' if ':' in host else host}:{port}/feed"
        client_options = {"compression": None} if setting.get("compression", "x") is None else {}
        if "extensions" in setting:
            client_options = {"extensions": [permessage_deflate.ClientPerMessageDeflateFactory(
                server_no_context_takeover=True, client_no_context_takeover=True, server_max_window_bits=10,
                client_max_window_bits=11)], "compression": None}
        await client(uri, stream, **client_options)
        server.close()
        await server.wait_closed()


def complete(path):
    """Whether tcpdump kept every segment: every connection's two FINs, and
    no segment that tshark finds missing."""
    fields = subprocess.run(["tshark", "-r", path, "-T", "fields", "-e", "tcp.flags.fin", "-e", "_ws.expert.message"],
                            capture_output=True, text=True, check=True).stdout
    fins = sum(1 for line in fields.splitlines() if line.split("\t")[0] in ("1", "True"))
    return fins == 2 * len(PORTS) and "not captured" not in fields


def capture_real(directory):
    captures = {"websocket_ethernet.pcap": ["-i", "lo"], "websocket_cooked.pcap": ["-i", "any", "-y", "LINUX_SLL"],
                "websocket_cooked2.pcap": ["-i", "any", "-y", "LINUX_SLL2"]}
    filt = " or ".join(f"tcp port {p}" for p in PORTS)
    for name, interface in captures.items():
        path = os.path.join(directory, name)
        for attempt in range(30):
            log = Log()
            dump = subprocess.Popen(["tcpdump", "-U", "--immediate-mode", "-n", "-w", path, *interface, filt],
                                    stderr=subprocess.PIPE)
            # tcpdump says it listens once its filter is in place; the
            # kernel takes a moment more.
            while b"listening" not in dump.stderr.readline():
                pass
            time.sleep(2)
            asyncio.run(run_real(log))
            time.sleep(1)
            dump.terminate()
            dump.wait()
            if complete(path):
                break
        else:
            sys.exit(f"make-capture-fixtures: tcpdump keeps losing segments of {name}")
        log.write(path.replace(".pcap", ".log"))


# ---------------------------------------------------------------- crafted cases

class Conversation:
    """A TCP connection made up packet by packet, with its sequence numbers."""
    started = 1_700_000_000

    def __init__(self, client, server, v6=False, link="ether"):
        self.addr = {"client": client, "server": server}
        self.v6 = v6
        self.link = link
        self.seq = {"client": 1000, "server": 5000}
        self.packets = []
        # Each conversation in a time of its own, so that merged captures
        # do not interleave them.
        Conversation.started += 10
        self.t = Conversation.started

    def ip(self, side):
        other = "server" if side == "client" else "client"
        (a, pa), (b, pb) = self.addr[side], self.addr[other]
        layer = IPv6(src=a, dst=b) if self.v6 else IP(src=a, dst=b)
        return layer, pa, pb

    def segment(self, side, data=b"", flags="PA", seq=None, ack=None):
        other = "server" if side == "client" else "client"
        layer, sport, dport = self.ip(side)
        s = self.seq[side] if seq is None else seq
        a = self.seq[other] if ack is None else ack
        p = layer / TCP(sport=sport, dport=dport, flags=flags, seq=s, ack=a, window=65535)
        if data:
            p = p / Raw(data)
        self.t += 0.001
        p.time = self.t
        return p

    def send(self, side, data=b"", flags="PA", advance=True):
        p = self.segment(side, data, flags)
        self.packets.append(p)
        if advance:
            self.seq[side] += len(data) + (1 if "S" in flags or "F" in flags else 0)
        return p

    def open(self):
        self.send("client", flags="S")
        self.send("server", flags="SA")
        self.send("client", flags="A")

    def close(self):
        self.send("client", flags="FA")
        self.send("server", flags="FA")
        self.send("client", flags="A")

    LINK_TYPES = {"ether": 1, "raw": 101, "null": 0}

    def framed(self):
        """(time, bytes) records of the link type: Ethernet, raw IP, or BSD
        loopback with its address family in the writer's byte order."""
        out = []
        for p in self.packets:
            if self.link == "ether":
                data = bytes(Ether(src="00:00:00:00:00:01", dst="00:00:00:00:00:02") / p)
            elif self.link == "raw":
                data = bytes(p)
            else:
                data = struct.pack("<I", 24 if self.v6 else 2) + bytes(p)
            out.append((float(p.time), data, len(data)))
        return out


def ws_frame(payload, opcode=2, fin=True, mask=None, rsv1=False):
    head = bytes([(0x80 if fin else 0) | (0x40 if rsv1 else 0) | opcode])
    n = len(payload)
    bit = 0x80 if mask else 0
    if n < 126:
        head += bytes([bit | n])
    elif n < 65536:
        head += bytes([bit | 126]) + n.to_bytes(2, "big")
    else:
        head += bytes([bit | 127]) + n.to_bytes(8, "big")
    if mask:
        head += mask
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return head + payload


def client_frame(payload, **kw):
    return ws_frame(payload, mask=b"\x11\x22\x33\x44", **kw)


REQUEST = (b"GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
RESPONSE = (b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            b"Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n")


def handshake(c):
    c.open()
    c.send("client", REQUEST)
    c.send("server", RESPONSE)


def crafted_cases():
    """name -> (packets, log, linktype or None)."""
    cases = {}
    ports = iter(range(40010, 40100))

    def v4_pair():
        return (("127.0.0.1", next(ports)), ("127.0.0.1", 8080))

    def new_log():
        return Log()

    # A frame split at every byte, and three frames in one segment.
    c, log = Conversation(*v4_pair()), new_log()
    handshake(c)
    p1, p2, p3, p4 = (frame_of((k, k * 10, 2, k * 1000)) for k in range(1, 5))
    for byte in client_frame(p1):
        c.send("client", bytes([byte]))
    c.send("client", client_frame(p2) + client_frame(p3) + client_frame(p4))
    for p in (p1, p2, p3, p4):
        log.sent(0, "client", p)
    c.close()
    cases["split_and_joined"] = (c.framed(), log, c.link)

    # Fragments with a ping between them, and a server message of 16- and
    # 64-bit lengths.
    c, log = Conversation(*v4_pair()), new_log()
    handshake(c)
    big = frame_of((7, 1, 4, "z" * 300))
    huge = frame_of((8, 2, 5, b"w" * 65536))
    c.send("client", client_frame(big[:100], fin=False) + client_frame(b"ping", opcode=9) +
           client_frame(big[100:200], opcode=0, fin=False))
    c.send("client", client_frame(big[200:], opcode=0))
    log.sent(0, "client", big)
    for k in range(0, len(ws_frame(huge)), 16000):
        c.send("server", ws_frame(huge)[k:k + 16000])
    log.sent(0, "server", huge)
    c.send("server", ws_frame(b"\x03\xe8bye", opcode=8))
    c.close()
    cases["fragments_and_ping"] = (c.framed(), log, c.link)

    # Retransmitted, overlapping and reordered segments.
    c, log = Conversation(*v4_pair()), new_log()
    handshake(c)
    data = b"".join(client_frame(frame_of((k, k, 2, k))) for k in range(10, 16))
    for k in range(10, 16):
        log.sent(0, "client", frame_of((k, k, 2, k)))
    base = c.seq["client"]
    pieces = [(0, 9), (9, 20), (20, 31), (31, len(data))]
    order = [(1, 0), (0, 0), (0, 0), (2, -4), (3, 0), (2, 0)]  # piece, start shift (overlap)
    for index, shift in order:
        start, end = pieces[index]
        start = max(0, start + shift)
        c.packets.append(c.segment("client", data[start:end], seq=base + start))
    c.seq["client"] = base + len(data)
    c.close()
    cases["reordered_retransmitted"] = (c.framed(), log, c.link)

    # A lost segment: the server acknowledges bytes the capture never saw;
    # the server's direction goes on.
    c, log = Conversation(*v4_pair()), new_log()
    handshake(c)
    a, b, d = (client_frame(frame_of((k, k, 2, k))) for k in (21, 22, 23))
    c.send("client", a)
    log.sent(0, "client", frame_of((21, 21, 2, 21)))
    c.send("client", b, advance=True)
    c.packets.pop()
    c.send("client", d)
    c.send("server", ws_frame(frame_of((24, 24, 2, 24))))
    log.sent(0, "server", frame_of((24, 24, 2, 24)))
    c.close()
    cases["lost_segment"] = (c.framed(), log, c.link)

    # A capture begun mid-connection (read with --ws-port 8080), over raw IP.
    c, log = Conversation(*v4_pair(), link="raw"), new_log()
    c.seq = {"client": 77777, "server": 99999}
    for k in range(31, 34):
        c.send("client", client_frame(frame_of((k, k, 4, f"mid {k}"))))
        log.sent(0, "client", frame_of((k, k, 4, f"mid {k}")))
        c.send("server", ws_frame(frame_of((k, k, 2, -k))))
        log.sent(0, "server", frame_of((k, k, 2, -k)))
    cases["mid_connection"] = (c.framed(), log, c.link)

    # IPv6 on BSD loopback, with a subprotocol and a close without code.
    c, log = Conversation(("::1", 40002), ("::1", 8080), v6=True, link="null"), new_log()
    c.open()
    c.send("client", REQUEST.replace(b"\r\n\r\n", b"\r\nSec-WebSocket-Protocol: topics.v1\r\n\r\n"))
    c.send("server", RESPONSE.replace(b"\r\n\r\n", b"\r\nSec-WebSocket-Protocol: topics.v1\r\n\r\n"))
    c.send("client", client_frame(frame_of((41, 1, 0, True))))
    log.sent(0, "client", frame_of((41, 1, 0, True)))
    c.send("server", ws_frame(b"", opcode=8))
    c.close()
    cases["ipv6_loopback"] = (c.framed(), log, c.link)

    # A TLS connection and one of another protocol, next to a WebSocket one.
    c, log = Conversation(("127.0.0.1", 40003), ("127.0.0.1", 443)), new_log()
    c.open()
    c.send("client", bytes.fromhex("160301002e010000") + bytes(46))
    c.close()
    other = Conversation(("127.0.0.1", 40004), ("127.0.0.1", 25))
    other.t = c.t
    other.open()
    other.send("server", b"220 mail.example ESMTP\r\n")
    other.close()
    ws = Conversation(*v4_pair())
    ws.t = other.t
    handshake(ws)
    ws.send("server", ws_frame(frame_of((51, 5, 2, 5))))
    log.sent(2, "server", frame_of((51, 5, 2, 5)))
    ws.close()
    cases["tls_and_other"] = (c.framed() + other.framed() + ws.framed(), log, c.link)
    return cases


def write_crafted(directory):
    for name, (records, log, link) in crafted_cases().items():
        write_pcap(os.path.join(directory, name + ".pcap"), records, linktype=Conversation.LINK_TYPES[link])
        log.write(os.path.join(directory, name + ".log"))


def write_pcap(path, records, snaplen=262144, linktype=1, order="<"):
    """A pcap file of (time, kept bytes, original length) records."""
    with open(path, "wb") as out:
        out.write(struct.pack(order + "IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, snaplen, linktype))
        for t, data, length in records:
            seconds = int(t)
            out.write(struct.pack(order + "IIII", seconds, round((t - seconds) * 1e6), len(data), length))
            out.write(data)


def write_rewritten(directory):
    """Other file formats, and files cut or spoilt, from the captures above."""
    def path(name):
        return os.path.join(directory, name)

    def copy_log(source, target):
        with open(path(source + ".log")) as src, open(path(target + ".log"), "w") as dst:
            dst.write(src.read())

    # pcapng, and pcapng with two interfaces of one link type.
    subprocess.run(["editcap", "-F", "pcapng", path("websocket_ethernet.pcap"), path("pcapng.pcapng")], check=True)
    copy_log("websocket_ethernet", "pcapng")
    subprocess.run(["mergecap", "-F", "pcapng", "-w", path("two_interfaces.pcapng"), path("lost_segment.pcap"),
                    path("split_and_joined.pcap")], check=True)
    with open(path("two_interfaces.log"), "w") as out:
        for source, shift in (("split_and_joined", 0), ("lost_segment", 1)):
            with open(path(source + ".log")) as log_file:
                for line in log_file:
                    entry = json.loads(line)
                    entry["stream"] += shift
                    out.write(json.dumps(entry) + "\n")
    # Nanosecond pcap.
    subprocess.run(["editcap", "-F", "nsecpcap", path("split_and_joined.pcap"), path("nanoseconds.pcap")], check=True)
    copy_log("split_and_joined", "nanoseconds")
    # Big-endian pcap of raw IP, as a big-endian machine writes it.
    raw = crafted_cases()["mid_connection"][0]
    write_pcap(path("big_endian.pcap"), raw, linktype=101, order=">")
    copy_log("mid_connection", "big_endian")
    # A file cut inside its last record, and one followed by garbage.
    with open(path("split_and_joined.pcap"), "rb") as f:
        whole = f.read()
    with open(path("cut_short.pcap"), "wb") as f:
        f.write(whole[:-10])
    with open(path("garbage.pcap"), "wb") as f:
        f.write(whole + b"\xff" * 40)
    # A record cut by the snap length in the middle of a message: the bytes
    # not kept are lost; the server's direction goes on.
    c = Conversation(("127.0.0.1", 40005), ("127.0.0.1", 8080))
    handshake(c)
    log = Log()
    first = frame_of((61, 1, 4, "kept whole"))
    long = frame_of((62, 2, 4, "cut " * 40))
    c.send("client", client_frame(first))
    log.sent(0, "client", first)
    c.send("client", client_frame(long))
    c.send("server", ws_frame(frame_of((63, 3, 2, 63))))
    log.sent(0, "server", frame_of((63, 3, 2, 63)))
    c.close()
    cut = client_frame(long)
    records = [(t, data[:120] if data.endswith(cut) else data, length) for t, data, length in c.framed()]
    write_pcap(path("snap_length.pcap"), records)
    log.write(path("snap_length.log"))


def main():
    os.makedirs(OUT, exist_ok=True)
    if not CRAFTED_ONLY:
        capture_real(OUT)
    write_crafted(OUT)
    write_rewritten(OUT)


if __name__ == "__main__":
    main()
