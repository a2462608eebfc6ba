"""The README's recipes with GNU parallel, run as they stand there (with
pieces small enough that a generated log makes several), against a single
run: decoding on every core in order prints what one `wirepeek --field=2`
prints, and the merged statistics are those of one `wirepeek -l --stats`.
The cluster paragraph's commands run as a Hadoop Streaming mapper and in
Spark's `pipe` would run them: each on the lines of its own split of the
log, the outputs taken in the order of the splits.

Usage: parallel_recipes_test.py WIREPEEK README"""

import os
import re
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


def cluster_commands(readme):
    """The mapper of Hadoop Streaming, and Spark's numbering lambda and piped command."""
    text = " ".join(open(readme).read().split())
    paragraph = text[text.index("On a cluster the same map runs unchanged") :]
    mapper = re.search(r"-mapper '([^']*)'", paragraph).group(1)
    spark = re.search(r"map\((lambda p: .*?)\)\.pipe\(\"([^\"]*)\"\)", paragraph)
    stats = re.search(r"each task runs `([^`]*)`", paragraph).group(1)
    return mapper, eval(spark.group(1)), spark.group(2), stats  # the README's own lambda


def split_lines(lines, pieces):
    """Consecutive splits of the lines, as a cluster's input splits are."""
    size = -(-len(lines) // pieces)
    return [lines[i : i + size] for i in range(0, len(lines), size)]


def piped(command, lines, env):
    """A task's output: `command` fed its split's lines, as both frameworks feed them."""
    done = subprocess.run(["sh", "-c", command], input="".join(line + "\n" for line in lines).encode(),
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    t.check(done.returncode in (0, 3), f"{command}: {done.returncode} {done.stderr.decode(errors='replace')}")
    return done.stdout


def check_cluster(wirepeek, readme, work, env):
    mapper, numbering, spark_command, stats_command = cluster_commands(readme)
    log = open(os.path.join(work.path, "capture.log")).read().split("\n")[:-1]
    numbered = os.path.join(work.path, "numbered.log")
    one_run = t.run([wirepeek, "--field=2", "--json", "-i", numbered])
    hadoop = b"".join(piped(mapper, split, env) for split in split_lines(open(numbered).read().split("\n")[:-1], 5))
    t.check(hadoop == one_run, "the Hadoop mapper over five splits = one run")
    # zipWithIndex pairs each element with its index, from 0.
    elements = [numbering((line, index)) for index, line in enumerate(log)]
    spark = b"".join(piped(spark_command, split, env) for split in split_lines(elements, 4))
    t.check(spark == one_run, "Spark's pipe over four partitions = one run")
    pieces = [piped(stats_command, split, env) for split in split_lines(log, 3)]
    merged = t.run([wirepeek, "--merge-stats", "-"], stdin=b"".join(pieces))
    t.check(merged == t.run([wirepeek, "-l", "--stats", "-i", os.path.join(work.path, "capture.log")]),
            "the tasks' statistics merged = one run's")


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
        check_cluster(wirepeek, readme, work, env)
    t.finish()


if __name__ == "__main__":
    main()
