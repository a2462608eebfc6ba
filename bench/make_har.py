#!/usr/bin/python3
"""Writes a HAR export for the --har benchmark: CONNECTIONS WebSocket entries
of MESSAGES messages each, one text message in ten, the binary ones packets
of 4 to 60 updates of mixed types (Base64 of 100 to 1,400 bytes), indented as
the DevTools export writes it. The same arguments make the same file.

    bench/make_har.py FILE [CONNECTIONS [MESSAGES]]
"""

import base64
import json
import random
import sys

import msgpack


def update(rng, topic):
    code = rng.choice([0, 1, 2, 4, 18, 5])
    value = {
        0: lambda: rng.random() < 0.5,
        1: lambda: rng.uniform(-1e6, 1e6),
        2: lambda: rng.randint(-(2**40), 2**40),
        4: lambda: "".join(rng.choice("abcdefghij klmnop") for _ in range(rng.randint(1, 40))),
        18: lambda: [rng.randint(-1000, 1000) for _ in range(rng.randint(0, 12))],
        5: lambda: msgpack.packb({"speed": rng.random(), "tags": ["a", "b"][: rng.randint(0, 2)], "ok": None}),
    }[code]()
    return msgpack.packb([topic, rng.randint(0, 10**12), code, value], use_bin_type=True)


def main():
    path = sys.argv[1]
    connections = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    messages = int(sys.argv[3]) if len(sys.argv) > 3 else 10_000
    rng = random.Random(20)
    # Distinct packets, drawn from at random, so that the file is large quickly.
    packets = []
    for _ in range(512):
        frame = b"".join(update(rng, rng.randint(0, 500)) for _ in range(rng.randint(4, 50)))
        packets.append(base64.b64encode(frame).decode())
    entries = []
    time = 1_700_000_000.0
    for connection in range(connections):
        frames = []
        for index in range(messages):
            time += rng.random() / 100
            if index % 10 == 0:
                frames.append({"type": "send", "time": round(time, 6), "opcode": 1, "data": f"subscribe {index}"})
            else:
                frames.append({"type": rng.choice(["send", "receive"]), "time": round(time, 6), "opcode": 2,
                               "data": rng.choice(packets)})
        entries.append({
            "_resourceType": "websocket",
            "request": {"method": "GET", "url": f"wss://example.test/feed/{connection}", "headers": []},
            "response": {"status": 101, "statusText": "Switching Protocols", "headers": []},
            "startedDateTime": "2023-11-14T22:13:20.000Z",
            "time": 0,
            "_webSocketMessages": frames,
        })
    with open(path, "w") as out:
        json.dump({"log": {"version": "1.2", "creator": {"name": "WebInspector", "version": "537.36"},
                           "pages": [], "entries": entries}}, out, indent=2)


main()
