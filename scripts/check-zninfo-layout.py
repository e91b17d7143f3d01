#!/usr/bin/env python3
"""check-zninfo-layout.py - zninfo's folders and the includes between them.

Lists every include from one of tools/zninfo's folders into another, and
fails (exit 1) when one runs against the layout that docs/zninfo-design.md
draws:

  - a folder includes only the folders below it in LAYERS (host and output
    at the bottom, the commands at the top, main.cpp above them all);
  - only host/ and a platform's own files (*_win32.cpp, *_posix.cpp,
    *_wgl.cpp, *_egl.cpp, *_win32.h) include an operating system's header;
  - every file sits in one of the folders (main.cpp alone at the top);
  - every file opens with its one-line purpose ("// name - ...").

  scripts/check-zninfo-layout.py          the list, then the verdict
  scripts/check-zninfo-layout.py --quiet  the verdict only
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
ZNINFO = ROOT / "tools" / "zninfo"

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
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    rel = path.relative_to(ZNINFO)
    return rel.parts[0] if len(rel.parts) > 1 else None


def main():
    quiet = "--quiet" in sys.argv[1:]
    faults = []
    arrows = []
    files = sorted(p for p in ZNINFO.rglob("*") if p.is_file())
    for path in files:
        rel = path.relative_to(ZNINFO).as_posix()
        folder = folder_of(path)
        if folder is None and rel != TOP:
            faults.append(f"{rel}: not in a folder of a concern")
        elif folder is not None and folder not in LAYERS:
            faults.append(f"{rel}: {folder}/ is no folder of the layout")
        lines = path.read_text(encoding="utf-8").splitlines()
        if not lines or not lines[0].startswith(f"// {path.name} - "):
            faults.append(f"{rel}: does not open with \"// {path.name} - \" and its purpose")
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()
            if quote == "<" and OS_HEADER.match(name):
                if folder != "host" and not PLATFORM_FILE.search(path.name):
                    faults.append(f"{rel}:{number}: includes <{name}>, an operating system's "
                                  "header, outside host/ and the platform halves")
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

    if not quiet:
        print(f"Includes between zninfo's folders ({len(arrows)}):")
        for _, source, target in sorted(arrows):
            print(f"  {source} -> {target}")
        pairs = sorted({(f, t.split("/")[0]) for f, _, t in arrows})
        print(f"Folder to folder ({len(pairs)}):")
        for source, target in pairs:
            print(f"  {source} -> {target}")
    for fault in faults:
        print(f"check-zninfo-layout: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"zninfo's layout holds: {len(files)} files, every include between folders runs down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
