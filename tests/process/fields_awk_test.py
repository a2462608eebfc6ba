"""--field=N against awk: on lines of words and packets separated by runs
of spaces and TABs (leading, trailing, CR LF line ends), the fields that
name each packet in --json are those awk splits off, without field N, and
a line of fewer than N fields is one error object.

Usage: fields_awk_test.py WIREPEEK"""

import json
import random
import subprocess
import sys

import traffic_log as t

AWK = r"""{
  sub(/\r$/, "")
  out = ""
  if (NF < n) { for (i = 1; i <= NF; i++) out = out "\037" $i; print "missing" out; next }
  for (i = 1; i <= NF; i++) if (i != n) out = out "\037" $i
  print "fields" out
}"""


def main():
    wirepeek = sys.argv[1]
    rng = random.Random(9)
    words = ["lAUAAMM=", "kwECAw==", "host7", "2024-05-01T10:00:00", "x", "caf\u00e9", "a=b"]
    lines = []
    for _ in range(300):
        blanks = lambda: "".join(rng.choice(" \t") for _ in range(rng.randrange(1, 4)))
        line = "".join(blanks() + rng.choice(words) for _ in range(rng.randrange(1, 5)))
        line = (line if rng.random() < 0.5 else line.lstrip()) + (blanks() if rng.random() < 0.3 else "")
        lines.append(line + ("\r" if rng.random() < 0.2 else ""))
    text = "\n".join(lines) + "\n"
    with t.Work() as work:
        log = work.write("log", text)
        # The line number as field 1 tells the lines apart in the output.
        numbered = work.write("numbered", "".join(f"{i + 1} {line}\n" for i, line in enumerate(lines)))
        for n in (1, 2, 3):
            awk = subprocess.run(["awk", "-v", f"n={n}", AWK, log], stdout=subprocess.PIPE, check=True)
            want = [line.split("\x1f") for line in awk.stdout.decode().splitlines()]
            first = {}
            for line in t.run([wirepeek, f"--field={n + 1}", "--json", "-i", numbered]).decode().splitlines():
                o = json.loads(line)
                first.setdefault(int(o["fields"][0]), o)
            t.check(len(first) == len(want), f"n={n}: {len(first)} lines, not {len(want)}")
            for number, (kind, *fields) in enumerate(want, 1):
                o = first.get(number, {"fields": [None]})
                t.check(o["fields"][1:] == fields, f"n={n} line {number}: {o} against awk's {fields}")
                missing = o.get("message") == f"Line has no field {n + 1}"
                t.check(missing == (kind == "missing"), f"n={n} line {number}: {o}, awk says {kind}")
    t.finish()


if __name__ == "__main__":
    main()
