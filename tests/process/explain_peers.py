#!/usr/bin/python3
"""The tokens of `wirepeek --explain --json` against two MessagePack decoders
written elsewhere: Python's msgpack Unpacker, stepped through the frame in
the order of the dump, with tell() after every token and message, and
Debian's fq, on every message the walk reads whole.

Usage: explain_peers.py WIREPEEK SEED_DIR
Packets: every seed of SEED_DIR and a generated set with every format code,
every width, and every error, with each prefix of a rich frame."""

import base64
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

import msgpack

failures = []


def fail(packet, message):
    failures.append(f"{packet}: {message}")


# ---- the generated packets -------------------------------------------------

def fixstr(n):
    return bytes([0xA0 | n]) + b"s" * n


def message(topic, timestamp, code, value):
    return b"\x94" + topic + timestamp + code + value


def update(code, value):
    return message(b"\x05", b"\x00", bytes([code]), value)


def rtt(code, value, timestamp=b"\x00"):
    return message(b"\xff", timestamp, bytes([code]), value)


F32 = b"\xca" + struct.pack(">f", 1.5)
F64 = b"\xcb" + struct.pack(">d", 0.1)
SCALARS = [
    b"\x00", b"\x7f", b"\xe0", b"\xff",
    b"\xcc\xff", b"\xcd\x12\x34", b"\xce\x12\x34\x56\x78", b"\xcf\x01\x02\x03\x04\x05\x06\x07\x08",
    b"\xd0\x80", b"\xd1\x80\x00", b"\xd2\x80\x00\x00\x01", b"\xd3\xff\xff\xff\xff\xff\xff\xff\xfe",
    b"\xc0", b"\xc2", b"\xc3", F32, F64, b"\xcb" + struct.pack(">d", float("nan")),
    b"\xca" + struct.pack(">f", float("-inf")), b"\xcb" + struct.pack(">d", -0.0),
    fixstr(0), fixstr(5), fixstr(15),
    b"\xd9\x00", b"\xd9\xc8" + b"t" * 200, b"\xda\x01\x2c" + b"u" * 300, b"\xdb\x00\x00\x00\x05hello",
    b"\xa3\xc3\xa9\xff",
    b"\xc4\x00", b"\xc4\x03\x01\x02\x03", b"\xc5\x00\x12" + bytes(range(18)), b"\xc6\x00\x00\x00\x41" + bytes(65),
    b"\x90", b"\x92\x01\x02", b"\xdc\x00\x02\x01\x02", b"\xdd\x00\x00\x00\x01\x01", b"\xdc\x00\x00",
    b"\x80", b"\x81\xa1k\x01", b"\xde\x00\x01\xa1k\x02", b"\xdf\x00\x00\x00\x01\xa1k\x03",
    b"\x81\xd9\x05speed\xcb" + struct.pack(">d", 12.5),
    fixstr(16), fixstr(31),  # last: fq reads no further (see fq_misreads)
]
UNREAD = [
    b"\xc1", b"\xd4\x01\x02", b"\xd5\x01\x02\x03", b"\xd6\x01" + bytes(4), b"\xd7\x01" + bytes(8),
    b"\xd8\x01" + bytes(16), b"\xc7\x02\x01\xaa\xbb", b"\xc8\x00\x01\x05\xaa", b"\xc9\x00\x00\x00\x01\x05\xaa",
]
NESTED = b"\x93\x81\xa1a\x92\x01\x81\xa1b\x90\x80\xdc\x00\x01\x91\x91\xc0"


def generated():
    packets = {}
    everything = b"\xdc" + struct.pack(">H", len(SCALARS)) + b"".join(SCALARS)
    packets["every scalar and container"] = update(17, everything)
    packets["nested"] = update(18, NESTED)
    for k, token in enumerate(UNREAD):
        packets[f"unread {k}"] = update(16, b"\x92\x01" + token) + update(0, b"\xc3")
        packets[f"unread first {k}"] = update(16, b"\x92" + token + b"\x01")
        packets[f"unread raw {k}"] = update(5, b"\xc4" + bytes([len(token)]) + token)
    heads = {
        "topic int8": message(b"\xd0\x05", b"\x00", b"\x00", b"\xc3"),
        "topic int16": message(b"\xd1\xff\x00", b"\x00", b"\x00", b"\xc3"),
        "topic int32": message(b"\xd2\x00\x01\x00\x00", b"\x00", b"\x00", b"\xc3"),
        "topic int64": message(b"\xd3" + struct.pack(">q", -5), b"\x00", b"\x00", b"\xc3"),
        "topic uint8": message(b"\xcc\xc8", b"\x00", b"\x00", b"\xc3"),
        "topic uint16": message(b"\xcd\x01\x00", b"\x00", b"\x00", b"\xc3"),
        "topic uint32": message(b"\xce\x00\x01\x00\x00", b"\x00", b"\x00", b"\xc3"),
        "topic uint64": message(b"\xcf" + struct.pack(">Q", 7), b"\x00", b"\x00", b"\xc3"),
        "timestamp widths": message(b"\x01", b"\xcc\x01", b"\x00", b"\xc3")
        + message(b"\x01", b"\xcd\x01\x00", b"\x00", b"\xc3")
        + message(b"\x01", b"\xce\x00\x98\x96\x80", b"\x00", b"\xc3")
        + message(b"\x01", b"\xcf\xff\xff\xff\xff\xff\xff\xff\xff", b"\x00", b"\xc3")
        + message(b"\x01", b"\xd3\x00\x00\x00\x00\x00\x00\x00\x01", b"\x00", b"\xc3"),
        "code widths": message(b"\x01", b"\x00", b"\xcc\x02", b"\x07")
        + message(b"\x01", b"\x00", b"\xcd\x00\x02", b"\x07")
        + message(b"\x01", b"\x00", b"\xd0\x02", b"\x07")
        + message(b"\x01", b"\x00", b"\xd3\x00\x00\x00\x00\x00\x00\x00\x02", b"\x07"),
        "array 16 message": b"\xdc\x00\x04\x01\x00\x00\xc2",
        "array 32 message": b"\xdd\x00\x00\x00\x04\x01\x00\x00\xc2",
    }
    packets.update(heads)
    typed = {
        "boolean": update(0, b"\xc2"), "float64": update(1, F64), "float64 from int": update(1, b"\xd1\x01\x00"),
        "float64 from float32": update(1, F32), "int": update(2, b"\xd3" + struct.pack(">q", -(2**62))),
        "float32": update(3, F32), "float32 from float64": update(3, F64),
        "str": update(4, fixstr(3)), "str 8": update(4, b"\xd9\x03abc"), "str 16": update(4, b"\xda\x00\x01z"),
        "str 32": update(4, b"\xdb\x00\x00\x00\x01z"),
        "raw bin 8": update(5, b"\xc4\x03\x92\x01\x02"), "raw bin 16": update(5, b"\xc5\x00\x02\xa1x"),
        "raw bin 32": update(5, b"\xc6\x00\x00\x00\x01\x07"), "raw str": update(5, b"\xa3abc"),
        "raw trailing": update(5, b"\xc4\x04\x01\x02\x03\x04") + update(0, b"\xc3"),
        "raw nested": update(5, b"\xc4" + bytes([len(NESTED)]) + NESTED),
        "raw nil key goes on": update(5, b"\xc4\x05\x82\xc0\x01\x02\x03") + update(0, b"\xc2"),
        "raw int key fails": update(5, b"\xc4\x03\x81\x01\x02") + update(0, b"\xc2"),
        "raw cut": update(5, b"\xc4\x02\x92\x01"),
        "raw empty": update(5, b"\xc4\x00"), "raw nil": update(5, b"\xc0"),
        "bool array": update(16, b"\x92\xc2\xc3"), "float64 array": update(17, b"\x91" + F64),
        "int array": update(18, b"\x92\x01\xd0\xff"), "float32 array": update(19, b"\x91" + F32),
        "str array": update(20, b"\x92\xa1a\xa1b"), "array code with a map": update(17, b"\x81\xa1k\x01"),
        "invalid 6": update(6, b"\xc3"), "invalid 15": update(15, b"\xc3"), "invalid 21": update(21, b"\xc3"),
        "invalid 255": update(255, b"\xc3"),
        "rtt request int": rtt(2, b"\xcf\x00\x06\x0a\x24\x18\x1e\x40\x00"),
        "rtt response float64": rtt(1, b"\xcb" + struct.pack(">d", 1.7e15), b"\x2a"),
        "rtt response float32": rtt(3, b"\xca" + struct.pack(">f", 1.7e15), b"\xcd\x01\x00"),
        "rtt raw": rtt(5, b"\xc4\x01\x07"), "rtt bool": rtt(0, b"\xc3"), "rtt str": rtt(4, b"\xa3abc"),
        "rtt str nil": rtt(4, b"\xc0"), "rtt too late": rtt(2, b"\xcf\x03\x84\x43\x4c\x51\x8a\xe0\x00"),
        "rtt nan": rtt(1, b"\xcb" + struct.pack(">d", float("nan"))),
    }
    for code in range(16, 21):
        typed[f"rtt array {code}"] = rtt(code, b"\x90")
    packets.update(typed)
    errors = {
        "not an array": b"\x01", "never used": b"\xc1", "a map": b"\x81\xa1k\x01",
        "count 3": b"\x93\x01\x02\x03", "count 5": b"\x95\x01\x00\x00\xc3\x00",
        "array 16 cut": b"\xdc\x00", "array 32 cut": b"\xdd\x00\x00\x00", "array 32 2^31": b"\xdd\x80\x00\x00\x00",
        "topic 2^63": message(b"\xcf\x80" + bytes(7), b"\x00", b"\x00", b"\xc3"),
        "topic a string": message(b"\xa1a", b"\x00", b"\x00", b"\xc3"),
        "timestamp negative": message(b"\x01", b"\xff", b"\x00", b"\xc3"),
        "code 256": message(b"\x01", b"\x00", b"\xcd\x01\x00", b"\xc3"),
        "code -1": message(b"\x01", b"\x00", b"\xff", b"\xc3"),
        "value missing": message(b"\x01", b"\x00", b"\x02", b""),
        "value of the wrong type": update(2, b"\xa1a") + update(0, b"\xc3"),
        "int 2^63": update(2, b"\xcf\x80" + bytes(7)),
        "str nil": update(4, b"\xc0"), "map nil key": update(17, b"\x82\xa1a\x01\xc0\x02") + update(0, b"\xc3"),
        "map int key": update(17, b"\x81\x01\x02"), "map 32 2^31": update(17, b"\xdf\x80\x00\x00\x00"),
        "array cut": update(17, b"\x93\x01"), "str 32 2^31": update(17, b"\xdb\x80\x00\x00\x00"),
        "str cut": update(17, b"\xd9\x05ab"), "map 16 cut": update(17, b"\xde\x00"),
        "stray byte": update(0, b"\xc3") + b"\x01",
    }
    packets.update(errors)
    rich = packets["every scalar and container"][:120] + packets["raw nested"] + packets["rtt response float64"]
    for k in range(1, len(rich)):
        packets[f"prefix {k}"] = rich[:k]
    return packets


# ---- the checks -----------------------------------------------------------

ARRAYS = {"fixarray", "array 16", "array 32"}
MAPS = {"fixmap", "map 16", "map 32"}


def float_bits(value, width):
    if isinstance(value, str):
        value = {"NaN": math.nan, "Infinity": math.inf, "-Infinity": -math.inf}[value]
    if math.isnan(value):
        return "nan"
    return struct.pack(">f" if width == 32 else ">d", value)


def same_value(python, ours, fmt):
    """Whether Python's value of a token is the one the dump shows."""
    if fmt in ("float 32", "float 64"):
        width = 32 if fmt == "float 32" else 64
        return isinstance(python, float) and float_bits(python, width) == float_bits(ours, width)
    if isinstance(python, bool) or python is None:
        return python is ours or python == ours
    if isinstance(python, int):
        return not isinstance(ours, bool) and python == ours
    if isinstance(python, str):
        raw = python.encode("utf-8", "surrogateescape")
        try:
            return raw.decode("utf-8") == ours
        except UnicodeDecodeError:
            return isinstance(ours, str)  # the dump's replacements are its own
    if isinstance(python, bytes):
        return isinstance(ours, dict) and base64.b64decode(ours["bin"]) == python
    return False


class Cursor:
    """An Unpacker over frame[start:end], with offsets in the frame."""

    def __init__(self, frame, start, end):
        self.unpacker = msgpack.Unpacker(raw=False, unicode_errors="surrogateescape")
        self.unpacker.feed(frame[start:end])
        self.start = start
        self.end = end

    def position(self):
        return self.start + self.unpacker.tell()


def check_unread(name, frame, token):
    """A token the walk meets but leaves: Python refuses (never used) and
    reads an extension with the length the dump shows."""
    unpacker = msgpack.Unpacker(raw=False)
    unpacker.feed(frame[token["offset"]:])
    try:
        value = unpacker.unpack()
    except (msgpack.FormatError, msgpack.OutOfData, ValueError):
        if token["format"] != "(never used)" and token["offset"] + token["length"] == len(frame):
            return  # an extension cut off by the end of the frame
        if token["format"] == "(never used)":
            return
        fail(name, f"Python cannot read the unread token at {token['offset']}")
        return
    if not isinstance(value, msgpack.ExtType) or unpacker.tell() != token["length"]:
        fail(name, f"unread token at {token['offset']}: Python reads {value!r} of {unpacker.tell()} bytes")


def check_packet(name, frame, objects, fq_jobs):
    main = Cursor(frame, 0, len(frame))
    payload = None
    # [offset, extent, clean, containers, tokens, payloads]: a payload is
    # (start, end, its tokens).
    messages = []
    for obj in objects:
        kind = obj["kind"]
        current = messages[-1] if messages else None
        if kind == "error":
            if current:
                current[2] = False
            continue
        if kind == "not read":
            if payload is None or obj["offset"] != payload.position() or obj["offset"] + obj["length"] != payload.end:
                fail(name, f"not read at {obj['offset']}: Python's payload cursor disagrees")
            payload = None
            continue
        inner = "payload_offset" in obj
        if not inner:
            payload = None
        if inner and payload is None:
            fail(name, f"token at {obj['offset']} inside no payload")
            return
        cursor = payload if inner else main
        if inner and obj["offset"] - obj["payload_offset"] != payload.start:
            fail(name, f"token at {obj['offset']}: payload offset {obj['payload_offset']} is not from the payload's start")
        if obj["offset"] != cursor.position():
            fail(name, f"token at {obj['offset']} where Python stands at {cursor.position()}")
            return
        fmt = obj["format"]
        if obj["role"].startswith("message "):
            messages.append([obj["offset"], obj.get("extent"), True, [], [], []])
            current = messages[-1]
        if current is not None and not inner:
            current[4].append(obj)
        if obj.get("read") is False:
            current[2] = False
            check_unread(name, frame, obj)
            continue
        try:
            if fmt in ARRAYS:
                value = cursor.unpacker.read_array_header()
            elif fmt in MAPS:
                value = cursor.unpacker.read_map_header()
            else:
                value = cursor.unpacker.unpack()
        except Exception as error:  # every refusal is a disagreement here
            fail(name, f"token at {obj['offset']} ({fmt}): Python refuses it: {error!r}")
            return
        if not same_value(value, obj["value"], fmt):
            fail(name, f"token at {obj['offset']} ({fmt}): Python reads {value!r}, the dump shows {obj['value']!r}")
        if cursor.position() != obj["offset"] + obj["length"]:
            fail(name, f"token at {obj['offset']} ({fmt}): Python's tell() is {cursor.position()}, "
                       f"the dump's end {obj['offset'] + obj['length']}")
        if "extent" in obj and obj["extent"] is not None and not obj["role"].startswith("message "):
            current[3].append(obj)
        if obj["role"] == "raw payload":
            data = value.encode("utf-8", "surrogateescape") if isinstance(value, str) else value
            end = obj["offset"] + obj["length"]
            payload = Cursor(frame, end - len(data), end)
            current[5].append((end - len(data), end, []))
        elif inner:
            current[5][-1][2].append(obj)
    for offset, extent, clean, containers, tokens, payloads in messages:
        if not clean or extent is None:
            continue
        for obj in [{"offset": offset, "extent": extent}] + containers:
            whole = msgpack.Unpacker(raw=False)
            whole.feed(frame[obj["offset"]:])
            whole.skip()
            if whole.tell() != obj["extent"]:
                fail(name, f"value at {obj['offset']}: Python skips {whole.tell()} bytes, the dump's extent is {obj['extent']}")
        fq_jobs.append((name, frame[offset:offset + extent], ("message", offset, tokens)))
        for start, end, inner_tokens in payloads:
            if inner_tokens:
                # Only the first value: fq counts the bytes after it in the value.
                first = inner_tokens[0]
                stop = first["offset"] + (first.get("extent") or first["length"])
                fq_jobs.append((name, frame[start:stop], ("payload", start, inner_tokens)))


def fq_type(format_name):
    return re.sub(r" (?=\d)", "", format_name).replace(" ", "_")


def fq_misreads(obj):
    """fq 0.3.0 takes a fixstr of 16 bytes or more for a shorter one, and
    misreads the lengths of ext 16 and ext 32."""
    fmt = obj["format"]
    return (fmt == "fixstr" and obj["length"] > 16) or fmt in ("ext 16", "ext 32")


def check_with_fq(jobs):
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        files = []
        for k, (name, data, _) in enumerate(jobs):
            path = os.path.join(work, str(k))
            with open(path, "wb") as f:
                f.write(data)
            files.append(path)
        if not files:
            return 0
        query = '{f: input_filename, t: [.. | objects | select(has("type")) | {type, s: (._start / 8), l: (._len / 8)}]}'
        run = subprocess.run(["fq", "-d", "msgpack", "-c", query] + files, capture_output=True, text=True)
        decoded = {}
        for line in run.stdout.splitlines():
            entry = json.loads(line)
            decoded[os.path.basename(entry["f"])] = entry["t"]
    for k, (name, data, (what, base, tokens)) in enumerate(jobs):
        nodes = decoded.get(str(k))
        if nodes is None:
            fail(name, f"fq decodes nothing of the {what} at {base}")
            continue
        by_start = {node["s"]: node for node in nodes}
        misread = [obj["offset"] for obj in tokens if fq_misreads(obj)]
        for obj in tokens:
            node = by_start.get(obj["offset"] - base)
            length = obj.get("extent", obj["length"]) or obj["length"]
            # fq's extent of a container around a token it misreads is wrong too.
            if node and (fq_misreads(obj) or any(obj["offset"] < at < obj["offset"] + length for at in misread)):
                length = node["l"]
            if node is None or node["type"] != fq_type(obj["format"]) or node["l"] != length:
                fail(name, f"{what} at {base}: fq reads {node} at {obj['offset']}, the dump a {obj['format']} of {length}")
                break
            checked += 1
            if fq_misreads(obj):
                break
    return checked


def main():
    binary, seeds = sys.argv[1], sys.argv[2]
    packets = {}
    for entry in sorted(os.listdir(seeds)):
        with open(os.path.join(seeds, entry), "rb") as f:
            packets[f"seed {entry}"] = f.read()
    packets.update(generated())
    names = [name for name, frame in packets.items() if frame]
    text = "".join(packets[name].hex() + "\n" for name in names)
    run = subprocess.run([binary, "--explain", "--json", "-l", "-x"], input=text.encode(), capture_output=True)
    if run.returncode != 0:
        print(f"wirepeek ended with {run.returncode}: {run.stderr.decode()}")
        return 1
    by_line = {}
    for line in run.stdout.decode().splitlines():
        obj = json.loads(line)
        by_line.setdefault(obj["line"], []).append(obj)
    fq_jobs = []
    tokens = 0
    for number, name in enumerate(names, start=1):
        objects = by_line.get(number, [])
        tokens += sum(obj["kind"] == "token" for obj in objects)
        check_packet(name, packets[name], objects, fq_jobs)
    fq_checked = check_with_fq(fq_jobs)
    for failure in failures:
        print(failure)
    print(f"{len(names)} packets, {tokens} tokens against Python's msgpack, {fq_checked} against fq")
    # A run that compared nothing would pass whatever the dump printed.
    return 1 if failures or tokens == 0 or fq_checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
