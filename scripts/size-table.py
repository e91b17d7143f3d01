#!/usr/bin/env python3
"""size-table.py - measures the installed files and writes README's size table.

Builds what gets installed (the library and zninfo) of the three presets
that packages come from - release (Linux), windows-release (the mingw-w64 DLL)
and windows-msvc (the MSVC-ABI DLL) - each in the preset's own tree
(build/<preset>, configured by the preset if it is not there yet), installs
each twice, with and without --strip, as README says, and prints the table of
the installed files' sizes in bytes. A tree that the test command built
already costs nothing more; one built with the tests installs the same bytes
as one without (scripts/check-reproducible.sh compares them). The sizes
without --strip hold the tree's own path (the debug information names the
build folder), so they are measured where a preset puts its tree.

usage: scripts/size-table.py [--update-readme | --check] [--jobs N]

--update-readme replaces the table between README's size-table markers.
--check measures and exits 1, naming the rows, when README's table differs.
The windows-msvc tree takes the Microsoft STL's headers from ZN_MSVC_STL_DIR
when that is set, else from the toolchain's default place.
"""

import argparse
import os
import shutil
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
README = os.path.join(ROOT, "README.md")
BEGIN = "<!-- size-table: made by scripts/size-table.py --update-readme; do not edit by hand -->"
END = "<!-- /size-table -->"

# (preset, installed file, how the row names it)
ROWS = [
    ("windows-release", "bin/znutils.dll", "`bin/znutils.dll`"),
    ("windows-release", "bin/zninfo.exe", "`bin/zninfo.exe`"),
    ("release", "lib/libznutils.so.1.0.0", "`lib/libznutils.so.1.0.0`"),
    ("release", "bin/zninfo", "`bin/zninfo` (Linux)"),
    ("windows-msvc", "bin/znutils.dll", "`bin/znutils.dll` (windows-msvc)"),
    ("windows-msvc", "bin/zninfo.exe", "`bin/zninfo.exe` (windows-msvc)"),
]


def run(command):
    print("+ " + " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, cwd=ROOT, check=True, stdout=sys.stderr)


def build_and_install(preset, jobs):
    """The preset built; its stripped and unstripped install trees."""
    tree = os.path.join(ROOT, "build", preset)
    configure = ["cmake", "--preset", preset]
    targets = ["znutils", "zninfo"] + (["zninfo_manpage"] if preset == "release" else [])
    if preset == "windows-msvc" and os.environ.get("ZN_MSVC_STL_DIR"):
        configure.append("-DZN_MSVC_STL_DIR=" + os.environ["ZN_MSVC_STL_DIR"])
    # A tree of the test command's is built already: configuring it again
    # could change its cache, so it is only built.
    if not os.path.isfile(os.path.join(tree, "CMakeCache.txt")):
        run(configure)
    run(["cmake", "--build", tree, "-j", str(jobs), "--target"] + targets)
    prefixes = {}
    for kind, extra in (("stripped", ["--strip"]), ("unstripped", [])):
        prefix = os.path.join(tree, "install-" + kind)
        # Only the folder this script made for itself, below its own tree.
        if os.path.isdir(prefix) and not os.path.islink(prefix):
            shutil.rmtree(prefix)
        run(["cmake", "--install", tree, "--prefix", prefix] + extra)
        prefixes[kind] = prefix
    return prefixes


def readable(size):
    """KiB below a MiB, else MiB to a tenth; halves round up."""
    if size < 1024 * 1024:
        return "%d KiB" % ((size + 512) // 1024)
    return "%d.%d MiB" % divmod((size * 10 + 512 * 1024) // (1024 * 1024), 10)


def table(sizes):
    lines = ["| Installed file | with `--strip` | without |", "|---|---|---|"]
    for _, _, name in ROWS:
        stripped, unstripped = sizes[name]
        without = "the same" if unstripped == stripped else "{:,}".format(unstripped)
        lines.append("| {} | {:,} bytes ({}) | {} |".format(name, stripped, readable(stripped),
                                                             without))
    return "\n".join(lines)


def measure(jobs):
    prefixes = {}
    for preset in dict.fromkeys(preset for preset, _, _ in ROWS):
        prefixes[preset] = build_and_install(preset, jobs)
    sizes = {}
    for preset, path, name in ROWS:
        sizes[name] = tuple(
            os.path.getsize(os.path.join(prefixes[preset][kind], path))
            for kind in ("stripped", "unstripped"))
    return table(sizes)


def readme_table(text):
    begin = text.find(BEGIN)
    end = text.find(END)
    if begin < 0 or end < begin:
        sys.exit("README.md has no size-table markers")
    return begin + len(BEGIN), end


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--update-readme", action="store_true")
    group.add_argument("--check", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()

    measured = measure(arguments.jobs)
    print(measured)
    if not (arguments.update_readme or arguments.check):
        return
    with open(README, encoding="utf-8") as file:
        text = file.read()
    begin, end = readme_table(text)
    if arguments.check:
        written = text[begin:end].strip().splitlines()
        differing = [line for line in measured.splitlines() if line not in written]
        if differing:
            print("README's size table differs from the measurement in:\n" +
                  "\n".join(differing), file=sys.stderr)
            sys.exit(1)
        return
    with open(README, "w", encoding="utf-8") as file:
        file.write(text[:begin] + "\n" + measured + "\n" + text[end:])


if __name__ == "__main__":
    main()
