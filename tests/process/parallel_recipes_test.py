"""The README's recipes with GNU parallel, run as they stand there (with
pieces small enough that a generated log makes several), against a single
run: decoding on every core in order prints what one `wirepeek --field=2`
prints, and the merged statistics are those of one `wirepeek -l --stats`.

Usage: parallel_recipes_test.py WIREPEEK README"""

import os
import subprocess
import sys

import traffic_log as t


def recipes(readme):
    """The commands of the block after "Recipes on every core:"."""
    lines = open(readme).read().split("\n")
    start = lines.index("Recipes on every core:")
    assert lines[start + 2] == "```sh"
    block = lines[start + 3 : lines.index("```", start + 3)]
    return [line for line in block if line and not line.startswith("#")]


def main():
    wirepeek, readme = sys.argv[1], sys.argv[2]
    commands = recipes(readme)
    t.check(len(commands) == 3, f"three recipe lines, not {commands}")
    with t.Work() as work:
        bin_dir = os.path.join(work.path, "bin")
        os.mkdir(bin_dir)
        os.symlink(os.path.abspath(wirepeek), os.path.join(bin_dir, "wirepeek"))
        work.write("capture.log", t.generate(8, 1500))
        env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"], HOME=work.path)
        for command in commands:
            # Pieces of 16 KB, so that the log of about 100 KB makes several.
            command = command.replace("--block 10M", "--block 16k")
            done = subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=work.path, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
            t.check(done.returncode == 0, f"{command}: {done.returncode} {done.stderr.decode(errors='replace')}")
        numbered = os.path.join(work.path, "numbered.log")
        decoded = open(os.path.join(work.path, "decoded.txt"), "rb").read()
        t.check(decoded == t.run([wirepeek, "--field=2", "-i", numbered]), "decoded on every core = one run")
        t.check(len(decoded) > 100000, "the log decodes to something")
        stats = open(os.path.join(work.path, "stats.txt"), "rb").read()
        whole = os.path.join(work.path, "capture.log")
        t.check(stats == t.run([wirepeek, "-l", "--stats", "-i", whole]), "merged statistics = one run's")
    t.finish()


if __name__ == "__main__":
    main()
