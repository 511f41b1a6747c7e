#!/usr/bin/env python3
"""Whole-run benchmark: the program's same-directory pass against the floor of its work.

For each collection size N it writes N synthetic modules (2 to 40 KiB, some exact copies, some
retitled copies) and times, alternating and several times each:

  a  tarvek '*.MOD' '*.MOD' log, standard input a pseudo-terminal on which no key is pressed,
     standard output /dev/null (the stream route);
  b  the same with standard output on that pseudo-terminal, whose output this script reads
     and throws away (the display route);
  c  the floor program: the same opens, reads, closes and compares, and nothing else, on one
     thread;
  d  the floor program with as many workers reading ahead as tarvek uses, taken in order.

It prints the cost per comparison of each, the ratios a/c, b/c, a/d and b/d (medians over the
rounds), the worker count (the threads tarvek runs beside its own, watched in a first run), the
findings (the log's lines against the floor's count), the peak resident memory and the frames
per second that the display route drew, with the goals beside them. --cpus pins every run to
those processors (as taskset -c does), for the goal on two.

--against OTHER_BUILD compares two builds of tarvek instead: each round runs (a) and (b) with
the tarvek of --build and with the one of OTHER_BUILD, in alternating order, and the table gives
the medians of the rounds' ratios of wall time and of processor time (every process of the run,
tarvek's reader process included), this build over the other, for each route. The floor is not
run then; the goals are those of the plain runs. --stdin-null gives tarvek standard input
/dev/null instead of the pseudo-terminal.

    bench/whole_run.py [--sizes 2000,3999] [--rounds 5] [--build build/release] [--cpus 0,1]
    bench/whole_run.py --against ../main/build/release [--sizes 3999] [--rounds 9] [--stdin-null]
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

# Against the one-thread floor on a machine of at least 12 processors, and on two.
GOAL_STREAM_RATIO = 0.20
GOAL_DISPLAY_RATIO = 0.25
GOAL_STREAM_RATIO_TWO_CPUS = 0.75
GOAL_MANY_CPUS = 12
# Against the floor with as many workers.
GOAL_PARALLEL_RATIO = 1.5
GOAL_PEAK_KIB = 8 * 1024
GOAL_FRAMES_PER_SECOND = 50
FRAME_RATE_JITTER = 1.005
BURST_GAP_SECONDS = 0.002  # output closer together than this is one frame
LOG_NAME = "RUN.LOG"
DUPLICATE_LABEL = b"Duplicates....: "
POSSIBLE_LABEL = b"Possible Dupes: "
CURSOR_POSITION_REQUEST = b"\x1b[6n"
MEASURE = None  # the measure program of the build, set from the arguments
PINNED = []  # the taskset words in front of every run, set from the arguments
STDIN_NULL = False  # runs (a) and (b) with standard input /dev/null, set from the arguments


class Result:
    def __init__(self, seconds, peak_kib, duplicates=None, possible=None, fps=None, cpu=None):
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
        process = subprocess.Popen(PINNED + [MEASURE, result.name] + command, **popen_options)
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
    try:
        seconds, cpu, peak, _ = run_measured(command, cwd=directory,
                                             stdin=subprocess.DEVNULL if STDIN_NULL else secondary,
                                             stdout=output, stderr=subprocess.DEVNULL,
                                             env=environment)
    finally:
        # Also when the run failed: a reader still waiting would keep the script from exiting.
        os.close(secondary)
        stop.set()
        reader.join()
        os.close(primary)
    duplicates, possible = count_findings(log_path)
    fps = steady_frame_rate(bursts) if display else None
    return Result(seconds, peak, duplicates, possible, fps, cpu)


def steady_frame_rate(bursts):
    """Frames per second in the middle of the run: the first and the last tenth of the time
    are left out, with the output before the screen is cleared and the frame drawn at the end."""
    if len(bursts) < 3:
        return 0.0
    span = bursts[-1] - bursts[0]
    start, end = bursts[0] + span / 10, bursts[-1] - span / 10
    frames = [t for t in bursts if start <= t <= end]
    return (len(frames) - 1) / (frames[-1] - frames[0]) if len(frames) > 1 else 0.0


def run_floor(floor, directory, workers=0):
    command = [floor, "--workers", str(workers), directory, ".MOD"]
    seconds, _, peak, output = run_measured(command, stdout=subprocess.PIPE)
    counts = dict(line.split(": ") for line in output.splitlines())
    result = Result(seconds, peak, int(counts["duplicates"]),
                    int(counts["possible duplicates"]))
    result.comparisons = int(counts["comparisons"])
    return result


def thread_count(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as listed:
            return [int(child) for child in listed.read().split()]
    except OSError:
        return []


def watch_workers(tarvek, directory):
    """Runs tarvek once as run (a) does and returns the most workers it ran: the threads of a
    process of the run beside its first (tarvek's own, or its reader's coordinator)."""
    primary, secondary = pty.openpty()
    process = subprocess.Popen(PINNED + [tarvek, "*.MOD", "*.MOD", "../" + LOG_NAME],
                               cwd=directory, stdin=secondary, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    most = 0
    while process.poll() is None:
        for pid in [process.pid] + children(process.pid):
            most = max(most, thread_count(pid))
        time.sleep(0.002)
    os.close(secondary)
    os.close(primary)
    return max(most - 1, 0)


def measure(size, rounds, tarvek, floor, work):
    directory = os.path.join(work, "N%d" % size)
    make_modules.make_collection(directory, size, seed=size)
    workers = watch_workers(tarvek, directory)
    runs = {"a": [], "b": [], "c": [], "d": []}
    for round_number in range(rounds):
        # Rotate the order so that no kind always follows the same one.
        for kind in "abcd"[round_number % 4:] + "abcd"[:round_number % 4]:
            if kind == "c":
                runs[kind].append(run_floor(floor, directory))
            elif kind == "d":
                runs[kind].append(run_floor(floor, directory, workers))
            else:
                runs[kind].append(run_tarvek(tarvek, directory, display=(kind == "b")))
            print("  N=%d round %d %s: %.2f s" % (size, round_number + 1, kind,
                                                  runs[kind][-1].seconds), flush=True)
    shutil.rmtree(directory)
    return runs, workers


def measure_against(size, rounds, tarvek, other, work):
    """Alternates the two builds' runs (a) and (b): capital letters are the other build's."""
    directory = os.path.join(work, "N%d" % size)
    make_modules.make_collection(directory, size, seed=size)
    runs = {"a": [], "A": [], "b": [], "B": []}
    programs = {"a": tarvek, "A": other, "b": tarvek, "B": other}
    for round_number in range(rounds):
        order = "aAbB"[round_number % 4:] + "aAbB"[:round_number % 4]
        # Every other round the other build goes first within each route, too.
        if round_number % 2:
            order = order.swapcase()
        for kind in order:
            runs[kind].append(run_tarvek(programs[kind], directory, display=kind in "bB"))
            print("  N=%d round %d %s: %.2f s" % (size, round_number + 1, kind,
                                                  runs[kind][-1].seconds), flush=True)
    shutil.rmtree(directory)
    return runs


def report_against(size, runs):
    findings = {(r.duplicates, r.possible) for kind in runs for r in runs[kind]}
    return {
        "N": size,
        "a": statistics.median(r.seconds for r in runs["a"]),
        "A": statistics.median(r.seconds for r in runs["A"]),
        "b": statistics.median(r.seconds for r in runs["b"]),
        "B": statistics.median(r.seconds for r in runs["B"]),
        "a/A": median_ratio(runs, "a", "A"), "b/B": median_ratio(runs, "b", "B"),
        "a/A range": ratio_quartiles(runs, "a", "A"), "b/B range": ratio_quartiles(runs, "b", "B"),
        "a/A cpu": median_cpu_ratio(runs, "a", "A"), "b/B cpu": median_cpu_ratio(runs, "b", "B"),
        "agree": len(findings) == 1,
        "fps": max(r.fps for r in runs["b"] + runs["B"]),
    }


def print_against(rows, cpus, build, other, rounds):
    print()
    print("This build: %s; other build: %s; %d rounds." % (build, other, rounds))
    print("| N | a s | A s (other) | a/A | a/A quartiles | a/A cpu | b s | B s (other) | b/B "
          "| b/B quartiles | b/B cpu | findings agree | frames/s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print(("| %d | %.3f | %.3f | %.3f | %.3f-%.3f | %.3f | %.3f | %.3f | %.3f | %.3f-%.3f "
               "| %.3f | %s | %.1f |") % (
            row["N"], row["a"], row["A"], row["a/A"], *row["a/A range"], row["a/A cpu"],
            row["b"], row["B"], row["b/B"], *row["b/B range"], row["b/B cpu"],
            "yes" if row["agree"] else "NO", row["fps"]))
    print()
    print("Times are wall-clock medians; the ratios are medians of the rounds' ratios of wall")
    print("time, below 1 where this build is faster, with the quartiles of those ratios; cpu")
    print("the medians of the rounds' ratios of processor time, every process of a run. %d"
          % cpus)
    print("processors, load average %.2f at the end." % os.getloadavg()[0])
    return all(row["agree"] for row in rows)


def ratio_quartiles(runs, kind, other):
    """The lower and upper quartiles of the rounds' ratios (statistics.quantiles' default
    method, which reaches past the ratios seen when there are few rounds)."""
    ratios = sorted(r.seconds / o.seconds for r, o in zip(runs[kind], runs[other]))
    if len(ratios) < 2:
        return ratios[0], ratios[0]
    quartiles = statistics.quantiles(ratios, n=4)
    return quartiles[0], quartiles[2]


def median_ratio(runs, kind, floor):
    return statistics.median(r.seconds / f.seconds for r, f in zip(runs[kind], runs[floor]))


def median_cpu_ratio(runs, kind, other):
    return statistics.median(r.cpu / o.cpu for r, o in zip(runs[kind], runs[other]))


def report(size, measured):
    runs, workers = measured
    comparisons = runs["c"][0].comparisons
    expected = (runs["c"][0].duplicates, runs["c"][0].possible)
    agree = all((r.duplicates, r.possible) == expected for r in runs["a"] + runs["b"] + runs["d"])
    per = {k: statistics.median(r.seconds for r in runs[k]) / comparisons * 1e9 for k in runs}
    return {
        "N": size, "comparisons": comparisons, "workers": workers,
        "a": per["a"], "b": per["b"], "c": per["c"], "d": per["d"],
        "a/c": median_ratio(runs, "a", "c"), "b/c": median_ratio(runs, "b", "c"),
        "a/d": median_ratio(runs, "a", "d"), "b/d": median_ratio(runs, "b", "d"),
        "findings": "%d + %d" % expected, "agree": agree,
        "peak": max(r.peak_kib for r in runs["a"] + runs["b"]),
        "fps": max(r.fps for r in runs["b"]),
    }


def goals(cpus):
    """The ratio goals that hold for this many processors."""
    parallel = {"a/d": GOAL_PARALLEL_RATIO, "b/d": GOAL_PARALLEL_RATIO}
    if cpus >= GOAL_MANY_CPUS:
        return dict(parallel, **{"a/c": GOAL_STREAM_RATIO, "b/c": GOAL_DISPLAY_RATIO})
    if cpus == 2:
        return dict(parallel, **{"a/c": GOAL_STREAM_RATIO_TWO_CPUS})
    return parallel


def print_table(rows, cpus):
    print()
    print("| N | comparisons | workers | a ns/cmp | b ns/cmp | c ns/cmp | d ns/cmp | a/c | b/c "
          "| a/d | b/d | findings (dup + possible) | agree | peak RSS | frames/s |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| %d | %d | %d | %.0f | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f | %.2f | %s | %s "
              "| %.1f MiB | %.1f |" % (
                  row["N"], row["comparisons"], row["workers"], row["a"], row["b"], row["c"],
                  row["d"], row["a/c"], row["b/c"], row["a/d"], row["b/d"], row["findings"],
                  "yes" if row["agree"] else "NO", row["peak"] / 1024, row["fps"]))
    print()
    print("Times per comparison are wall-clock medians; the ratios are medians of the rounds'")
    print("ratios of wall time. %d processors, load average %.2f at the end." % (
        cpus, os.getloadavg()[0]))
    wanted = goals(cpus)
    print("Goals: %s; peak RSS < %d MiB at 3999 names; at most %d frames/s." % (
        ", ".join("%s <= %.2f" % (ratio, goal) for ratio, goal in sorted(wanted.items())),
        GOAL_PEAK_KIB // 1024, GOAL_FRAMES_PER_SECOND))
    missed = []
    for row in rows:
        for ratio, goal in sorted(wanted.items()):
            if row[ratio] > goal:
                missed.append("%s at N=%d" % (ratio, row["N"]))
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
    parser.add_argument("--sizes", default="2000,3999")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build", "release"),
                        help="build directory holding tarvek and bench/floor")
    parser.add_argument("--cpus", help="the processors every run is pinned to, e.g. 0,1")
    parser.add_argument("--against", metavar="OTHER_BUILD",
                        help="build directory of a second tarvek, to alternate with this one")
    parser.add_argument("--stdin-null", action="store_true",
                        help="standard input /dev/null for tarvek's runs, as under cron")
    arguments = parser.parse_args()
    global MEASURE, PINNED, STDIN_NULL
    STDIN_NULL = arguments.stdin_null
    if arguments.cpus:
        PINNED = ["taskset", "-c", arguments.cpus]
        os.sched_setaffinity(0, {int(c) for c in arguments.cpus.split(",")})
    cpus = len(os.sched_getaffinity(0))
    tarvek = os.path.abspath(os.path.join(arguments.build, "tarvek"))
    floor = os.path.abspath(os.path.join(arguments.build, "bench", "floor"))
    MEASURE = os.path.abspath(os.path.join(arguments.build, "bench", "measure"))
    other = None
    if arguments.against:
        other = os.path.abspath(os.path.join(arguments.against, "tarvek"))
    for program in (tarvek, floor, MEASURE) + ((other,) if other else ()):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s: build with -DTARVEK_BENCH=ON first" % program)
    rows = []
    # A work directory whose name is already a short name, so every path the program shows
    # is the plain one.
    work = os.path.join(tempfile.gettempdir(), "TB%05d" % (os.getpid() % 100000))
    os.makedirs(work)
    try:
        for size in (int(s) for s in arguments.sizes.split(",")):
            if other:
                rows.append(report_against(
                    size, measure_against(size, arguments.rounds, tarvek, other, work)))
            else:
                rows.append(report(size, measure(size, arguments.rounds, tarvek, floor, work)))
    finally:
        shutil.rmtree(work)
    if other:
        sys.exit(0 if print_against(rows, cpus, tarvek, other, arguments.rounds) else 1)
    sys.exit(0 if print_table(rows, cpus) else 1)


if __name__ == "__main__":
    main()
