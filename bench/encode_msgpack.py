"""The encoder's benchmark peer: JSON Lines of --json -l in, one Base64
packet per "line" group out, each message packed by Python's msgpack by its
data type code (float32 codes with use_single_float, a raw payload as bin
around the packed value). Reads standard input, writes standard output."""
import base64
import json
import sys

import msgpack

SINGLE = msgpack.Packer(use_single_float=True)
DOUBLE = msgpack.Packer()
SPECIAL = {"NaN": float("nan"), "Infinity": float("inf"), "-Infinity": float("-inf")}


def value_of(code, value):
    if code in (1, 3) and isinstance(value, str):
        return SPECIAL[value]
    if code == 5:
        return DOUBLE.pack(value)
    return value


def main():
    out = sys.stdout
    group, frame = None, []
    for line in sys.stdin:
        message = json.loads(line)
        if message["line"] != group:
            if frame:
                out.write(base64.b64encode(b"".join(frame)).decode() + "\n")
            group, frame = message["line"], []
        if message["kind"] == "error":
            continue
        code = message["code"]
        packer = SINGLE if code in (3, 19) else DOUBLE
        ticks = message["ticks"] % 2**64
        frame.append(packer.pack([message["topic"], ticks, code, value_of(code, message["value"])]))
    if frame:
        out.write(base64.b64encode(b"".join(frame)).decode() + "\n")


main()
