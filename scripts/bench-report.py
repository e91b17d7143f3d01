#!/usr/bin/env python3
"""bench-report.py - runs every benchmark of bench/ and prints the ratio table.

Each row compares one of the library's operations with its floor or peer and
shows the goal beside the ratio. Times are medians over repetitions; the
8-thread rows compare throughput (lines per second of all threads together).

usage: scripts/bench-report.py [BIN_DIR] [--repetitions N] [--markdown] [--update-readme]
BIN_DIR defaults to build/bench/bin (cmake --preset bench && cmake --build --preset bench).
--update-readme writes the table into the README's performance section.
"""

import argparse
import json
import os
import subprocess
import sys

RATIOS = [
    # what, (program, benchmark), (program, reference), reference name, goal
    ("logging off, unforced call", ("bench_log", "LogOff"),
     ("bench_log", "EmptyCall"), "empty call", 2.0),
    ("line written to the log file", ("bench_log", "LogLineToFile/real_time/threads:1"),
     ("bench_log", "BareWrite/real_time/threads:1"), "bare write", 1.3),
    ("line written to the log file", ("bench_log", "LogLineToFile/real_time/threads:1"),
     ("bench_log", "SpdlogFlushedLine/real_time/threads:1"), "spdlog, flushed", 1.0),
    ("8 threads writing lines", ("bench_log", "LogLineToFile/real_time/threads:8"),
     ("bench_log", "BareWrite/real_time/threads:8"), "8 threads, bare write", 1.3),
    ("scratch lend and release", ("bench_scratch", "BM_LendAndRelease"),
     ("bench_scratch", "BM_BareExchangePair"), "atomic exchange pair", 2.0),
    ("scratch lend and release", ("bench_scratch", "BM_LendAndRelease"),
     ("bench_scratch", "BM_MallocFreeSameClass"), "malloc + free, same size", 1.0),
    ("cached capture-2D check", ("bench_hostinfo", "BM_CachedCapture2DCheck"),
     ("bench_hostinfo", "BM_EmptyCall"), "empty call", 1.5),
    ("cached znGetGraphicsCardType", ("bench_hostinfo", "BM_CachedGraphicsCardType"),
     ("bench_hostinfo", "BM_EmptyCall"), "empty call", 1.5),
]


def run(program_path, repetitions):
    output = subprocess.run(
        [program_path, "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    results = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        name = entry["run_name"]
        if "items_per_second" in entry and "threads:8" in name:
            results[name] = 1e9 / entry["items_per_second"]  # ns per line, all threads
        else:
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
            results[name] = entry["real_time"] * scale
    return results


def update_readme(table):
    """Replaces the table under the README's performance heading."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
    with open(path) as readme:
        lines = readme.read().split("\n")
    section = lines.index("## Performance")
    start = next(i for i in range(section, len(lines)) if lines[i].startswith("| operation"))
    end = start
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    lines[start:end] = table
    with open(path, "w") as readme:
        readme.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir", nargs="?", default="build/bench/bin")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--update-readme", action="store_true")
    args = parser.parse_args()

    programs = sorted({row[1][0] for row in RATIOS} | {row[2][0] for row in RATIOS})
    measured = {}
    for program in programs:
        path = os.path.join(args.bin_dir, program)
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: cmake --preset bench && cmake --build --preset bench")
        print(f"running {program} ...", file=sys.stderr)
        for name, value in run(path, args.repetitions).items():
            measured[(program, name)] = value

    rows = []
    failed = 0
    for what, subject, reference, reference_name, goal in RATIOS:
        if subject not in measured or reference not in measured:
            rows.append((what, "-", reference_name, "-", "-", f"<= {goal:.1f}x", "not run"))
            continue
        ratio = measured[subject] / measured[reference]
        met = ratio <= goal
        failed += not met
        rows.append((what, f"{measured[subject]:.1f}", reference_name,
                     f"{measured[reference]:.1f}", f"{ratio:.2f}x", f"<= {goal:.1f}x",
                     "met" if met else "MISSED"))

    header = ("operation", "ns", "against", "ns", "ratio", "goal", "")
    if args.update_readme:
        update_readme(["| " + " | ".join(header) + " |", "|" + "---|" * len(header)] +
                      ["| " + " | ".join(row) + " |" for row in rows])
    if args.markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in rows:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
        for row in [header] + rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
