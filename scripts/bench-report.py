#!/usr/bin/env python3
"""bench-report.py - runs every benchmark of bench/ and prints the ratio table.

Each row compares one of the library's operations with its floor or peer and
shows the goal beside the ratio. Every program runs once per round, the rounds
one after the other, so that a change of machine load falls on both sides of
a ratio; within a program the repetitions of all benchmarks are interleaved.
Times are medians over all repetitions of all rounds; the 8-thread rows
compare throughput (time per line of all threads together).

usage: scripts/bench-report.py [BIN_DIR] [--target linux|windows] [--rounds N]
                               [--repetitions N] [--markdown] [--update-readme]

--target linux (the default) runs build/bench/bin (cmake --preset bench &&
cmake --build --preset bench). --target windows runs the DLL's benchmarks of
build/bench-windows/bin under Wine, in that build tree's own prefix with one
persistent wineserver for the whole run (scripts/mingw-benchmark.sh, then
cmake --preset bench-windows && cmake --build --preset bench-windows).
BIN_DIR replaces the target's folder. --update-readme runs both targets and
writes both tables into the README's performance section.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


class Target:
    def __init__(self, name, build_dir, suffix, programs, rows, heading, build_hint):
        self.name = name
        self.build_dir = build_dir
        self.suffix = suffix
        self.programs = programs  # key: (executable, extra arguments)
        self.rows = rows
        self.heading = heading  # the README heading the table sits under
        self.build_hint = build_hint


# A row: what, (program, benchmark), reference name, (program, reference), goal,
# and optionally a function of the medians and the samples that explains a miss.
def explain_wine_critical_section(measured, samples):
    locked = measured.get(("bench_log", "BareWriteUnderLock/real_time/threads:8"))
    bare = measured.get(("bench_log", "BareWrite/real_time/threads:8"))
    if locked is None or bare is None:
        return None
    return (f"Wine's: its critical section hands the lock to a sleeping waiter, so 8 threads "
            f"doing bare WriteFile inside one, without the library, take {locked:.0f} ns a "
            f"line against {bare:.0f} ns (next row)")


def explain_thread_noise(measured, samples):
    """What a miss of the thread row is made of.

    No code of the DLL runs when a thread starts or ends: it has no TLS
    directory and the loader sends it no thread notifications (the Wine test
    Threads.LoaderNoLongerCallsTheDllForThreads). What is left is how much a
    thread's creation under Wine varies, shown by the spread of the program
    without the DLL.
    """
    alone = sorted(samples.get(("threads_alone", "ThreadCreateJoin/alone/real_time"), []))
    if len(alone) < 4:
        return None
    quartiles = statistics.quantiles(alone, n=4)
    spread = (quartiles[2] - quartiles[0]) / 2 / statistics.median(alone)
    loaded = measured[("threads_loaded", "ThreadCreateJoin/loaded:znutils.dll/real_time")]
    excess = loaded / measured[("threads_alone", "ThreadCreateJoin/alone/real_time")] - 1
    words = "within the noise" if excess <= spread else "Wine's thread creation"
    return (f"{words}: the loader calls the DLL for no thread, and the repetitions without "
            f"the DLL alone spread over +-{spread * 100:.0f}% (half the distance between "
            f"their quartiles)")


COMMON_ROWS = [
    ("logging off, unforced call", ("bench_log", "LogOff"),
     "empty call", ("bench_log", "EmptyCall"), 2.0),
    ("line written to the log file", ("bench_log", "LogLineToFile/real_time/threads:1"),
     "bare write", ("bench_log", "BareWrite/real_time/threads:1"), 1.3),
]
LOCK_ROWS = [
    ("8 threads writing lines", ("bench_log", "LogLineToFile/real_time/threads:8"),
     "8 threads, bare write", ("bench_log", "BareWrite/real_time/threads:8"), 1.3,
     explain_wine_critical_section),
    ("8 threads writing lines", ("bench_log", "LogLineToFile/real_time/threads:8"),
     "8 threads, bare write in the system's lock",
     ("bench_log", "BareWriteUnderLock/real_time/threads:8"), 1.3),
]
SCRATCH_AND_CACHE_ROWS = [
    ("scratch lend and release", ("bench_scratch", "BM_LendAndRelease"),
     "atomic exchange pair", ("bench_scratch", "BM_BareExchangePair"), 2.0),
    ("scratch lend and release", ("bench_scratch", "BM_LendAndRelease"),
     "malloc + free, same size", ("bench_scratch", "BM_MallocFreeSameClass"), 1.0),
    ("cached capture-2D check", ("bench_hostinfo", "BM_CachedCapture2DCheck"),
     "empty call", ("bench_hostinfo", "BM_EmptyCall"), 1.5),
    ("cached znGetGraphicsCardType", ("bench_hostinfo", "BM_CachedGraphicsCardType"),
     "empty call", ("bench_hostinfo", "BM_EmptyCall"), 1.5),
]

LINUX = Target(
    "linux", "build/bench", "",
    {"bench_log": ("bench_log", []), "bench_scratch": ("bench_scratch", []),
     "bench_hostinfo": ("bench_hostinfo", [])},
    COMMON_ROWS + [
        ("line written to the log file", ("bench_log", "LogLineToFile/real_time/threads:1"),
         "spdlog, flushed", ("bench_log", "SpdlogFlushedLine/real_time/threads:1"), 1.0),
    ] + LOCK_ROWS[:1] + SCRATCH_AND_CACHE_ROWS,
    "### Linux shared library",
    "cmake --preset bench && cmake --build --preset bench")

WINDOWS = Target(
    "windows", "build/bench-windows", ".exe",
    {"bench_log": ("bench_log", []), "bench_scratch": ("bench_scratch", []),
     "bench_hostinfo": ("bench_hostinfo", []),
     "threads_alone": ("bench_threads_win32", []),
     "threads_loaded": ("bench_threads_win32", ["--load=znutils.dll"])},
    [(what, subject, name.replace("bare write", "bare WriteFile")
      .replace("atomic exchange pair", "InterlockedExchange pair")
      .replace("malloc + free", "msvcrt malloc + free")
      .replace("empty call", "empty DLL call"), reference, *rest)
     for what, subject, name, reference, *rest in COMMON_ROWS + LOCK_ROWS + SCRATCH_AND_CACHE_ROWS]
    + [("thread create + join, DLL loaded", ("threads_loaded", "ThreadCreateJoin/loaded:znutils.dll/real_time"),
        "the same program without it", ("threads_alone", "ThreadCreateJoin/alone/real_time"), 1.05,
        explain_thread_noise)],
    "### The DLL under Wine",
    "scripts/mingw-benchmark.sh && cmake --preset bench-windows && "
    "cmake --build --preset bench-windows")


class Wine:
    """One persistent wineserver in the build tree's own prefix, for a whole run."""

    def __init__(self, build_dir):
        self.runner = os.path.join(build_dir, "wine-run")
        self.prefix = os.path.join(build_dir, "wineprefix")
        if not os.path.exists(self.runner):
            sys.exit(f"{self.runner} is missing: {WINDOWS.build_hint}")
        self.wineserver = "/usr/lib/wine/wineserver"
        if not os.path.exists(self.wineserver):
            self.wineserver = "wineserver"

    def __enter__(self):
        # Makes the prefix on first use and leaves the wineserver running.
        subprocess.run([self.runner, "cmd", "/c", "exit"], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exception):
        subprocess.run([self.wineserver, "-k"], env=dict(os.environ, WINEPREFIX=self.prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def command(self, program):
        return [self.runner, program]

    @staticmethod
    def path(unix_path):
        # Wine's Z: drive is the Unix root.
        return "Z:" + unix_path.replace("/", "\\")


class Native:
    def __enter__(self):
        return self

    def __exit__(self, *exception):
        pass

    def command(self, program):
        return [program]

    @staticmethod
    def path(unix_path):
        return unix_path


def run(host, program_path, arguments, repetitions):
    """One run of a program: every repetition's time of every benchmark, in ns.

    The results go through a file: under Wine the services that wine starts
    keep standard output open for as long as the wineserver runs.
    """
    with tempfile.TemporaryDirectory(prefix="zn-bench-") as folder:
        out = os.path.join(folder, "results.json")
        log = os.path.join(folder, "output.txt")
        with open(log, "w") as output:
            finished = subprocess.run(
                host.command(program_path) + arguments +
                [f"--benchmark_out={host.path(out)}", "--benchmark_out_format=json",
                 f"--benchmark_repetitions={repetitions}",
                 "--benchmark_enable_random_interleaving=true"],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        if finished.returncode != 0 or not os.path.exists(out):
            with open(log) as output:
                sys.stderr.write(output.read())
            sys.exit(f"{program_path} failed ({finished.returncode})")
        with open(out) as results_file:
            entries = json.load(results_file)["benchmarks"]

    results = {}
    for entry in entries:
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        name = entry["run_name"]
        if "items_per_second" in entry and "threads:8" in name:
            value = 1e9 / entry["items_per_second"]  # ns per line, all threads
        else:
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
            value = entry["real_time"] * scale
        results.setdefault(name, []).append(value)
    return results


def measure(target, bin_dir, rounds, repetitions):
    paths = {}
    for key, (program, arguments) in target.programs.items():
        path = os.path.join(bin_dir, program + target.suffix)
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: {target.build_hint}")
        paths[key] = (path, arguments)

    samples = {}
    host = Wine(os.path.dirname(os.path.abspath(bin_dir))) if target is WINDOWS else Native()
    with host:
        for round_index in range(rounds):
            for key, (path, arguments) in paths.items():
                print(f"[{target.name} {round_index + 1}/{rounds}] {key} ...", file=sys.stderr)
                for name, values in run(host, path, arguments, repetitions).items():
                    samples.setdefault((key, name), []).extend(values)
    return {key: statistics.median(values) for key, values in samples.items()}, samples


def table(target, measured, samples):
    rows = []
    for what, subject, reference_name, reference, goal, *explain in target.rows:
        if subject not in measured or reference not in measured:
            rows.append((what, "-", reference_name, "-", "-", goal_text(goal), "not run"))
            continue
        ratio = measured[subject] / measured[reference]
        verdict = "met"
        if ratio > goal:
            reason = explain[0](measured, samples) if explain else None
            verdict = "MISSED" + (f": {reason}" if reason else "")
        rows.append((what, ns_text(measured[subject]), reference_name,
                     ns_text(measured[reference]), ratio_text(ratio), goal_text(goal), verdict))
    return rows


def ns_text(ns):
    return f"{ns:.1f}" if ns < 1e4 else f"{ns:.0f}"


def ratio_text(ratio):
    # Two decimals, or two significant digits for a ratio far below 1.
    return f"{ratio:.2f}x" if ratio >= 0.1 else f"{ratio:.2g}x"


def goal_text(goal):
    return f"<= {goal:.1f}x" if round(goal, 1) == goal else f"<= {goal:.2f}x"


HEADER = ("operation", "ns", "against", "ns", "ratio", "goal", "")


def markdown(rows):
    return (["| " + " | ".join(HEADER) + " |", "|" + "---|" * len(HEADER)] +
            ["| " + " | ".join(row) + " |" for row in rows])


def plain(rows):
    widths = [max(len(str(r[i])) for r in rows + [HEADER]) for i in range(len(HEADER) - 1)]
    return ["  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)) + "  " + row[-1]
            for row in [HEADER] + rows]


def update_readme(tables):
    """Replaces each target's table under its heading in the performance section."""
    path = os.path.join(ROOT, "README.md")
    with open(path) as readme:
        lines = readme.read().split("\n")
    section = lines.index("## Performance")
    for target, rows in tables:
        heading = lines.index(target.heading, section)
        start = next(i for i in range(heading, len(lines)) if lines[i].startswith("| operation"))
        end = start
        while end < len(lines) and lines[end].startswith("|"):
            end += 1
        lines[start:end] = markdown(rows)
    with open(path, "w") as readme:
        readme.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?")
    parser.add_argument("--target", choices=["linux", "windows"], default="linux")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--update-readme", action="store_true")
    args = parser.parse_args()

    targets = [LINUX, WINDOWS] if args.update_readme else [
        LINUX if args.target == "linux" else WINDOWS]
    if args.bin_dir and len(targets) > 1:
        sys.exit("BIN_DIR names one target's programs; --update-readme runs both")

    tables = []
    for target in targets:
        bin_dir = args.bin_dir or os.path.join(ROOT, target.build_dir, "bin")
        tables.append((target, table(target, *measure(target, bin_dir, args.rounds,
                                                      args.repetitions))))

    if args.update_readme:
        update_readme(tables)
    missed = 0
    for target, rows in tables:
        if len(tables) > 1:
            print(target.heading.lstrip("# "))
        print("\n".join(markdown(rows) if args.markdown else plain(rows)))
        missed += sum(row[-1].startswith("MISSED") for row in rows)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
