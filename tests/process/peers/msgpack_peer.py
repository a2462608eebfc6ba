"""Python's msgpack as an independent peer of the encoder.

  msgpack_peer.py make
      prints a log of packets, one Base64 line each, packed by msgpack.packb
      in its shortest forms: floats at the width their data type code names
      (use_single_float for float32 codes), float64 inside raw payloads.
  msgpack_peer.py check JSON PACKETS
      decodes each packet of PACKETS (one Base64 line per "line" group of
      the JSON Lines in JSON) with msgpack and checks every message against
      the values the JSON gives; prints the same expectations as JSON for
      the npm peer.
"""
import base64
import binascii
import json
import math
import struct
import sys

import msgpack

FLOAT32_CODES = (3, 19)


def f32(value):
    """The float32 nearest to a float64; the float64 itself beyond the float32 range."""
    try:
        return struct.unpack(">f", struct.pack(">f", value))[0]
    except OverflowError:
        return value


def packet(messages):
    frame = b""
    for topic, ticks, code, value in messages:
        if code == 5:
            value = msgpack.Packer(unicode_errors="surrogateescape").pack(value)
        packer = msgpack.Packer(use_single_float=code in FLOAT32_CODES, unicode_errors="surrogateescape")
        frame += packer.pack([topic, ticks, code, value])
    return base64.b64encode(frame).decode()


def bad(text):
    """A str of bytes that are not UTF-8."""
    return text.encode().decode("utf-8", "surrogateescape") if isinstance(text, str) else text.decode("utf-8", "surrogateescape")


def make():
    nan, inf = float("nan"), float("inf")
    packets = [
        [(5, 0, 0, True), (5, 1, 0, False)],
        [(6, 10000000, 1, 1.5), (6, 2, 1, -0.0), (6, 3, 1, nan), (6, 4, 1, -inf), (6, 5, 1, 1e308), (6, 6, 1, 5e-324)],
        [(7, 0, 2, -(2**63)), (7, 0, 2, 2**63 - 1), (7, 0, 2, 0), (7, 0, 2, -33), (7, 0, 2, 2**53 + 1)],
        [(8, 2**64 - 1, 3, 0.1), (8, 2**63, 3, -0.0), (8, 1, 3, inf), (8, 1, 3, 16777217.0), (8, 1, 3, 3.4028234663852886e38)],
        [(9, 0, 4, ""), (9, 0, 4, "héllo"), (9, 0, 4, bad(b"a\xff\xc3")), (9, 0, 4, "x" * 300), (9, 0, 4, "\x00\x1b\u2028")],
        [(10, 0, 5, {"speed": 1.5, "tags": ["a", "b"], "ok": None, "n": -129, "big": 2**63 - 1})],
        [(10, 0, 5, [b"\x00\x01", b"", {"bin": 1}, [[[[]]]], {}, 1e-50, 0.123456789012, 1.0, 2**53 + 1])],
        [(10, 0, 5, {bad(b"k\x80"): [bad(b"\xed\xa0\x80"), "ok"], "": 7})],
        [(11, 0, 16, [True, False]), (11, 0, 17, [0.1, 1e308, -0.0, nan, 2.0]), (11, 0, 18, [0, -1, 127, 128, 2**63 - 1, -(2**63)])],
        [(11, 0, 19, [0.1, 1.0, -inf, 1e-45, 16777216.0]), (11, 0, 20, ["", "NaN", bad(b"\xc3")])],
        [(11, 0, 17, 7), (11, 0, 20, {"a": [1]})],
        [(-1, 0, 2, 1700000000123456), (-1, 42, 1, 1.7e15), (-1, 42, 3, 1.7e15), (-1, 1, 5, 7), (-1, 2**64 - 1, 2, -1000001)],
        [(2**40, 5, 2, 1), (-5, 5, 2, 1), (-(2**63), 5, 2, 1), (300, 70000, 2, 1)],
        [(12, 0, 5, list(range(20))), (12, 0, 5, {str(i): i for i in range(17)}), (12, 0, 5, "y" * 70000)],
    ]
    for messages in packets:
        print(packet(messages))


class FloatText(str):
    """A JSON float token, kept as its text."""


def shown(raw):
    return raw.decode("utf-8", "replace")


class Expect:
    """What one message's value must decode to, by the rules of the encoder."""

    def __init__(self, replaced):
        self.replaced = [base64.b64decode(entry, validate=True) for entry in replaced]
        self.next = 0

    def string(self, text):
        if "\ufffd" in text and self.next < len(self.replaced) and shown(self.replaced[self.next]) == text:
            self.next += 1
            return ["str", self.replaced[self.next - 1].hex()]
        return ["str", text.encode().hex()]

    @staticmethod
    def floats(value, widths):
        if math.isnan(value):
            return ["float", ["nan"]]
        return ["float", sorted({struct.pack(">d", width(value)).hex() for width in widths})]

    def special(self, text):
        return {"NaN": float("nan"), "Infinity": float("inf"), "-Infinity": float("-inf")}.get(text)

    def typed(self, code, value):
        if code == 0:
            assert isinstance(value, bool), value
            return ["bool", value]
        if code in (1, 3):
            number = self.special(value) if isinstance(value, str) and not isinstance(value, FloatText) else float(value)
            return self.floats(number, [f32 if code == 3 else float])
        if code == 2:
            return ["int", str(value)]
        if code == 4:
            return self.string(value)
        if code == 5:
            return ["raw", self.generic(value, True)]
        return self.generic(value, code != 20)

    def generic(self, value, float_strings):
        if value is None:
            return ["nil"]
        if isinstance(value, bool):
            return ["bool", value]
        if isinstance(value, FloatText):
            return self.floats(float(value), [float, f32])
        if isinstance(value, int):
            return ["int", str(value)]
        if isinstance(value, str):
            if float_strings and self.special(value) is not None:
                return self.floats(self.special(value), [float, f32])
            return self.string(value)
        if isinstance(value, list):
            return ["array", [self.generic(element, float_strings) for element in value]]
        pairs = value[1]
        if len(pairs) == 1 and pairs[0][0] == "bin" and isinstance(pairs[0][1], str):
            try:
                return ["bin", base64.b64decode(pairs[0][1], validate=True).hex()]
            except binascii.Error:
                pass
        return ["map", [[self.string(key), self.generic(item, float_strings)] for key, item in pairs]]


def actual(value):
    """A value as msgpack decoded it, in the form of the expectations."""
    if value is None:
        return ["nil"]
    if isinstance(value, bool):
        return ["bool", value]
    if isinstance(value, int):
        return ["int", str(value)]
    if isinstance(value, float):
        return ["float", "nan" if math.isnan(value) else struct.pack(">d", value).hex()]
    if isinstance(value, str):
        return ["str", value.encode("utf-8", "surrogateescape").hex()]
    if isinstance(value, bytes):
        return ["bin", value.hex()]
    if isinstance(value, list):
        return ["array", [actual(element) for element in value]]
    return ["map", [[actual(key), actual(item)] for key, item in value[1]]]


def matches(expected, got):
    if expected[0] == "raw":
        return got[0] == "bin" and matches(expected[1], actual(unpack_one(bytes.fromhex(got[1]))))
    if expected[0] != got[0]:
        return False
    if expected[0] == "float":
        return got[1] in expected[1]
    if expected[0] in ("array", "map"):
        flat = lambda tree: [pair for pair in tree] if expected[0] == "array" else [part for pair in tree for part in pair]
        left, right = flat(expected[1]), flat(got[1])
        return len(left) == len(right) and all(matches(e, g) for e, g in zip(left, right))
    return expected[1:] == got[1:]


def unpacker():
    return msgpack.Unpacker(raw=False, unicode_errors="surrogateescape", strict_map_key=False,
                            object_pairs_hook=lambda pairs: ("map", pairs), max_buffer_size=2**31 - 1)


def unpack_one(data):
    reader = unpacker()
    reader.feed(data)
    return next(reader)


def check(json_path, packets_path):
    groups = []
    with open(json_path, encoding="utf-8") as lines:
        for text in lines:
            obj = dict(json.loads(text, parse_float=FloatText, object_pairs_hook=lambda pairs: ("obj", pairs))[1])
            if not groups or groups[-1][0] != obj["line"]:
                groups.append((obj["line"], []))
            if obj["kind"] == "error":
                continue
            expect = Expect(obj.get("invalid_utf8", []))
            value = expect.typed(obj["code"], obj["value"])
            groups[-1][1].append([str(obj["topic"]), str(obj["ticks"] % 2**64), obj["code"], value])
    groups = [messages for _, messages in groups if messages]
    with open(packets_path, encoding="ascii") as lines:
        packets = [base64.b64decode(line.strip(), validate=True) for line in lines]
    assert len(packets) == len(groups), (len(packets), len(groups))
    count = 0
    for frame, messages in zip(packets, groups):
        reader = unpacker()
        reader.feed(frame)
        decoded = list(reader)
        assert len(decoded) == len(messages), (decoded, messages)
        for got, (topic, ticks, code, value) in zip(decoded, messages):
            assert [str(got[0]), str(got[1]), got[2]] == [topic, ticks, code], (got, topic, ticks, code)
            assert matches(value, actual(got[3])), (value, actual(got[3]))
            count += 1
    json.dump({"packets": groups}, sys.stdout)
    print(f"msgpack_peer.py: {count} messages as given", file=sys.stderr)


if __name__ == "__main__":
    if sys.argv[1:] == ["make"]:
        make()
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
