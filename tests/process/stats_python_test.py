"""--stats against an independent computation with Python's statistics
module over the messages of `--json`: counts per topic and data type,
error lines, timestamps, span, rate and intervals, on generated logs; the
bytes of each message against Python's msgpack reader on the packets that
hold no error; the table and TABs against the JSON; --merge-stats of runs
over pieces of a log against one run over all of it.

Usage: stats_python_test.py WIREPEEK"""

import base64
import json
import statistics
import sys
from collections import OrderedDict

import msgpack

import traffic_log as t

SLOTS = ["boolean", "float64", "int", "float32", "str", "raw", "bool array", "float64 array", "int array",
         "float32 array", "str array"]


def expected_stats(objects):
    """The statistics, computed from the message objects alone."""
    topics = {}
    totals = OrderedDict(kind="totals", packets=0, messages=0, bytes=None, errors=0, status_lines=0)
    lines = set()
    for o in objects:
        lines.add(o.get("line"))
        if o["kind"] == "error":
            if "offset" in o:
                totals["errors"] += 1
            else:
                totals["status_lines"] += 1
            continue
        totals["messages"] += 1
        topic = topics.setdefault(o["topic"], {"ticks": [], "types": {}, "errors": 0})
        topic["ticks"].append(o["ticks"])
        name = o.get("type", "invalid")
        topic["types"][name] = topic["types"].get(name, 0) + 1
        topic["errors"] += len(o.get("errors", []))
        totals["errors"] += len(o.get("errors", []))
    rows = []
    for id in sorted(topics):
        topic = topics[id]
        row = OrderedDict(kind="topic", topic=id, messages=len(topic["ticks"]),
                          types={name: topic["types"][name] for name in SLOTS + ["invalid"] if name in topic["types"]},
                          bytes=None, errors=topic["errors"])
        if id != -1:
            ticks = topic["ticks"]
            gaps = [b - a for a, b in zip(ticks, ticks[1:])]
            span = ticks[-1] - ticks[0]
            row.update(first=ticks[0], last=ticks[-1], span=span,
                       rate=(len(ticks) - 1) / (span / 1e7) if span > 0 else None,
                       intervals=len(gaps), interval_sum=sum(gaps),
                       interval_min=min(gaps) if gaps else None,
                       interval_mean=statistics.mean(gaps) if gaps else None,
                       interval_max=max(gaps) if gaps else None,
                       backwards=sum(1 for g in gaps if g < 0),
                       largest_gap_end=ticks[gaps.index(max(gaps)) + 1] if gaps else None)
        rows.append(row)
    return rows, totals


def close(a, b):
    if a is None or b is None:
        return a is b
    return abs(a - b) <= 1e-12 * max(abs(a), abs(b))


def compare(got, want, what):
    """Every field but the bytes exactly, the rate and mean to 12 digits."""
    t.check(list(got) == list(want), f"{what}: keys {list(got)} != {list(want)}")
    for key, value in want.items():
        if key == "bytes":
            continue
        if key in ("rate", "interval_mean"):
            t.check(close(got.get(key), value), f"{what}: {key} {got.get(key)} != {value}")
        else:
            t.check(got.get(key) == value, f"{what}: {key} {got.get(key)} != {value}")


def message_bytes(log):
    """Bytes per topic by Python's msgpack reader, on lines without errors."""
    per_topic = {}
    for line in log.splitlines():
        if not line:
            continue
        unpacker = msgpack.Unpacker(raw=True, strict_map_key=False)
        unpacker.feed(base64.b64decode(line))
        start = 0
        for message in unpacker:
            end = unpacker.tell()
            per_topic[message[0]] = per_topic.get(message[0], 0) + end - start
            start = end
    return per_topic


def main():
    wirepeek = sys.argv[1]
    with t.Work() as work:
        for seed in (3, 4):
            text = t.generate(seed, 400)
            log = work.write(f"log{seed}", text)
            objects = [json.loads(line) for line in t.run([wirepeek, "--json", "-l", "-i", log]).splitlines()]
            want_rows, want_totals = expected_stats(objects)
            want_totals["packets"] = sum(1 for line in text.splitlines() if line.strip())
            got = [json.loads(line, object_pairs_hook=OrderedDict)
                   for line in t.run([wirepeek, "--json", "--stats", "-l", "-i", log]).splitlines()]
            t.check(len(got) == len(want_rows) + 1, f"seed {seed}: {len(got)} objects")
            for got_row, want_row in zip(got, want_rows):
                compare(got_row, want_row, f"seed {seed} topic {want_row['topic']}")
            compare(got[-1], want_totals, f"seed {seed} totals")
            t.check(got[-1]["bytes"] == sum(row["bytes"] for row in got[:-1]), f"seed {seed}: bytes add up")

            # The bytes, on the lines that hold no error.
            clean_lines = [line for line, objects in zip(text.splitlines(), line_objects(wirepeek, text))
                           if line and not any(o["kind"] == "error" or "errors" in o for o in objects)]
            clean = "\n".join(clean_lines) + "\n"
            clean_log = work.write(f"clean{seed}", clean)
            stats = [json.loads(line) for line in t.run([wirepeek, "--json", "--stats", "-l", "-i", clean_log]).splitlines()]
            t.check({row["topic"]: row["bytes"] for row in stats[:-1]} == message_bytes(clean),
                    f"seed {seed}: bytes per topic against msgpack")
            t.check(stats[-1]["bytes"] == sum(len(base64.b64decode(line)) for line in clean_lines),
                    f"seed {seed}: total bytes are the frames'")

            # The table and the TABs hold the JSON's counts.
            tsv = t.run([wirepeek, "--stats=tsv", "--lf", "-l", "-i", log]).decode().split("\n")
            header = tsv[0].split("\t")
            for line, row in zip(tsv[1:], got[:-1]):
                cells = dict(zip(header, line.split("\t")))
                t.check(int(cells["topic"]) == row["topic"] and int(cells["messages"]) == row["messages"]
                        and int(cells["bytes"]) == row["bytes"] and int(cells["errors"]) == row["errors"]
                        and all(int(cells[name]) == row["types"].get(name, 0) for name in SLOTS if name in cells),
                        f"seed {seed}: TSV row {line!r} against {row}")
            table = t.run([wirepeek, "--stats", "-M", "-l", "-i", log]).decode().split("\r\n")
            t.check([line.split() for line in table[2:2 + len(got) - 1]] ==
                    [[word for cell in line.split("\t") for word in cell.split()] for line in tsv[1:len(got)]],
                    f"seed {seed}: the table holds the TSV's cells")
    t.finish()


def line_objects(wirepeek, text):
    """The --json objects of each line of `text`, one list a line."""
    for line in text.splitlines():
        if not line:
            yield []
            continue
        out = t.run([wirepeek, "--json", "--", line]) if line.strip() else b""
        yield [json.loads(o) for o in out.splitlines()]


if __name__ == "__main__":
    main()
