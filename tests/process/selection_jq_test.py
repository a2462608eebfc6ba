"""Selection against jq: `wirepeek --json -l OPTIONS` prints exactly the
lines of `wirepeek --json -l` that jq selects with the same condition, and
every error object outside a message. jq names the lines it selects, so the
comparison is byte for byte.

Usage: selection_jq_test.py WIREPEEK"""

import os
import sys

import traffic_log as t

CASES = [
    (["--topic=7"], ".topic == 7"),
    (["--topic=5,7-9,-1"], ".topic == 5 or (.topic >= 7 and .topic <= 9) or .topic == -1"),
    (["--topic=-5--1"], ".topic >= -5 and .topic <= -1"),
    (["--topic=99,100,-9223372036854775808-0"], ".topic == 100 or .topic <= 0"),
    (["--kind=update"], '.kind == "update"'),
    (["--kind=rtt"], '.kind | startswith("rtt")'),
    (["--kind=rtt,update"], "true"),
    (["--type=int"], '.type == "int"'),
    (["--type=str array,raw,boolean"], '.type == "str array" or .type == "raw" or .type == "boolean"'),
    (["--type=0,4,19"], '.code == 0 or .code == 4 or .code == 19'),
    (["--errors"], 'has("errors")'),
    (["--errors", "--kind=update", "--type=raw,bool array"], 'has("errors") and .kind == "update" and (.code == 5 or .code == 16)'),
    (["--topic=1-9", "--type=float32,int array"], ".topic >= 1 and .topic <= 9 and (.code == 3 or .code == 18)"),
    (["--kind=rtt", "--type=2"], '(.kind | startswith("rtt")) and .code == 2'),
    (["--topic=12", "--errors"], '.topic == 12 and has("errors")'),
]


def main():
    wirepeek = sys.argv[1]
    with t.Work() as work:
        for seed in (1, 2):
            log = work.write(f"log{seed}", t.generate(seed, 400))
            everything = t.run([wirepeek, "--json", "-l", "-i", log]).split(b"\n")
            for options, condition in CASES:
                selected = t.run([wirepeek, "--json", "-l", *options, "-i", log])
                numbers = t.run(
                    ["jq", f'select(.kind == "error" or ({condition})) | input_line_number'],
                    stdin=b"\n".join(everything),
                )
                expected = b"".join(everything[int(n) - 1] + b"\n" for n in numbers.split())
                t.check(selected == expected, f"seed {seed}: {options} against jq {condition!r}")
                t.check(len(expected) > 0, f"seed {seed}: {options} selects something")
        # A capture: its reports and errors belong to no message, like the
        # error objects of a log.
        capture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "capture",
                               "websocket_ethernet.pcap")
        everything = t.run([wirepeek, "--json", "--pcap", capture]).split(b"\n")
        for options, condition in CASES:
            selected = t.run([wirepeek, "--json", *options, "--pcap", capture])
            numbers = t.run(["jq", f'select((has("topic") | not) or ({condition})) | input_line_number'],
                            stdin=b"\n".join(everything))
            expected = b"".join(everything[int(n) - 1] + b"\n" for n in numbers.split())
            t.check(selected == expected, f"capture: {options} against jq {condition!r}")
    t.finish()


if __name__ == "__main__":
    main()
