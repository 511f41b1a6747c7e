#!/usr/bin/env python3
"""tarvek-scan beside the duplicate finders jdupes, rmlint and fdupes, on one made tree.

The tree has the modules' real shape: FOLDERS folders of FILES modules each, 8 to 64 KiB, every
one with a module's header (a 20-byte title, 31 sample records, the song length, the order
table, the "M.K." signature) and its patterns and samples after it. About 1 % of them are exact
copies of a module elsewhere in the tree, 1 % retitled copies (only the 20 title bytes differ)
and 0.5 % copies of a module's first 4096 bytes with other bytes after them (header-only). The
page cache is warmed by one untimed run of every program first; then each round runs every
program once, in an order that rotates from round to round, and the report gives the medians of
the rounds: wall time, processor time, peak resident memory.

    bench/scan_peers.py [--folders 100] [--files 1000] [--rounds 5] [--cpus 0]
                        [--build build/release] [--keep DIR]

It also checks the findings: the groups of files that tarvek-scan finds identical as whole
files must be the duplicate groups of each peer, and tarvek-scan's peak memory is measured on a
quarter, a half and the whole of the tree. Needs the build's tarvek-scan and bench/measure
(-DTARVEK_BENCH=ON) and the Debian packages jdupes, rmlint and fdupes.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

TITLE_LENGTH = 20
HEADER_COMPARED = 4096
MIN_SIZE = 8 * 1024
MAX_SIZE = 64 * 1024
COPY_SHARE = 0.01
RETITLE_SHARE = 0.01
HEADER_ONLY_SHARE = 0.005
SAMPLE_COUNT = 31
ORDER_COUNT = 128

# Against the fastest peer: on every processor, and pinned to one.
GOAL_ALL_CPUS = 0.25
GOAL_ONE_CPU = 1.0
GOAL_PEAK_MIB = 64


def module_header(rng, title):
    """The first 1084 bytes of a four-channel module: title, sample records, song length,
    restart byte, order table, signature."""
    header = bytearray(title[:TITLE_LENGTH].ljust(TITLE_LENGTH, b"\0"))
    used = rng.randint(2, 12)
    for number in range(SAMPLE_COUNT):
        if number < used:
            name = b"sample-%02d" % rng.randint(1, 99)
            header += name.ljust(22, b"\0")
            header += struct.pack(">HBBHH", rng.randint(100, 9000), rng.randint(0, 15),
                                  rng.randint(32, 64), 0, 1)
        else:
            header += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    song_length = rng.randint(1, 32)
    header += bytes([song_length, 127])
    header += bytes(rng.randrange(16) for _ in range(song_length)) + bytes(ORDER_COUNT - song_length)
    header += b"M.K."
    return bytes(header)


def make_module(rng, title):
    size = rng.randint(MIN_SIZE // 2, MAX_SIZE // 2) * 2
    header = module_header(rng, title)
    return header + rng.randbytes(size - len(header))


def make_tree(root, folders, files, seed=2027):
    """Writes the tree; returns the number of files of each kind."""
    rng = random.Random(seed)
    made = []
    kinds = {"distinct": 0, "copy": 0, "retitled": 0, "header-only": 0}
    for folder in range(folders):
        directory = os.path.join(root, "folder %03d" % folder)
        os.makedirs(directory)
        for number in range(files):
            roll = rng.random()
            if made and roll < COPY_SHARE:
                module, kind = rng.choice(made), "copy"
            elif made and roll < COPY_SHARE + RETITLE_SHARE:
                original = rng.choice(made)
                module = b"retitled %d" % number
                module = module.ljust(TITLE_LENGTH, b"\0") + original[TITLE_LENGTH:]
                kind = "retitled"
            elif made and roll < COPY_SHARE + RETITLE_SHARE + HEADER_ONLY_SHARE:
                original = rng.choice(made)
                module = original[:HEADER_COMPARED] + rng.randbytes(len(original) - HEADER_COMPARED)
                kind = "header-only"
            else:
                module, kind = make_module(rng, b"song %d" % number), "distinct"
                made.append(module)
            kinds[kind] += 1
            name = "%s %05d.mod" % (rng.choice(["Song", "Track", "Module", "Tune"]), number)
            with open(os.path.join(directory, name), "wb") as out:
                out.write(module)
    return kinds


class Run:
    def __init__(self, seconds, cpu, peak_kib):
        self.seconds = seconds
        self.cpu = cpu
        self.peak_kib = peak_kib


def run_measured(measure, pinned, command, output_path, cwd):
    """Runs the command through the measure program, standard output into a file."""
    with tempfile.NamedTemporaryFile("r") as result, open(output_path, "wb") as out:
        process = subprocess.run(pinned + [measure, result.name] + command, stdout=out,
                                 stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, cwd=cwd)
        if process.returncode != 0:
            sys.exit("measure failed for %s" % command[0])
        seconds, peak_kib, status, cpu = result.read().split()
    # jdupes and fdupes end with 0, tarvek-scan with 0 for pairs found, rmlint with 0 or 1.
    if int(status) not in (0, 1):
        sys.exit("%s ended with %s" % (command[0], status))
    return Run(float(seconds), float(cpu), int(peak_kib))


def blank_line_groups(path, null=False):
    """The groups of a jdupes, fdupes or tarvek-scan --groups output."""
    with open(path, "rb") as stream:
        text = stream.read()
    separator, end = (b"\0", b"\0\0") if null else (b"\n", b"\n\n")
    groups = set()
    for block in text.split(end):
        paths = [p for p in block.split(separator) if p]
        if len(paths) > 1:
            groups.add(frozenset(paths))
    return groups


def rmlint_groups(path):
    with open(path, "rb") as stream:
        entries = json.load(stream)
    by_digest = {}
    for entry in entries:
        if entry.get("type") == "duplicate_file":
            by_digest.setdefault(entry["checksum"], set()).add(os.fsencode(entry["path"]))
    return {frozenset(g) for g in by_digest.values() if len(g) > 1}


def programs(build, tree, work):
    scan = os.path.join(build, "tarvek-scan")
    rmlint_out = os.path.join(work, "rmlint.json")
    return {
        "tarvek-scan": ([scan, tree], None),
        "jdupes -r": ([shutil.which("jdupes"), "-r", "-q", tree], None),
        "rmlint": ([shutil.which("rmlint"), "-T", "df", "-o", "json:" + rmlint_out, tree],
                   rmlint_out),
        "fdupes -r": ([shutil.which("fdupes"), "-r", "-q", tree], None),
    }


def check_findings(build, tree, work, measure, pinned):
    scan_groups_path = os.path.join(work, "scan-groups")
    run_measured(measure, pinned, [os.path.join(build, "tarvek-scan"), "--groups", "-0", tree],
                 scan_groups_path, work)
    mine = blank_line_groups(scan_groups_path, null=True)
    peers = {
        "jdupes -r": blank_line_groups(os.path.join(work, "out-jdupes -r")),
        "fdupes -r": blank_line_groups(os.path.join(work, "out-fdupes -r")),
        "rmlint": rmlint_groups(os.path.join(work, "rmlint.json")),
    }
    for name, groups in peers.items():
        if groups != mine:
            sys.exit("tarvek-scan's identical groups (%d) differ from %s's (%d)"
                     % (len(mine), name, len(groups)))
    return len(mine)


def measure_rounds(build, tree, work, measure, pinned, rounds):
    commands = programs(build, tree, work)
    runs = {name: [] for name in commands}
    names = list(commands)
    for round_number in range(rounds + 1):  # the first round warms the cache, untimed
        # Each round in an order of its own, so that no program always follows another.
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            command = commands[name][0]
            run = run_measured(measure, pinned, command, os.path.join(work, "out-" + name), work)
            if round_number > 0:
                runs[name].append(run)
    return runs


def memory_growth(build, tree, folders, work, measure, pinned):
    """Peak resident memory of tarvek-scan on a quarter, a half and the whole of the tree."""
    names = sorted(os.listdir(tree))
    rows = []
    for share in (4, 2, 1):
        chosen = [os.path.join(tree, n) for n in names[: folders // share]]
        run = run_measured(measure, pinned, [os.path.join(build, "tarvek-scan")] + chosen,
                           os.path.join(work, "out-memory"), work)
        rows.append((len(chosen), run.peak_kib))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folders", type=int, default=100)
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpus", help="the processors every run is pinned to, e.g. 0")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"))
    parser.add_argument("--keep", help="make the tree here, or use the one already there")
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    measure = os.path.join(build, "bench", "measure")
    for program in ("jdupes", "rmlint", "fdupes"):
        if shutil.which(program) is None:
            sys.exit("%s is not installed: sudo apt-get install jdupes rmlint fdupes" % program)
    pinned = ["taskset", "-c", arguments.cpus] if arguments.cpus else []

    work = tempfile.mkdtemp(prefix="scan-peers-")
    try:
        tree = arguments.keep or os.path.join(work, "tree")
        if not os.path.isdir(tree) or not os.listdir(tree):
            os.makedirs(tree, exist_ok=True)
            kinds = make_tree(tree, arguments.folders, arguments.files)
            print("tree: %s" % ", ".join("%d %s" % (n, k) for k, n in kinds.items()))
        runs = measure_rounds(build, tree, work, measure, pinned, arguments.rounds)
        groups = check_findings(build, tree, work, measure, pinned)
        growth = memory_growth(build, tree, arguments.folders, work, measure, pinned)
    finally:
        shutil.rmtree(work)

    files = arguments.folders * arguments.files
    cpus = arguments.cpus or "all %d" % len(os.sched_getaffinity(0))
    print("%d files in %d folders, processors: %s, %d rounds, load average %.1f"
          % (files, arguments.folders, cpus, arguments.rounds, os.getloadavg()[0]))
    print("| program | wall s | cpu s | peak RSS MiB | wall / fastest peer |")
    print("|---|---|---|---|---|")
    medians = {name: statistics.median(r.seconds for r in rs) for name, rs in runs.items()}
    fastest = min(s for name, s in medians.items() if name != "tarvek-scan")
    for name, rs in runs.items():
        print("| %s | %.3f | %.3f | %.1f | %.2f |"
              % (name, medians[name], statistics.median(r.cpu for r in rs),
                 max(r.peak_kib for r in rs) / 1024, medians[name] / fastest))
    print("identical groups: %d, the same as every peer's" % groups)
    print("tarvek-scan peak RSS: " +
          ", ".join("%d folders %.1f MiB" % (n, kib / 1024) for n, kib in growth))
    goal = GOAL_ONE_CPU if arguments.cpus and "," not in arguments.cpus else GOAL_ALL_CPUS
    ratio = medians["tarvek-scan"] / fastest
    peak_mib = max(r.peak_kib for r in runs["tarvek-scan"]) / 1024
    met = ratio <= goal and (files < 100000 or peak_mib <= GOAL_PEAK_MIB)
    print("goal: wall at most %.2f of the fastest peer's, peak RSS at most %d MiB at 100,000 "
          "files: %s" % (goal, GOAL_PEAK_MIB, "met" if met else "NOT MET"))


if __name__ == "__main__":
    main()
