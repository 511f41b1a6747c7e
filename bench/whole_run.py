#!/usr/bin/env python3
"""Whole-run benchmark: the program's same-directory pass against the floor of its work.

For each collection size N it writes N synthetic modules (2 to 40 KiB, some exact copies, some
retitled copies) and times, alternating and several times each:

  a  tarvek '*.MOD' '*.MOD' log, standard input a pseudo-terminal on which no key is pressed,
     standard output /dev/null (the stream route);
  b  the same with standard output on that pseudo-terminal, whose output this script reads
     and throws away (the display route);
  c  the floor program: the same opens, reads, closes and compares, and nothing else.

It prints the cost per comparison of each, the ratios a/c and b/c (median over the rounds),
the findings (the log's lines against the floor's count), the peak resident memory and the
frames per second that the display route drew, with the goals beside them.

    bench/whole_run.py [--sizes 500,2000,3999] [--rounds 5] [--build build/release]
"""

import argparse
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import make_modules  # noqa: E402

GOAL_STREAM_RATIO = 1.10
GOAL_DISPLAY_RATIO = 1.20
GOAL_PEAK_KIB = 8 * 1024
GOAL_FRAMES_PER_SECOND = 50
FRAME_RATE_JITTER = 1.005
BURST_GAP_SECONDS = 0.002  # output closer together than this is one frame
LOG_NAME = "RUN.LOG"
DUPLICATE_LABEL = b"Duplicates....: "
POSSIBLE_LABEL = b"Possible Dupes: "
CURSOR_POSITION_REQUEST = b"\x1b[6n"
MEASURE = None  # the measure program of the build, set from the arguments


class Result:
    def __init__(self, seconds, cpu, peak_kib, duplicates=None, possible=None, fps=None):
        self.seconds = seconds
        self.cpu = cpu
        self.peak_kib = peak_kib
        self.duplicates = duplicates
        self.possible = possible
        self.fps = fps


def run_measured(command, **popen_options):
    """Runs the command through the measure program; returns its wall time, its processor time
    (user and system), its peak resident memory in KiB and its standard output."""
    with tempfile.NamedTemporaryFile("r") as result:
        process = subprocess.Popen([MEASURE, result.name] + command, **popen_options)
        output = process.stdout.read().decode() if process.stdout else ""
        if process.wait() != 0:
            sys.exit("measure failed for %s" % command[0])
        seconds, peak_kib, status, cpu = result.read().split()
    if int(status) != 0:
        sys.exit("%s ended with %s" % (command[0], status))
    return float(seconds), float(cpu), int(peak_kib), output


def count_findings(log_path):
    duplicates = possible = 0
    with open(log_path, "rb") as log:
        lines = log.read().split(b"\r\n")
    for line in lines[2:]:
        if line.startswith(DUPLICATE_LABEL):
            duplicates += 1
        elif line.startswith(POSSIBLE_LABEL):
            possible += 1
        elif line:
            sys.exit("unexpected log line: %r" % line)
    return duplicates, possible


def drain(primary, bursts, stop):
    """Reads the terminal's output until the child closes it; records the output bursts."""
    last = None
    while True:
        ready, _, _ = select.select([primary], [], [], 0.1)
        if not ready:
            if stop.is_set():
                return
            continue
        try:
            data = os.read(primary, 65536)
        except OSError:
            return
        if not data:
            return
        now = time.perf_counter()
        if CURSOR_POSITION_REQUEST in data:
            os.write(primary, b"\x1b[1;1R")  # answer as a terminal would
        if last is None or now - last > BURST_GAP_SECONDS:
            bursts.append(now)
        last = now


def run_tarvek(tarvek, directory, display):
    log_path = os.path.join(directory, "..", LOG_NAME)
    if os.path.exists(log_path):
        os.remove(log_path)
    primary, secondary = pty.openpty()
    environment = dict(os.environ, TERM="xterm-256color")
    bursts, stop = [], threading.Event()
    output = secondary if display else subprocess.DEVNULL
    reader = threading.Thread(target=drain, args=(primary, bursts, stop))
    reader.start()
    command = [tarvek, "*.MOD", "*.MOD", "../" + LOG_NAME]
    seconds, cpu, peak, _ = run_measured(command, cwd=directory, stdin=secondary, stdout=output,
                                         stderr=subprocess.DEVNULL, env=environment)
    os.close(secondary)
    stop.set()
    reader.join()
    os.close(primary)
    duplicates, possible = count_findings(log_path)
    fps = steady_frame_rate(bursts) if display else None
    return Result(seconds, cpu, peak, duplicates, possible, fps)


def steady_frame_rate(bursts):
    """Frames per second in the middle of the run: the first and the last tenth of the time
    are left out, with the output before the screen is cleared and the frame drawn at the end."""
    if len(bursts) < 3:
        return 0.0
    span = bursts[-1] - bursts[0]
    start, end = bursts[0] + span / 10, bursts[-1] - span / 10
    frames = [t for t in bursts if start <= t <= end]
    return (len(frames) - 1) / (frames[-1] - frames[0]) if len(frames) > 1 else 0.0


def run_floor(floor, directory):
    seconds, cpu, peak, output = run_measured([floor, directory, ".MOD"], stdout=subprocess.PIPE)
    counts = dict(line.split(": ") for line in output.splitlines())
    result = Result(seconds, cpu, peak, int(counts["duplicates"]),
                    int(counts["possible duplicates"]))
    result.comparisons = int(counts["comparisons"])
    return result


def measure(size, rounds, tarvek, floor, work):
    directory = os.path.join(work, "N%d" % size)
    make_modules.make_collection(directory, size, seed=size)
    runs = {"a": [], "b": [], "c": []}
    for round_number in range(rounds):
        # Rotate the order so that no kind always follows the same one.
        for kind in "abc"[round_number % 3:] + "abc"[:round_number % 3]:
            if kind == "c":
                runs[kind].append(run_floor(floor, directory))
            else:
                runs[kind].append(run_tarvek(tarvek, directory, display=(kind == "b")))
            print("  N=%d round %d %s: %.2f s" % (size, round_number + 1, kind,
                                                  runs[kind][-1].seconds), flush=True)
    shutil.rmtree(directory)
    return runs


def median_ratio(runs, kind, attribute):
    return statistics.median(getattr(r, attribute) / getattr(c, attribute)
                             for r, c in zip(runs[kind], runs["c"]))


def report(size, runs):
    comparisons = runs["c"][0].comparisons
    expected = (runs["c"][0].duplicates, runs["c"][0].possible)
    agree = all((r.duplicates, r.possible) == expected for r in runs["a"] + runs["b"])
    per = {k: statistics.median(r.seconds for r in runs[k]) / comparisons * 1e9 for k in runs}
    return {
        "N": size, "comparisons": comparisons, "a": per["a"], "b": per["b"], "c": per["c"],
        "a/c": median_ratio(runs, "a", "seconds"), "b/c": median_ratio(runs, "b", "seconds"),
        "a/c cpu": median_ratio(runs, "a", "cpu"), "b/c cpu": median_ratio(runs, "b", "cpu"),
        "findings": "%d + %d" % expected, "agree": agree,
        "peak": max(r.peak_kib for r in runs["a"] + runs["b"]),
        "fps": max(r.fps for r in runs["b"]),
    }


def print_table(rows):
    print()
    print("| N | comparisons | a ns/cmp | b ns/cmp | c ns/cmp | a/c | b/c | a/c cpu | b/c cpu "
          "| findings (dup + possible) | agree | peak RSS | frames/s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| %d | %d | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f | %.2f | %s | %s | %.1f MiB "
              "| %.1f |" % (
                  row["N"], row["comparisons"], row["a"], row["b"], row["c"], row["a/c"],
                  row["b/c"], row["a/c cpu"], row["b/c cpu"], row["findings"],
                  "yes" if row["agree"] else "NO", row["peak"] / 1024, row["fps"]))
    print()
    print("Times per comparison are wall-clock medians; a/c and b/c are medians of the rounds'")
    print("ratios of wall time, the cpu columns of processor time (user and system).")
    print("Goals: a/c <= %.2f and b/c <= %.2f at every N; peak RSS < %d MiB at 3999 names; "
          "at most %d frames/s." % (GOAL_STREAM_RATIO, GOAL_DISPLAY_RATIO, GOAL_PEAK_KIB // 1024,
                                    GOAL_FRAMES_PER_SECOND))
    missed = []
    for row in rows:
        for ratio, goal in (("a/c", GOAL_STREAM_RATIO), ("b/c", GOAL_DISPLAY_RATIO)):
            for column in (ratio, ratio + " cpu"):
                if row[column] > goal:
                    missed.append("%s at N=%d" % (column, row["N"]))
        if row["peak"] >= GOAL_PEAK_KIB:
            missed.append("peak RSS at N=%d" % row["N"])
        # Frames a 20 ms gate lets through read at 50 per second give or take the jitter of
        # the reads that time them.
        if row["fps"] > GOAL_FRAMES_PER_SECOND * FRAME_RATE_JITTER:
            missed.append("frames/s at N=%d" % row["N"])
        if not row["agree"]:
            missed.append("findings disagree at N=%d" % row["N"])
    print("Missed: " + ", ".join(missed) if missed else "Every goal met.")
    return not missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="500,2000,3999")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"),
                        help="build directory holding tarvek and bench/floor")
    arguments = parser.parse_args()
    global MEASURE
    tarvek = os.path.abspath(os.path.join(arguments.build, "tarvek"))
    floor = os.path.abspath(os.path.join(arguments.build, "bench", "floor"))
    MEASURE = os.path.abspath(os.path.join(arguments.build, "bench", "measure"))
    for program in (tarvek, floor, MEASURE):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build with -DTARVEK_BENCH=ON first" % program)
    rows = []
    # A work directory whose name is already a short name, so every path the program shows
    # is the plain one.
    work = os.path.join(tempfile.gettempdir(), "TB%05d" % (os.getpid() % 100000))
    os.makedirs(work)
    try:
        for size in (int(s) for s in arguments.sizes.split(",")):
            rows.append(report(size, measure(size, arguments.rounds, tarvek, floor, work)))
    finally:
        shutil.rmtree(work)
    sys.exit(0 if print_table(rows) else 1)


if __name__ == "__main__":
    main()
