#!/usr/bin/env python3
"""The DLL's binary interface against a baseline file of its flavour.

  check_abi_coff.py BASELINE LLVM_READOBJ DLL [--update] -- LAYOUT_CLIENT...

The interface is the export names (decorated, as that compiler's clients
bind them) and the layouts of the shared records, sizes and offsets, as the
layout client, compiled by the same compiler from the header's own asserts,
prints them. A removed export or a changed size or offset is incompatible:
it fails, naming it, and needs a new major version. A new export or a new
record is a compatible addition: it passes, saying so (a new minor version;
the baseline is renewed with --update when it is released).
"""
import re
import subprocess
import sys

separator = sys.argv.index("--")
baseline, readobj, dll = sys.argv[1:4]
update = "--update" in sys.argv[4:separator]
client = sys.argv[separator + 1:]


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n{done.stdout}")
    return done.stdout


current = {}
for name in re.findall(r"^ *Name: (\S+)$", run([readobj, "--coff-exports", dll]), re.M):
    current[f"export {name}"] = ""
for line in run(client).splitlines():
    key, _, value = line.strip().rpartition(" ")
    if key:
        current[key] = value

if update:
    with open(baseline, "w", encoding="utf-8", newline="\n") as out:
        for key in sorted(current):
            out.write(f"{key} {current[key]}".rstrip() + "\n")
    sys.exit(0)

kept = {}
with open(baseline, encoding="utf-8") as f:
    for line in f:
        line = line.rstrip("\n")
        if line.startswith("export "):
            kept[line] = ""
        elif line:
            key, _, value = line.rpartition(" ")
            kept[key] = value

incompatible = [f"removed: {key}" for key in kept if key not in current]
incompatible += [f"changed: {key} was {kept[key]}, is {current[key]}"
                 for key in kept if key in current and current[key] != kept[key]]
added = [key for key in current if key not in kept]
for line in incompatible:
    print("INCOMPATIBLE", line)
for key in added:
    print("ADDED", key, current[key])
if incompatible:
    print("FAILED: an incompatible change of the binary interface: it needs a new major version "
          "and a new baseline")
    sys.exit(1)
print("a compatible addition: a new minor version" if added else "the interface is the baseline's")
