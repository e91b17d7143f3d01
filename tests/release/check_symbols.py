#!/usr/bin/env python3
"""Symbolises the stripped, installed binaries from their symbol tree alone.

Installs the build tree twice, as a release ships it: stripped (the ordinary
install) and the "symbols" component into a folder of its own. Then, for the
library and zninfo, takes the addresses a crash dump would give (LogWrite's
from the export table, internal functions' from the symbol files), turns them
into function, source file and line with nothing but the stripped binary and
the symbol tree, as a customer's crash is symbolised, and checks that the
symbols are the binary's own: the build ID, the debug link, or the PDB's GUID
and age against the DLL's debug directory.

  check_symbols.py KIND BUILD_DIR WORK_DIR SOURCE_DIR CMAKE LLVM_SUFFIX [ADDR2LINE]
  KIND: elf (Linux), mingw or pdb (the MSVC ABI)
"""
import os
import re
import shutil
import subprocess
import sys

KIND, BUILD, WORK, SOURCE, CMAKE, SUFFIX = sys.argv[1:7]
ADDR2LINE = sys.argv[7] if len(sys.argv) > 7 else None
SOURCE_PATH = "/usr/src/znutils"  # the source tree's name in the debug info
failures = []


def run(*command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n{done.stdout}")
    return done.stdout


def llvm(tool, *args):
    return run(f"{tool}{SUFFIX}", *args)


def definition_line(relative, pattern):
    with open(os.path.join(SOURCE, relative), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            if re.match(pattern, line):
                return number
    sys.exit(f"no definition matching {pattern!r} in {relative}")


# (installed binary, [(function name as demangled, its symbol's pattern,
#   source file, pattern of its definition's line, from the exports?)])
if KIND == "elf":
    library, program = "lib/libznutils.so.1", "bin/zninfo"
else:
    library, program = "bin/znutils.dll", "bin/zninfo.exe"
LOG_WRITE = ("LogWrite(bool, char const", r"^(_Z8LogWrite|\?LogWrite@@)", "src/log/log_write.cpp",
             r"void LogWrite\(", True)
COMPOSE_LINE = ("zn::log::ComposeLine(char (&)", r"^(_ZN2zn3log11ComposeLineE|\?ComposeLine@log@zn@@)",
                "src/log/log_line.cpp",
                r"size_t ComposeLine\(", False)
VISIBLE = ("zn::zninfo::Visible(", r"^(_ZN2zn6zninfo7VisibleE|\?Visible@zninfo@zn@@)",
           "tools/zninfo/output/output.cpp",
           r"std::string Visible\(", False)
BINARIES = [(library, [LOG_WRITE, COMPOSE_LINE]), (program, [VISIBLE])]

stripped = os.path.join(WORK, "install")
symbols = os.path.join(WORK, "symbols")
if os.path.isdir(WORK):
    shutil.rmtree(WORK)
run(CMAKE, "--install", BUILD, "--prefix", stripped, "--strip")
run(CMAKE, "--install", BUILD, "--component", "symbols", "--prefix", symbols)
for root, _, files in os.walk(stripped):
    for name in files:
        if name.endswith((".debug", ".pdb")):
            failures.append(f"the ordinary install holds a symbol file: {os.path.join(root, name)}")


def symbol_addresses(symbol_file, pattern):
    """RVAs of the symbols matching pattern in a symbol file."""
    if KIND == "pdb":
        sections = [int(v, 16) for v in
                    re.findall(r"VirtualAddress: (0x[0-9A-F]+)", llvm("llvm-readobj", "--sections", dll))]
        found = []
        for name, section, offset in re.findall(r"S_PUB32 \[[^]]*\] `([^`]+)`\s+flags = function, "
                                                r"addr = ([0-9]+):([0-9]+)",
                                                llvm("llvm-pdbutil", "dump", "--publics", symbol_file)):
            if re.search(pattern, name):
                found.append(sections[int(section) - 1] + int(offset))
        return found
    found = []
    for line in llvm("llvm-nm", "--defined-only", symbol_file).splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tT" and re.search(pattern, parts[2]):
            found.append(int(parts[0], 16) - image_base)
    return found


def export_address(binary, pattern):
    if KIND == "elf":
        for line in llvm("llvm-nm", "-D", "--defined-only", binary).splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and re.search(pattern, parts[2]):
                return int(parts[0], 16)
    else:
        exports = llvm("llvm-readobj", "--coff-exports", binary)
        for name, rva in re.findall(r"Name: (\S+)\s+RVA: (0x[0-9A-F]+)", exports):
            if re.search(pattern, name):
                return int(rva, 16)
    sys.exit(f"{binary} exports nothing matching {pattern}")


# Where the stripped binaries and their symbols lie: the install and the
# symbols component; on Linux also the packages with their -dbgsym packages,
# as dpkg lays them out, whose symbols the tools find by the build ID alone.
TREES = [("install", stripped, os.path.join(symbols, "lib/debug"))]
if KIND == "elf":
    packages = os.path.join(WORK, "packages")
    run(os.path.join(os.path.dirname(CMAKE), "cpack"), "--config",
        os.path.join(BUILD, "CPackConfig.cmake"), "-B", packages)
    root = os.path.join(WORK, "root")
    for name in ("libznutils1", "zninfo", "libznutils1-dbgsym", "zninfo-dbgsym"):
        found = [entry for entry in os.listdir(packages)
                 if re.match(re.escape(name) + r"_[^_]+_[^_]+\.d?deb$", entry)]
        if len(found) != 1:
            sys.exit(f"cpack made no one package {name} in {packages}: {sorted(os.listdir(packages))}")
        run("dpkg-deb", "--extract", os.path.join(packages, found[0]), root)
    TREES.append(("packages", os.path.join(root, "usr"), os.path.join(root, "usr/lib/debug")))

for label, stripped, debug_dir in TREES:
    for relative, functions in BINARIES:
        binary = os.path.join(stripped, relative)
        sections = llvm("llvm-readobj", "--sections", binary)
        if re.search(r"Name: \.debug_info|Name: \.zdebug", sections):
            failures.append(f"{relative}: the installed binary keeps its debug info")
        image_base = 0
        if KIND == "elf":
            note = run("readelf", "-n", binary)
            build_id = re.search(r"Build ID: ([0-9a-f]+)", note)
            if not build_id:
                failures.append(f"{relative}: no build ID")
                continue
            symbol_file = os.path.join(debug_dir, ".build-id", build_id[1][:2],
                                       build_id[1][2:] + ".debug")
            # By the build ID alone: the binaries have no .gnu_debuglink.
            symbolise = ["llvm-symbolizer" + SUFFIX, "--obj=" + binary, "--relative-address",
                         "--debug-file-directory=" + debug_dir]
        else:
            headers = llvm("llvm-readobj", "--file-headers", "--coff-debug-directory", binary)
            image_base = int(re.search(r"ImageBase: (0x[0-9A-F]+)", headers)[1], 16)
            record = re.search(r"PDBGUID: \{([0-9A-F-]+)\}\s+PDBAge: ([0-9]+)\s+PDBFileName: (\S*)",
                               headers)
            if not record:
                failures.append(f"{relative}: no CodeView record (the identity debuggers match)")
                continue
            name = os.path.basename(relative)
            # As the user unpacks the symbols: the DLL with its symbol file.
            unpacked = os.path.join(WORK, "unpacked", name)
            os.makedirs(unpacked)
            dll = os.path.join(unpacked, name)
            shutil.copy(binary, dll)
            if KIND == "mingw":
                dump = run(f"{ADDR2LINE.replace('addr2line', 'objdump')}", "-s", "-j", ".gnu_debuglink", dll)
                # The section's bytes from the hex columns: the file name, NUL-ended.
                words = re.findall(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", dump, re.M)
                link = bytes.fromhex("".join(words).replace(" ", "")).split(b"\0")[0].decode()
                if link != name + ".debug":
                    failures.append(f"{relative}: no .gnu_debuglink to {name}.debug:\n{link}")
                symbol_file = os.path.join(symbols, "bin/.debug", name + ".debug")
                os.makedirs(os.path.join(unpacked, ".debug"))
                if os.path.exists(symbol_file):
                    shutil.copy(symbol_file, os.path.join(unpacked, ".debug"))
                symbolise = None  # addr2line, below
            else:
                pdb = os.path.splitext(name)[0] + ".pdb"
                if record[3] != pdb:
                    failures.append(f"{relative}: the DLL names its PDB {record[3]!r}, not {pdb!r}")
                age = format(int(record[2]), "X")
                symbol_file = os.path.join(symbols, pdb, record[1].replace("-", "") + age, pdb)
                if os.path.exists(symbol_file):
                    summary = llvm("llvm-pdbutil", "dump", "--summary", symbol_file)
                    if (f"GUID: {{{record[1]}}}" not in summary or
                            not re.search(rf"Age: {record[2]}\b", summary)):
                        failures.append(f"{pdb}: GUID and age differ from the DLL's "
                                        f"{{{record[1]}}} {record[2]}:\n{summary}")
                    shutil.copy(symbol_file, unpacked)
                symbolise = ["llvm-symbolizer" + SUFFIX, "--obj=" + dll, "--relative-address"]
        if not os.path.exists(symbol_file):
            failures.append(f"{relative}: no symbol file at {symbol_file}")
            continue

        for function, pattern, source, definition, exported in functions:
            rvas = [export_address(binary, pattern)] if exported else symbol_addresses(symbol_file, pattern)
            if not rvas:
                failures.append(f"{relative}: the symbols have no {function}")
                continue
            if symbolise:
                answer = run(*symbolise, hex(rvas[0])).splitlines()
            else:
                answer = run(ADDR2LINE, "-f", "-C", "-e", dll, hex(image_base + rvas[0])).splitlines()
            expected = f"{SOURCE_PATH}/{source}:{definition_line(source, definition)}"
            print(f"{label}: {relative} {hex(rvas[0])}: {' '.join(answer)}")
            if (len(answer) < 2 or not answer[0].startswith(function) or
                    not re.match(re.escape(expected) + r"(:|$)", answer[1])):
                failures.append(f"{label}: {relative} {hex(rvas[0])}: expected {function}... at {expected}, "
                                f"got {answer}")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
