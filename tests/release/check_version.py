#!/usr/bin/env python3
"""One version everywhere: the project's, in each place a user or a tool reads it.

  check_version.py KIND TOP_CMAKELISTS BUILD_DIR LIBRARY ZNINFO [EMULATOR]
  KIND: elf, mingw or msvc

The version is read from the top-level project() alone; the DLL's version
resource (its fixed numbers and its strings), the .so's file name and SONAME,
the CMake package's version file, the pkg-config file and zninfo --version
must all say it. zninfo --version also names the flavour and the identity of
its own binary (build ID or CodeView GUID and age), read here from the file.
"""
import os
import re
import struct
import subprocess
import sys

KIND, TOP, BUILD, LIBRARY, ZNINFO = sys.argv[1:6]
EMULATOR = sys.argv[6:]
failures = []

with open(TOP, encoding="utf-8") as top:
    version = re.search(r"project\(znutils VERSION ([0-9]+)\.([0-9]+)\.([0-9]+)", top.read())
if not version:
    sys.exit(f"no project(znutils VERSION x.y.z) in {TOP}")
major, minor, patch = (int(part) for part in version.groups())
text = f"{major}.{minor}.{patch}"


def expect(what, found, wanted):
    if found != wanted:
        failures.append(f"{what}: {found!r}, not {wanted!r}")


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


config = read(os.path.join(BUILD, "package/znutilsConfigVersion.cmake"))
expect("the CMake package's version", re.search(r'set\(PACKAGE_VERSION "([^"]*)"\)', config)[1], text)
pc = read(os.path.join(BUILD, "package/znutils.pc"))
expect("the pkg-config file's version", re.search(r"^Version: (.*)$", pc, re.M)[1], text)

binary = read(LIBRARY, "rb")
if KIND == "elf":
    expect("the library's file name", os.path.basename(LIBRARY), f"libznutils.so.{text}")
    dynamic = subprocess.run(["readelf", "-d", LIBRARY], stdout=subprocess.PIPE, text=True).stdout
    soname = re.search(r"\(SONAME\)\s+Library soname: \[([^]]*)\]", dynamic)
    expect("the SONAME", soname and soname[1], f"libznutils.so.{major}")
    notes = subprocess.run(["readelf", "-n", ZNINFO], stdout=subprocess.PIPE, text=True).stdout
    identity = re.search(r"Build ID: ([0-9a-f]+)", notes)
    identity = identity and identity[1]
    flavour = "linux"
else:
    # VS_FIXEDFILEINFO: its signature, then the file's and the product's
    # numbers as major<<16|minor, patch<<16|build.
    at = binary.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        failures.append("the DLL has no version resource")
    else:
        numbers = struct.unpack_from("<IIIIII", binary, at)[2:6]
        fixed = (numbers[0] >> 16, numbers[0] & 0xFFFF, numbers[1] >> 16, numbers[1] & 0xFFFF)
        expect("the DLL's FILEVERSION", fixed, (major, minor, patch, 0))
        product = (numbers[2] >> 16, numbers[2] & 0xFFFF, numbers[3] >> 16, numbers[3] & 0xFFFF)
        expect("the DLL's PRODUCTVERSION", product, (major, minor, patch, 0))
    for key in ("FileVersion", "ProductVersion"):
        # The string table in UTF-16: the key, padding to 4 bytes, the value.
        found = re.search(re.escape(key.encode("utf-16-le")) + rb"(?:\x00\x00)+((?:[^\x00]\x00)+)",
                          binary)
        expect(f"the DLL's {key} string", found and found[1].decode("utf-16-le"), text)
    readobj = subprocess.run([os.environ.get("LLVM_READOBJ", "llvm-readobj-19"), "--coff-debug-directory",
                              ZNINFO], stdout=subprocess.PIPE, text=True).stdout
    record = re.search(r"PDBGUID: \{([0-9A-F-]+)\}\s+PDBAge: ([0-9]+)", readobj)
    identity = record and record[1].replace("-", "") + format(int(record[2]), "X")
    flavour = "windows-msvc" if KIND == "msvc" else "windows-mingw"

answer = subprocess.run(EMULATOR + [ZNINFO, "--version"], stdout=subprocess.PIPE,
                        stderr=subprocess.STDOUT, text=True).stdout.strip()
expect("zninfo --version", answer, f"zninfo {text} ({flavour}, build {identity})")

print(f"version {text}: " + ("; ".join(failures) if failures else "the same everywhere"))
sys.exit(1 if failures else 0)
