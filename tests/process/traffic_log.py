"""Generated logs of traffic for the tests that compare wirepeek with peers
(jq, Python's statistics and csv modules): one Base64 packet a line, over
several topics and every data type, with gaps, timestamps that go
backwards, blank lines, lines that are not packets, and errors of every
road: inside a value (the run goes on), fatal inside a message, and before
a message's head could be read."""

import base64
import os
import random
import struct
import subprocess
import sys
import tempfile


def uint(value):
    if value < 0x80:
        return bytes([value])
    if value <= 0xFF:
        return b"\xcc" + bytes([value])
    if value <= 0xFFFF:
        return b"\xcd" + struct.pack(">H", value)
    if value <= 0xFFFFFFFF:
        return b"\xce" + struct.pack(">I", value)
    return b"\xcf" + struct.pack(">Q", value)


def sint(value):
    if value >= 0:
        return uint(value)
    if value >= -32:
        return struct.pack(">b", value)
    return b"\xd3" + struct.pack(">q", value)


def text(data):
    if len(data) < 32:
        return bytes([0xA0 | len(data)]) + data
    return b"\xd9" + bytes([len(data)]) + data


def array(items):
    return bytes([0x90 | len(items)]) + b"".join(items)


def fmap(entries):
    return bytes([0x80 | len(entries)]) + b"".join(k + v for k, v in entries)


def binary(data):
    return b"\xc4" + bytes([len(data)]) + data


STRINGS = [b"", b"plain", b"a,b", b'say "hi"', b"two\nlines", b"caf\xc3\xa9", b"bad \xff byte", b"\r\n"]


def scalar(rng):
    kind = rng.randrange(7)
    if kind == 0:
        return sint(rng.randrange(-70000, 70000))
    if kind == 1:
        return b"\xc3" if rng.random() < 0.5 else b"\xc2"
    if kind == 2:
        return b"\xca" + struct.pack(">f", rng.uniform(-1e6, 1e6))
    if kind == 3:
        return text(rng.choice(STRINGS))
    if kind == 4:
        return b"\xc0"
    if kind == 5:
        return binary(bytes(rng.randrange(256) for _ in range(rng.randrange(4))))
    return b"\xcb" + struct.pack(">d", rng.choice([0.5, -0.0, 1.7e15, float("nan"), float("inf")]))


def nested(rng, depth=0):
    roll = rng.random()
    if depth > 2 or roll < 0.5:
        return scalar(rng)
    if roll < 0.75:
        return array([nested(rng, depth + 1) for _ in range(rng.randrange(4))])
    entries = [(text(rng.choice([b"k", b"speed", b"x,y"])), nested(rng, depth + 1)) for _ in range(rng.randrange(3))]
    if rng.random() < 0.1:
        entries.append((b"\xc0", b"\x01"))  # a nil key: an error, and the run goes on
    return fmap(entries)


def value_of(rng, code):
    if code == 0:
        return b"\xc3" if rng.random() < 0.5 else b"\xc2"
    if code == 1:
        return b"\xcb" + struct.pack(">d", rng.choice([0.1, -2.5, 1e300, float("nan"), 12345.678]))
    if code == 2:
        if rng.random() < 0.03:
            return b"\xcf" + struct.pack(">Q", 1 << 63)  # does not fit: fatal
        return sint(rng.randrange(-(1 << 40), 1 << 40))
    if code == 3:
        return b"\xca" + struct.pack(">f", rng.uniform(-100, 100))
    if code == 4:
        if rng.random() < 0.03:
            return b"\xc0"  # a nil string: fatal
        return text(rng.choice(STRINGS))
    if code == 5:
        return binary(nested(rng))
    if code in (16, 17, 18, 19, 20):
        if rng.random() < 0.1:
            return scalar(rng)  # nothing checks that an array type holds an array
        items = []
        for _ in range(rng.randrange(5)):
            if code == 16:
                items.append(b"\xc3")
            elif code == 17:
                items.append(b"\xcb" + struct.pack(">d", rng.uniform(-5, 5)))
            elif code == 18:
                items.append(sint(rng.randrange(-1000, 1000)))
            elif code == 19:
                items.append(b"\xca" + struct.pack(">f", rng.uniform(-5, 5)))
            else:
                items.append(text(rng.choice(STRINGS)))
        if rng.random() < 0.15:
            items.append(nested(rng, 1))
        return array(items)
    return b"\xc3"


CODES = [0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20]
TOPICS = [0, 1, 2, 3, 5, 7, 8, 9, 12, 100, -5, -1]


def message(rng, clocks):
    topic = rng.choice(TOPICS)
    if topic == -1:
        # RTT: requests at timestamp 0, responses with a delay; a date value.
        ticks = 0 if rng.random() < 0.3 else rng.randrange(1, 200000)
        code = rng.choice([2, 2, 1, 3, 0, 5, 16])
        value = sint(rng.randrange(0, 1 << 52)) if code == 2 else value_of(rng, code)
        return array([sint(-1), uint(ticks), uint(code), value])
    step = rng.choice([10000, 10000, 10000, 20000, 5000000, -30000, 0])
    clocks[topic] = clocks.get(topic, rng.randrange(0, 1 << 30)) + step
    ticks = clocks[topic] & 0xFFFFFFFFFFFFFFFF
    code = rng.choice(CODES + [6] if rng.random() < 0.02 else CODES)
    return array([sint(topic), uint(ticks), uint(code), value_of(rng, code)])


def packet(rng, clocks):
    frame = b"".join(message(rng, clocks) for _ in range(rng.randrange(1, 5)))
    roll = rng.random()
    if roll < 0.08:
        frame = frame[: rng.randrange(1, len(frame))]  # cut short anywhere
    elif roll < 0.10:
        frame += b"\x93\x01\x02\x03"  # a message of three elements
    elif roll < 0.11:
        frame += b"\x01"  # a stray byte
    return base64.b64encode(frame).decode()


def generate(seed, count):
    """`count` lines of log, from a fixed seed."""
    rng = random.Random(seed)
    clocks = {}
    lines = []
    for _ in range(count):
        roll = rng.random()
        if roll < 0.02:
            lines.append("")
        elif roll < 0.04:
            lines.append("not a packet")
        else:
            lines.append(packet(rng, clocks))
    return "\n".join(lines) + "\n"


class Work:
    """A temporary directory, removed with its files."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="wirepeek-test-")
        return self

    def __exit__(self, *exc):
        subprocess.run(["rm", "-rf", self.path], check=True)

    def write(self, name, contents):
        path = os.path.join(self.path, name)
        with open(path, "w", newline="") as out:
            out.write(contents)
        return path


def run(args, stdin=None):
    """Runs a command and returns its standard output as bytes."""
    done = subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    # Hints (a line that may be URL-safe Base64) are no failure.
    errors = [line for line in done.stderr.splitlines() if not line.startswith(b"wirepeek: hint: ")]
    if done.returncode not in (0, 3) or errors:
        sys.exit(f"{args} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def finish():
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("ok")
