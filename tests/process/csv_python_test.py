"""--csv read back with Python's csv module equals --json: one record per
scalar value (an element of an array type's array, or a whole value), the
same text in every column, and the errors as records of their own, on
generated logs and on a single packet.

Usage: csv_python_test.py WIREPEEK"""

import csv
import io
import json
import sys

import traffic_log as t

HEADER = ["line", "topic", "ticks", "timestamp", "type", "index", "value"]
# Floats that JSON writes as strings, and CSV as that JSON text.
SPECIALS = ("NaN", "Infinity", "-Infinity")


class Object(tuple):
    """A JSON object as its pairs, in order, duplicates kept."""


def pairs(text):
    return json.loads(text, object_pairs_hook=Object)


def same_value(cell, value):
    if isinstance(value, str):
        return cell == value or (value in SPECIALS and cell == json.dumps(value))
    return pairs(cell) == value


def expected_records(lines):
    """Value records and error records, each in order, from --json."""
    values, errors = [], []
    for line in lines:
        o = pairs(line)
        o = dict(o)
        number = str(o.get("line", ""))
        if o["kind"] == "error":
            errors.append([number, "", "", "", "error", "", o["message"]])
            continue
        head = [number, str(o["topic"]), str(o["ticks"]), o["timestamp"]]
        if "value" in o:
            value = o["value"]
            if 16 <= o["code"] <= 20 and isinstance(value, list):
                if not value:
                    values.append(head + [o["type"], "", "[]"])
                for index, element in enumerate(value):
                    values.append(head + [o["type"], str(index), element])
            else:
                values.append(head + [o["type"], "", value])
        for error in o.get("errors", []):
            errors.append(head + ["error", "", dict(error)["message"]])
    return values, errors


def compare(csv_bytes, json_bytes, what):
    records = list(csv.reader(io.StringIO(csv_bytes.decode("utf-8"), newline="")))
    # Written again by Python, with CR LF and quotes only where needed, the
    # records are the same bytes.
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n").writerows(records)
    t.check(again.getvalue().encode("utf-8") == csv_bytes, f"{what}: RFC 4180 bytes")
    t.check(records[0] == HEADER, f"{what}: header {records[0]}")
    got_values = [r for r in records[1:] if r[4] != "error"]
    got_errors = [r for r in records[1:] if r[4] == "error"]
    want_values, want_errors = expected_records(json_bytes.decode("utf-8").splitlines())
    t.check(got_errors == want_errors, f"{what}: error records")
    t.check(len(got_values) == len(want_values), f"{what}: {len(got_values)} value records, not {len(want_values)}")
    for got, want in zip(got_values, want_values):
        if got[:6] != want[:6] or not same_value(got[6], want[6]):
            t.check(False, f"{what}: record {got} against {want}")
            break


def main():
    wirepeek = sys.argv[1]
    with t.Work() as work:
        for seed in (5, 6):
            log = work.write(f"log{seed}", t.generate(seed, 300))
            compare(t.run([wirepeek, "--csv", "-l", "-i", log]), t.run([wirepeek, "--json", "-l", "-i", log]),
                    f"seed {seed}")
            selected = ["--topic=1-5", "--type=raw,float64 array,str"]
            compare(t.run([wirepeek, "--csv", "-l", *selected, "-i", log]),
                    t.run([wirepeek, "--json", "-l", *selected, "-i", log]), f"seed {seed} selected")
        packet = "lAfOATEtAAXEGoOlc3BlZWTKP8AAAKR0YWdzkqFhoWKib2vA"
        compare(t.run([wirepeek, "--csv", packet]), t.run([wirepeek, "--json", packet]), "one packet")
    t.finish()


if __name__ == "__main__":
    main()
