#!/usr/bin/env python3
"""bench-report.py - runs every benchmark of bench/ and prints the ratio tables.

Each row compares one of the library's operations with its floor or peer and
shows the goal beside the ratio. The rows of many writers run once per core
set (taskset), at 1 core, 2 cores and all cores by default, and report the
wall time and the CPU time of the whole process per line; the other rows run
on all cores. Every program runs once per round and core set, the rounds one
after the other, so that a change of machine load falls on both sides of a
ratio; within a program the repetitions of all benchmarks are interleaved.
Times are medians over all repetitions of all rounds; the rows of several
threads compare the time per line of all threads together.

usage: scripts/bench-report.py [BIN_DIR] [--target NAME] [--cores SET ...]
                               [--rounds N] [--repetitions N] [--locks]
                               [--markdown] [--update-readme]

--target linux (the default) runs build/bench/bin (cmake --preset bench &&
cmake --build --preset bench). --target windows runs the DLL's benchmarks of
build/bench-windows/bin under Wine, in that build tree's own prefix with one
persistent wineserver per core set (scripts/mingw-benchmark.sh, then
cmake --preset bench-windows && cmake --build --preset bench-windows).
--target windows-msvc does the same for the MSVC-ABI DLL in
build/bench-windows-msvc (scripts/mingw-benchmark.sh msvc, then the
bench-windows-msvc preset). BIN_DIR replaces the target's folder. --cores takes taskset core lists
("0", "0-1", "0-3") or "all", the cores this script may use itself; the
default is 0, 0-1 and all. --locks also runs bench_locks, the candidates for
the log's lock, and prints their table. --update-readme runs every target and
writes its tables into the performance section of docs/performance.md; with
--target, only that target's tables are run and replaced, and the others are
left as they are.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

DEFAULT_CORES = ["0", "0-1", "all"]
WRITERS = [1, 2, 4, 8, 16]
LOCK_GOAL = 1.2
# A one-core lock row whose rounds' ratios lie further apart than this runs
# again with this many times the repetitions.
SPREAD_LIMIT = 0.1
WIDE_REPETITIONS = 3


class Target:
    def __init__(self, name, build_dir, suffix, programs, rows, heading, build_hint, wine,
                 words):
        self.name = name
        self.build_dir = build_dir
        self.suffix = suffix
        self.programs = programs  # key: (executable, extra arguments)
        self.rows = rows  # single-thread rows, run on all cores
        self.heading = heading  # the docs/performance.md heading the tables sit under
        self.build_hint = build_hint
        self.wine = wine
        self.words = words  # how this target names the floors of the lock rows


# Programs whose rows of many writers run at every core set, and the benchmarks
# of them that do.
THREADED = {"bench_log": "^(LogLineToFile|BareWrite|BareWriteUnderLock)/"}


def threaded(name, threads):
    return ("bench_log", f"{name}/process_time/real_time/threads:{threads}")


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


# A row: what, (program, benchmark), reference name, (program, reference), goal,
# and optionally a function of the medians and the samples that explains a miss.
COMMON_ROWS = [
    ("logging off, unforced call", ("bench_log", "LogOff"),
     "empty call", ("bench_log", "EmptyCall"), 2.0),
    ("line written to the log file", threaded("LogLineToFile", 1),
     "bare write", threaded("BareWrite", 1), 1.3),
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
        ("line written to the log file", threaded("LogLineToFile", 1),
         "spdlog, flushed", ("bench_log", "SpdlogFlushedLine/real_time/threads:1"), 1.0),
    ] + SCRATCH_AND_CACHE_ROWS,
    "### Linux shared library",
    "cmake --preset bench && cmake --build --preset bench",
    False, {"bare": "bare write", "lock": "bare write in a pthread mutex"})


def wine_target(name, build_dir, heading, build_hint, c_runtime):
    """A flavour of the DLL, run under Wine from its own build tree.

    Both flavours have the same rows against the same floors; malloc and free
    are those of the C runtime that the flavour's DLL imports (c_runtime).
    """
    return Target(
        name, build_dir, ".exe",
        {"bench_log": ("bench_log", []), "bench_scratch": ("bench_scratch", []),
         "bench_hostinfo": ("bench_hostinfo", []),
         "threads_alone": ("bench_threads_win32", []),
         "threads_loaded": ("bench_threads_win32", ["--load=znutils.dll"])},
        [(what, subject, words.replace("bare write", "bare WriteFile")
          .replace("atomic exchange pair", "InterlockedExchange pair")
          .replace("malloc + free", f"{c_runtime} malloc + free")
          .replace("empty call", "empty DLL call"), reference, *rest)
         for what, subject, words, reference, *rest in COMMON_ROWS + SCRATCH_AND_CACHE_ROWS]
        + [("thread create + join, DLL loaded",
            ("threads_loaded", "ThreadCreateJoin/loaded:znutils.dll/real_time"),
            "the same program without it", ("threads_alone", "ThreadCreateJoin/alone/real_time"),
            1.05, explain_thread_noise)],
        heading, build_hint, True,
        {"bare": "bare WriteFile", "lock": "bare WriteFile in a plain critical section"})


WINDOWS = wine_target(
    "windows", "build/bench-windows", "### The DLL under Wine",
    "scripts/mingw-benchmark.sh && cmake --preset bench-windows && "
    "cmake --build --preset bench-windows", "msvcrt")

WINDOWS_MSVC = wine_target(
    "windows-msvc", "build/bench-windows-msvc", "### The MSVC-ABI DLL under Wine",
    "scripts/mingw-benchmark.sh msvc && cmake --preset bench-windows-msvc && "
    "cmake --build --preset bench-windows-msvc", "UCRT")

TARGETS = {target.name: target for target in (LINUX, WINDOWS, WINDOWS_MSVC)}


class CoreSet:
    """The cores a program runs on: a taskset list, or all this script may use."""

    def __init__(self, text):
        own = sorted(os.sched_getaffinity(0))
        self.cores = own if text == "all" else parse_cores(text)
        missing = set(self.cores) - set(own)
        if missing:
            sys.exit(f"--cores {text}: this script may not use core(s) "
                     f"{', '.join(map(str, sorted(missing)))}")
        self.text = ",".join(map(str, self.cores))
        count = len(self.cores)
        words = f"{count} core" + ("s" if count > 1 else "")
        self.label = f"all: {words} ({span(self.cores)})" if text == "all" else words

    def prefix(self):
        return ["taskset", "-c", self.text]


def parse_cores(text):
    cores = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        cores.extend(range(int(first), int(last or first) + 1))
    return sorted(set(cores))


def span(cores):
    return f"{cores[0]}-{cores[-1]}" if cores == list(range(cores[0], cores[-1] + 1)) else \
        ",".join(map(str, cores))


class Wine:
    """One persistent wineserver in the build tree's own prefix, per core set.

    The server and the services it starts run on the cores measured, so that
    "1 core" holds for everything the program waits on.
    """

    def __init__(self, build_dir, cores, build_hint):
        self.runner = os.path.join(build_dir, "wine-run")
        self.prefix = os.path.join(build_dir, "wineprefix")
        self.cores = cores
        if not os.path.exists(self.runner):
            sys.exit(f"{self.runner} is missing: {build_hint}")
        self.wineserver = "/usr/lib/wine/wineserver"
        if not os.path.exists(self.wineserver):
            self.wineserver = "wineserver"

    def stop(self):
        subprocess.run([self.wineserver, "-k"], env=dict(os.environ, WINEPREFIX=self.prefix),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        subprocess.run([self.wineserver, "-w"], env=dict(os.environ, WINEPREFIX=self.prefix),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def __enter__(self):
        # A server left from another core set would serve this one from there.
        self.stop()
        # Makes the prefix on first use and leaves the wineserver running.
        subprocess.run(self.cores.prefix() + [self.runner, "cmd", "/c", "exit"], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exception):
        self.stop()

    def command(self, program):
        return self.cores.prefix() + [self.runner, program]

    @staticmethod
    def path(unix_path):
        # Wine's Z: drive is the Unix root.
        return "Z:" + unix_path.replace("/", "\\")


class Native:
    def __init__(self, cores):
        self.cores = cores

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        pass

    def command(self, program):
        return self.cores.prefix() + [program]

    @staticmethod
    def path(unix_path):
        return unix_path


def run(host, program_path, arguments, repetitions):
    """One run of a program: every repetition's (wall, CPU) of every benchmark, in ns.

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
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
        # With several threads both are per line of all threads together; with
        # process_time the CPU time is that of the whole process.
        results.setdefault(entry["run_name"], []).append(
            (entry["real_time"] * scale, entry["cpu_time"] * scale))
    return results


def measure(target, bin_dir, core_sets, rounds, repetitions, locks):
    """Medians, samples and each round's samples, keyed by (core set label,
    program key, benchmark).

    Everything runs on the last core set; the other sets run only the rows of
    many writers (and the lock candidates). A one-core set whose lock row's
    rounds spread wider than SPREAD_LIMIT runs all its rounds again with
    WIDE_REPETITIONS times the repetitions, which replace the first ones.
    """
    programs = dict(target.programs)
    if locks:
        programs["bench_locks"] = ("bench_locks", [])
    paths = {}
    for key, (program, arguments) in programs.items():
        path = os.path.join(bin_dir, program + target.suffix)
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: {target.build_hint}")
        paths[key] = (path, arguments)

    by_round = {}

    def run_set(cores, round_index, count, only_threaded):
        everything = cores is core_sets[-1] and not only_threaded
        host = (Wine(os.path.dirname(os.path.abspath(bin_dir)), cores, target.build_hint)
                if target.wine
                else Native(cores))
        with host:
            for key, (path, arguments) in paths.items():
                if not everything and key not in THREADED and key != "bench_locks":
                    continue
                if only_threaded and key not in THREADED:
                    continue
                extra = [] if everything or key not in THREADED else [
                    f"--benchmark_filter={THREADED[key]}"]
                print(f"[{target.name} {round_index + 1}/{rounds} {cores.label}] {key} "
                      f"({count} repetitions) ...", file=sys.stderr)
                for name, values in run(host, path, arguments + extra, count).items():
                    by_round.setdefault((cores.label, key, name), {})[round_index] = values

    for round_index in range(rounds):
        for cores in core_sets:
            run_set(cores, round_index, repetitions, False)

    notes = {}
    for cores in core_sets:
        if len(cores.cores) != 1:
            continue
        spread = lock_spread(lock_runs(cores.label, by_round))
        if spread is None or spread <= SPREAD_LIMIT:
            continue
        more = repetitions * WIDE_REPETITIONS
        notes[cores.label] = (f"its rounds of {repetitions} repetitions spread over "
                              f"{spread:.2f}x, wider than {SPREAD_LIMIT:.1f}x: measured again "
                              f"with {more} a round")
        print(f"{target.name}, {cores.label}: {notes[cores.label]}", file=sys.stderr)
        for name in [key for key in by_round if key[0] == cores.label and key[1] in THREADED
                     and re.match(THREADED[key[1]], key[2])]:
            del by_round[name]
        for round_index in range(rounds):
            run_set(cores, round_index, more, True)

    samples = {key: [value for index in sorted(rounds_of) for value in rounds_of[index]]
               for key, rounds_of in by_round.items()}
    medians = {key: (statistics.median(v[0] for v in values),
                     statistics.median(v[1] for v in values))
               for key, values in samples.items()}
    return medians, samples, by_round, notes


def lock_runs(label, by_round):
    """Each round's (wall, CPU) ratio of the library's 8 writers to the plain
    lock's, from the medians of that round's repetitions."""
    library = by_round.get((label,) + threaded("LogLineToFile", 8), {})
    plain = by_round.get((label,) + threaded("BareWriteUnderLock", 8), {})
    runs = []
    for index in sorted(set(library) & set(plain)):
        ours, theirs = library[index], plain[index]
        runs.append((statistics.median(v[0] for v in ours) / statistics.median(v[0] for v in theirs),
                     statistics.median(v[1] for v in ours) / statistics.median(v[1] for v in theirs)))
    return runs


def lock_spread(runs):
    """The widest distance between two rounds' ratios, wall or CPU."""
    if len(runs) < 2:
        return None
    return max(max(r[i] for r in runs) - min(r[i] for r in runs) for i in (0, 1))


def explain_noise(subject, reference, measured, samples):
    """A miss no larger than the spread of the repetitions: half the distance
    between the quartiles of the row's own repetitions, relative to their
    median."""
    values = sorted(samples.get(subject, []))
    if len(values) < 4:
        return None
    quartiles = statistics.quantiles(values, n=4)
    spread = (quartiles[2] - quartiles[0]) / 2 / statistics.median(values)
    excess = measured[subject] / measured[reference] - 1
    words = "within the noise" if excess <= spread else "beyond the noise"
    return (f"{words}: the row's own repetitions spread over +-{spread * 100:.0f}% (half the "
            f"distance between their quartiles) on a machine shared while measured")


def single_table(target, all_cores, medians, samples):
    measured = {key[1:]: value[0] for key, value in medians.items() if key[0] == all_cores}
    walls = {key[1:]: [v[0] for v in values] for key, values in samples.items()
             if key[0] == all_cores}
    rows = []
    for what, subject, reference_name, reference, goal, *explain in target.rows:
        if subject not in measured or reference not in measured:
            rows.append((what, "-", reference_name, "-", "-", goal_text(goal), "not run"))
            continue
        ratio = measured[subject] / measured[reference]
        verdict = "met"
        if ratio > goal:
            reason = (explain[0](measured, walls) if explain else
                      explain_noise(subject, reference, measured, walls))
            verdict = "MISSED" + (f": {reason}" if reason else "")
        rows.append((what, ns_text(measured[subject]), reference_name,
                     ns_text(measured[reference]), ratio_text(ratio), goal_text(goal), verdict))
    return rows


def lock_table(target, core_sets, medians, by_round, notes):
    """8 writers of the library against the bare write and the plain lock, per
    core set. The ratios are the medians of the rounds' ratios, each round's
    beside them."""
    rows = []
    for cores in core_sets:
        library = medians.get((cores.label,) + threaded("LogLineToFile", 8))
        bare = medians.get((cores.label,) + threaded("BareWrite", 8))
        plain = medians.get((cores.label,) + threaded("BareWriteUnderLock", 8))
        runs = lock_runs(cores.label, by_round)
        if library is None or bare is None or plain is None or not runs:
            rows.append((cores.label,) + ("-",) * 9 + (goal_text(LOCK_GOAL), "not run"))
            continue
        wall = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        verdict = "met"
        if wall > LOCK_GOAL or cpu > LOCK_GOAL:
            verdict = "MISSED: " + explain_lock_miss(cores, medians, library, plain)
        if cores.label in notes:
            verdict += "; " + notes[cores.label]
        spread = lock_spread(runs)
        if spread is not None and spread > SPREAD_LIMIT:
            verdict += (f"; the rounds spread over {spread:.2f}x, wider than "
                        f"{SPREAD_LIMIT:.1f}x")
        runs_text = ", ".join(f"{r[0]:.2f} / {r[1]:.2f}" for r in runs)
        rows.append((cores.label, ns_text(library[0]), ns_text(library[1]), ns_text(bare[0]),
                     ns_text(bare[1]), ns_text(plain[0]), ns_text(plain[1]), ratio_text(wall),
                     ratio_text(cpu), runs_text, goal_text(LOCK_GOAL), verdict))
    return rows


def explain_lock_miss(cores, medians, library, plain):
    """What the library's 8 writers spend above the plain lock, beside what one
    writer alone spends above its bare write on the same cores: the message's
    formatting and the line's composition, which run outside the lock."""
    one = medians.get((cores.label,) + threaded("LogLineToFile", 1))
    bare = medians.get((cores.label,) + threaded("BareWrite", 1))
    words = (f"{library[0] - plain[0]:+.0f} ns wall and {library[1] - plain[1]:+.0f} ns CPU a "
             f"line above the plain lock")
    if one is None or bare is None:
        return words
    return (words + f"; one writer alone spends {one[1] - bare[1]:+.0f} ns CPU a line above "
            f"its bare write, formatting outside the lock")


def lock_header(target):
    return ("cores", "8 threads: wall ns/line", "CPU ns/line", f"{target.words['bare']}: wall",
            "CPU", f"{target.words['lock']}: wall", "CPU", "wall ratio", "CPU ratio",
            "each round: wall / CPU", "goal", "")


def scaling_table(core_sets, medians):
    """Lines per second and CPU per line of 1 to 16 writers, per core set of 2 or more."""
    sets = [cores for cores in core_sets if len(cores.cores) > 1]
    rows = []
    for writers in WRITERS:
        row = [str(writers)]
        for cores in sets:
            one = medians.get((cores.label,) + threaded("LogLineToFile", 1))
            many = medians.get((cores.label,) + threaded("LogLineToFile", writers))
            if one is None or many is None:
                row += ["-", "-", "-"]
                continue
            row += [f"{1e9 / many[0]:,.0f}", ns_text(many[1]), ratio_text(one[0] / many[0])]
        rows.append(tuple(row))
    header = ("writers",) + sum(((f"{cores.label}: lines/s", "CPU ns/line", "against 1 writer")
                                 for cores in sets), ())
    return header, rows


def candidates_table(core_sets, medians):
    names = sorted({key[2].split("/")[0] for key in medians if key[1] == "bench_locks"})
    header = ("lock", "cores") + sum(((f"{n}: wall", "CPU") for n in WRITERS), ())
    rows = []
    for name in names:
        for cores in core_sets:
            row = [name, cores.label]
            for writers in WRITERS:
                value = medians.get((cores.label, "bench_locks",
                                     f"{name}/process_time/real_time/threads:{writers}"))
                row += [ns_text(value[0]), ns_text(value[1])] if value else ["-", "-"]
            rows.append(tuple(row))
    return header, rows


def ns_text(ns):
    return f"{ns:.1f}" if ns < 1e4 else f"{ns:.0f}"


def ratio_text(ratio):
    # Two decimals, or two significant digits for a ratio far below 1.
    return f"{ratio:.2f}x" if ratio >= 0.1 else f"{ratio:.2g}x"


def goal_text(goal):
    return f"<= {goal:.1f}x" if round(goal, 1) == goal else f"<= {goal:.2f}x"


SINGLE_HEADER = ("operation", "ns", "against", "ns", "ratio", "goal", "")


def markdown(header, rows):
    return (["| " + " | ".join(header) + " |", "|" + "---|" * len(header)] +
            ["| " + " | ".join(row) + " |" for row in rows])


def plain(header, rows):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header) - 1)]
    return ["  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)) + "  " + row[-1]
            for row in [header] + rows]


def update_readme(reports):
    """Replaces each table under its target's heading, found by its first column."""
    path = os.path.join(ROOT, "docs", "performance.md")
    with open(path) as readme:
        lines = readme.read().split("\n")
    section = lines.index("## Performance")
    for target, tables in reports:
        heading = lines.index(target.heading, section)
        for header, rows in tables:
            first = "| " + header[0] + " |"
            start = next(i for i in range(heading, len(lines)) if lines[i].startswith(first))
            end = start
            while end < len(lines) and lines[end].startswith("|"):
                end += 1
            lines[start:end] = markdown(header, rows)
    with open(path, "w") as readme:
        readme.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?")
    parser.add_argument("--target", choices=sorted(TARGETS))
    parser.add_argument("--cores", nargs="+", default=DEFAULT_CORES)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--locks", action="store_true")
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--update-readme", action="store_true")
    args = parser.parse_args()

    if args.target:
        targets = [TARGETS[args.target]]
    else:
        targets = list(TARGETS.values()) if args.update_readme else [LINUX]
    if args.bin_dir and len(targets) > 1:
        sys.exit("BIN_DIR names one target's programs; --update-readme runs them all "
                 "unless --target names one")
    core_sets = [CoreSet(text) for text in args.cores]

    reports = []
    for target in targets:
        bin_dir = args.bin_dir or os.path.join(ROOT, target.build_dir, "bin")
        medians, samples, by_round, notes = measure(target, bin_dir, core_sets, args.rounds,
                                                    args.repetitions, args.locks)
        tables = [(SINGLE_HEADER, single_table(target, core_sets[-1].label, medians, samples)),
                  (lock_header(target), lock_table(target, core_sets, medians, by_round, notes)),
                  scaling_table(core_sets, medians)]
        if args.locks:
            tables.append(candidates_table(core_sets, medians))
        reports.append((target, tables))

    if args.update_readme:
        update_readme([(target, tables[:3]) for target, tables in reports])
    missed = 0
    for target, tables in reports:
        print(target.heading.lstrip("# "))
        for header, rows in tables:
            print("\n".join(markdown(header, rows) if args.markdown else plain(header, rows)))
            print()
            missed += sum(row[-1].startswith("MISSED") for row in rows)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
