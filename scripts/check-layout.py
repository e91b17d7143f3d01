#!/usr/bin/env python3
"""check-layout.py - the library's and zninfo's folders and the includes between them.

Lists every include from one folder into another, in src/ and in
tools/zninfo/, and fails (exit 1) when one runs against the layouts that
docs/library-design.md and docs/zninfo-design.md draw.

src/ (the library):
  - a folder includes only the folders below it in LIBRARY_LAYERS (base at
    the bottom, then platform, paths, settings; log, hostinfo, guest and
    scratch side by side, none including another; module on top);
  - only the folders in PUBLIC_HEADER_USERS include the public header;
  - only a platform's own files (platform/win32/, platform/posix/, *_win32,
    *_posix) include an operating system's header;
  - the log file's name ("gpu-...") is spelled in paths/ alone.
tools/zninfo/ (zninfo):
  - a folder includes only the folders below it in LAYERS (host and output
    at the bottom, the commands at the top, main.cpp above them all);
  - of the library's sources it includes only those it links: the core
    (base/, paths/, the settings' parser and decoding) and the platform's
    header;
  - only host/ and a platform's own files (*_win32.cpp, *_posix.cpp,
    *_wgl.cpp, *_egl.cpp, *_win32.h) include an operating system's header;
  - no text of its own spells the log file's name: it asks paths/ for it.
Both:
  - outside the platform halves (and zninfo's host/), an angle-bracket
    include names a C or C++ standard header or a listed library
    (nlohmann-json, CLI11); the project's own headers are included in quotes,
    from their tree's root, never by a relative path;
  - every file sits in one of the folders (zninfo's main.cpp alone at the top);
  - every file opens with its one-line purpose ("// name - ...");
  - no file but src/base/compiler.h tells compilers apart.

  scripts/check-layout.py              the lists, then the verdict
  scripts/check-layout.py --quiet      the verdict only
  scripts/check-layout.py --self-test  plants each kind of fault in a copy of
                                       the tree and fails unless it is caught
"""

import pathlib
import re
import shutil
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
ZNINFO = ROOT / "tools" / "zninfo"
SRC = ROOT / "src"

# The library's folders, each with the folders it may include (its own always).
LIBRARY_LAYERS = {
    "base": [],
    "platform": ["base"],
    "paths": ["base", "platform"],
    "settings": ["base", "platform", "paths"],
    "log": ["base", "platform", "paths", "settings"],
    "hostinfo": ["base", "platform", "paths", "settings"],
    "guest": ["base", "platform", "paths", "settings"],
    "scratch": ["base", "platform", "paths", "settings"],
    "module": ["base", "platform", "paths", "settings", "log", "hostinfo", "guest", "scratch"],
}
# The folders whose files implement exports or read the exported records.
PUBLIC_HEADER_USERS = {"settings", "log", "hostinfo", "guest", "scratch", "module"}
# What zninfo links of the library, and so may include.
CORE_HEADERS = re.compile(
    r"^(base/[a-z_]+\.h|platform/platform\.h|paths/[a-z_]+\.h|"
    r"settings/settings_(file|decode)\.h)$")
# A spelling that tells one compiler from another.
COMPILER_FACT = re.compile(
    r"\b(_MSC_VER|__GNUC__|__clang__|__attribute__|__declspec|__builtin_\w+|__atomic_\w+|"
    r"__BYTE_ORDER__|__has_feature|__SANITIZE_\w+|__pragma|_Pragma)\b|gnu::|"
    r"#\s*pragma\s+(GCC|clang|warning)")
COMPILER_FILE = SRC / "base" / "compiler.h"
# A text that spells the log file's name (its prefix), outside a comment.
LOG_NAME_TEXT = re.compile(r'"[^"]*gpu-')

# Each folder with the folders it may include (its own always).
LAYERS = {
    "host": [],
    "output": [],
    "machine": ["host", "output"],
    "logs": ["host", "output"],
    "settings": ["host", "output"],
    "report": ["host", "output", "machine", "logs", "settings"],
    "commands": ["host", "output", "machine", "logs", "settings", "report"],
}
TOP = "main.cpp"  # may include every folder

# Headers of an operating system or of its windowing and OpenGL layers.
OS_HEADER = re.compile(
    r"^(windows|winternl|winioctl|winnt|shlobj|shellapi|knownfolders|sddl|aclapi|dxgi|"
    r"shellscalingapi|tlhelp32|psapi|io|direct|unistd|dlfcn|fcntl|dirent|pwd|grp|link|elf|"
    r"termios|signal|poll|spawn|langinfo|(sys|linux|EGL|GL|X11)/.*)\.h$"
)
PLATFORM_FILE = re.compile(r"_(win32|posix|wgl|egl)\.(cpp|h)$")
# What a portable file may include in angle brackets: the C and C++ standard
# headers and the libraries the build lists; anything else is the system's,
# and belongs in host/ or a platform half.
STANDARD_HEADERS = set("""
    assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h
    math.h setjmp.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h
    stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h wchar.h wctype.h
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
    concepts condition_variable coroutine deque exception execution expected filesystem
    format forward_list fstream functional future initializer_list iomanip ios iosfwd
    iostream istream iterator latch limits list locale map memory memory_resource mutex new
    numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
    streambuf string string_view syncstream system_error thread tuple type_traits typeindex
    typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())
LISTED_LIBRARIES = re.compile(r"^(nlohmann/[a-z_/]+\.hpp|CLI/[A-Za-z_/]+\.hpp)$")
# The compiler's own interfaces, which src/base/compiler.h and the
# sanitizers' hooks of src/base/ name.
COMPILER_HEADERS = {"intrin.h", "cpuid.h", "sanitizer/lsan_interface.h"}


def angle_include_fault(name, own, system_allowed, compiler_allowed):
    """What is wrong with `#include <name>`, or None."""
    if own:
        return (f"includes <{name}>, the project's own header, in angle brackets: "
                f"write \"{name}\"")
    if system_allowed or name in STANDARD_HEADERS or LISTED_LIBRARIES.match(name):
        return None
    if compiler_allowed and name in COMPILER_HEADERS:
        return None
    return (f"includes <{name}>, which is neither a C or C++ standard header nor a listed "
            "library (nlohmann-json, CLI11): a system's header belongs in a platform half")


def relative_include_fault(name):
    """What is wrong with `#include "name"` if it runs by a relative path, or None."""
    if name.startswith("./") or name.startswith("../") or "/../" in name or "/./" in name:
        return (f"includes \"{name}\" by a relative path: name it from its tree's root "
                "(\"zninfo/...\", or the library's folder)")
    return None
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    rel = path.relative_to(ZNINFO)
    return rel.parts[0] if len(rel.parts) > 1 else None


def code_of(line):
    """The line without a // comment (a comment's text may name anything)."""
    return line.split("//", 1)[0]


def check_common(path, rel, lines, faults):
    if not lines or not lines[0].startswith(f"// {path.name} - "):
        faults.append(f"{rel}: does not open with \"// {path.name} - \" and its purpose")
    if path != COMPILER_FILE:
        for number, line in enumerate(lines, 1):
            fact = COMPILER_FACT.search(code_of(line))
            if fact:
                faults.append(f"{rel}:{number}: {fact.group(0)} tells compilers apart: "
                              "say it in src/base/compiler.h")


def check_library(faults, arrows):
    files = sorted(p for p in SRC.rglob("*") if p.is_file() and p.suffix in (".cpp", ".h"))
    for path in files:
        rel = path.relative_to(ROOT).as_posix()
        parts = path.relative_to(SRC).parts
        folder = parts[0] if len(parts) > 1 else None
        if folder not in LIBRARY_LAYERS:
            faults.append(f"{rel}: not in a folder of the library's layout")
            continue
        lines = path.read_text(encoding="utf-8").splitlines()
        check_common(path, rel, lines, faults)
        platform_half = (folder == "platform" and len(parts) > 2) or PLATFORM_FILE.search(path.name)
        for number, line in enumerate(lines, 1):
            if folder != "paths" and LOG_NAME_TEXT.search(code_of(line)):
                faults.append(f"{rel}:{number}: spells the log file's name, which paths/ alone does")
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            if quote == "<":
                if OS_HEADER.match(name) and not platform_half:
                    faults.append(f"{rel}:{number}: includes <{name}>, an operating system's "
                                  "header, outside the platform's halves")
                    continue
                fault = angle_include_fault(
                    name, name == "znutils.h" or (SRC / name).is_file(), platform_half,
                    folder == "base")
                if fault:
                    faults.append(f"{rel}:{number}: {fault}")
                continue
            fault = relative_include_fault(name)
            if fault:
                faults.append(f"{rel}:{number}: {fault}")
                continue
            if name == "znutils.h":
                if folder not in PUBLIC_HEADER_USERS:
                    faults.append(f"{rel}:{number}: includes the public header, which "
                                  f"{folder}/ may not: only "
                                  f"{', '.join(sorted(PUBLIC_HEADER_USERS))}")
                continue
            if not (SRC / name).is_file():
                faults.append(f"{rel}:{number}: includes \"{name}\", which is not in src/")
                continue
            target = name.split("/")[0]
            if target == folder:
                continue
            arrows.append((folder, rel, name))
            if target not in LIBRARY_LAYERS[folder]:
                faults.append(f"{rel}:{number}: includes {name}: {folder}/ may include only "
                              f"{', '.join(LIBRARY_LAYERS[folder]) or 'its own files'}")
    return len(files)


def check_zninfo(faults, arrows):
    files = sorted(p for p in ZNINFO.rglob("*") if p.is_file())
    for path in files:
        rel = path.relative_to(ZNINFO).as_posix()
        folder = folder_of(path)
        if folder is None and rel != TOP:
            faults.append(f"{rel}: not in a folder of a concern")
        elif folder is not None and folder not in LAYERS:
            faults.append(f"{rel}: {folder}/ is no folder of the layout")
        lines = path.read_text(encoding="utf-8").splitlines()
        check_common(path, f"tools/zninfo/{rel}", lines, faults)
        for number, line in enumerate(lines, 1):
            if LOG_NAME_TEXT.search(code_of(line)):
                faults.append(f"{rel}:{number}: spells the log file's name: ask paths/ "
                              "(host/library_paths.h: LogFileName, LogFilePath)")
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            system_allowed = folder == "host" or bool(PLATFORM_FILE.search(path.name))
            if quote == "<" and OS_HEADER.match(name) and not system_allowed:
                faults.append(f"{rel}:{number}: includes <{name}>, an operating system's "
                              "header, outside host/ and the platform halves")
                continue
            if quote == "<":
                own = (name.startswith("zninfo/") or name == "znutils.h"
                       or (SRC / name).is_file())
                fault = angle_include_fault(name, own, system_allowed and not own, False)
                if fault:
                    faults.append(f"{rel}:{number}: {fault}")
                continue
            fault = relative_include_fault(name)
            if fault:
                faults.append(f"{rel}:{number}: {fault}")
                continue
            if quote == '"' and not name.startswith("zninfo/") and name != "znutils.h":
                if not (SRC / name).is_file() or not CORE_HEADERS.match(name):
                    faults.append(f"{rel}:{number}: includes \"{name}\": of the library zninfo "
                                  "includes only what it links (base/, paths/, platform.h, the "
                                  "settings' parser and decoding)")
                continue
            if quote != '"' or not name.startswith("zninfo/"):
                continue
            target = name.split("/")[1] if name.count("/") >= 2 else None
            if not (ZNINFO / name[len("zninfo/"):]).is_file():
                faults.append(f"{rel}:{number}: includes {name}, which is not there")
                continue
            if target == folder:
                continue
            arrows.append((folder or TOP, rel, name[len("zninfo/"):]))
            if folder is not None and folder in LAYERS and target not in LAYERS[folder]:
                faults.append(f"{rel}:{number}: includes {name}: {folder}/ may include only "
                              f"{', '.join(LAYERS[folder]) or 'its own files'}")

    return len(files)


def print_arrows(title, arrows):
    print(f"Includes between {title}'s folders ({len(arrows)}):")
    for _, source, target in sorted(arrows):
        print(f"  {source} -> {target}")
    pairs = sorted({(f, t.split("/")[0]) for f, _, t in arrows})
    print(f"Folder to folder ({len(pairs)}):")
    for source, target in pairs:
        print(f"  {source} -> {target}")


def point_at(root):
    """Checks the tree below `root` from now on."""
    global ROOT, SRC, ZNINFO, COMPILER_FILE
    ROOT = root
    SRC = root / "src"
    ZNINFO = root / "tools" / "zninfo"
    COMPILER_FILE = SRC / "base" / "compiler.h"


# Each kind of fault the check holds off, planted into a copy of the tree:
# (what it is, the file, the text appended to it, what the fault names).
PLANTS = [
    ("an include that runs up in src/", "src/paths/maker_folder.cpp",
     '#include "log/log_file.h"\n', "paths/ may include only"),
    ("an include sideways in src/", "src/log/log_write.cpp",
     '#include "hostinfo/hostinfo.h"\n', "log/ may include only"),
    ("the public header in the platform layer", "src/platform/run_once.h",
     '#include "znutils.h"\n', "public header"),
    ("an operating system's header outside a platform half", "src/settings/config.cpp",
     "#include <unistd.h>\n", "operating system's header"),
    ("a compiler told apart outside compiler.h", "src/scratch/scratch.cpp",
     "#if defined(_MSC_VER)\n#endif\n", "tells compilers apart"),
    ("the log file's name spelled outside paths/ in src/", "src/log/log_file.cpp",
     'const char* const kCopy = "gpu-%s.txt";\n', "spells the log file's name"),
    ("the log file's name spelled in zninfo", "tools/zninfo/commands/log_command.cpp",
     'const char* const kCopy = "gpu-";\n', "spells the log file's name"),
    ("zninfo including library code it does not link", "tools/zninfo/report/report.cpp",
     '#include "log/log_file.h"\n', "includes only what it links"),
    ("an include that runs up in zninfo", "tools/zninfo/host/library_paths.cpp",
     '#include "zninfo/report/report.h"\n', "host/ may include only"),
    ("a file without its purpose line", "src/guest/stray.cpp", "int stray;\n",
     "and its purpose"),
    ("an angle-bracket include of zninfo's own header", "tools/zninfo/host/library_paths.h",
     "#include <zninfo/commands/command.h>\n", "the project's own header, in angle brackets"),
    ("a relative include in zninfo", "tools/zninfo/settings/settings_edit.cpp",
     '#include "../report/redact.h"\n', "by a relative path"),
    ("a relative include in src/", "src/log/log_write.cpp",
     '#include "../base/compiler.h"\n', "by a relative path"),
    ("a system header missing from the operating system's list (netdb)",
     "tools/zninfo/report/redact.cpp", "#include <netdb.h>\n", "neither a C or C++ standard"),
    ("a system header missing from the operating system's list (shlwapi)",
     "tools/zninfo/report/redact.cpp", "#include <shlwapi.h>\n", "neither a C or C++ standard"),
    ("a system header missing from the operating system's list (winsock2)",
     "tools/zninfo/report/redact.cpp", "#include <winsock2.h>\n", "neither a C or C++ standard"),
    ("a system header outside the platform halves in src/", "src/settings/config.cpp",
     "#include <pthread.h>\n", "neither a C or C++ standard"),
]


def self_test(real_root):
    missed = []
    for what, name, text, expected in PLANTS:
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch)
            shutil.copytree(real_root / "src", copy / "src")
            shutil.copytree(real_root / "tools" / "zninfo", copy / "tools" / "zninfo")
            with open(copy / name, "a", encoding="utf-8") as planted:
                planted.write(text)
            point_at(copy)
            faults = []
            check_library(faults, [])
            check_zninfo(faults, [])
            if not any(expected in fault for fault in faults):
                missed.append(f"{what} ({name}) passes the check")
    point_at(real_root)
    for miss in missed:
        print(f"check-layout --self-test: {miss}", file=sys.stderr)
    if missed:
        return 1
    print(f"check-layout --self-test: each of {len(PLANTS)} planted faults is caught")
    return 0


def main():
    if "--self-test" in sys.argv[1:]:
        return self_test(ROOT)
    quiet = "--quiet" in sys.argv[1:]
    faults = []
    library_arrows, zninfo_arrows = [], []
    library_files = check_library(faults, library_arrows)
    zninfo_files = check_zninfo(faults, zninfo_arrows)
    if not quiet:
        print_arrows("the library", library_arrows)
        print_arrows("zninfo", zninfo_arrows)
    for fault in faults:
        print(f"check-layout: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"the layouts hold: the library's {library_files} files and zninfo's {zninfo_files}, "
          "every include between folders runs down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
