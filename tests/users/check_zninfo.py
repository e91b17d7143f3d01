#!/usr/bin/env python3
"""zninfo --json in a Wine prefix made for one user: the paths it reports are
the user's own, in UTF-8, whatever the ANSI code page can spell.

usage: check_zninfo.py WINE_RUN ZNINFO_EXE
with ZN_WINEPREFIX, USER and LANG naming the prefix, the user and the locale,
as tests/users/CMakeLists.txt sets them.
"""

import json
import os
import shutil
import subprocess
import sys


def main():
    wine_run, zninfo = sys.argv[1], sys.argv[2]
    prefix = os.environ["ZN_WINEPREFIX"]
    user = os.environ["ZN_TEST_USER"]
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run([wine_run, "cmd", "/c", "exit"], check=True, capture_output=True)

    # Wine keeps C:\users\<user> in the prefix, named in UTF-8 under a UTF-8 locale.
    maker_unix = os.path.join(prefix, "drive_c", "users", user, "AppData", "Roaming", "Tessarin2")
    shutil.rmtree(maker_unix, ignore_errors=True)
    os.makedirs(maker_unix)
    with open(os.path.join(maker_unix, "debug.txt"), "wb") as settings:
        settings.write(b"gpu.version = 2\ngpu.info\n")
    try:
        run = subprocess.run([wine_run, zninfo, "--json"], capture_output=True, timeout=60)
    finally:
        shutil.rmtree(maker_unix, ignore_errors=True)

    if run.returncode != 0 or not run.stdout.strip():
        print("zninfo --json failed (exit %d): %r" % (run.returncode, run.stderr[-2000:]))
        return 1
    # zninfo keeps the library's start-up notices out of its own output: the
    # whole of standard output is one JSON object, the notices inside it.
    try:
        report = json.loads(run.stdout.decode("utf-8"))
    except ValueError as error:
        print("zninfo --json gave no JSON (%s): %r" % (error, run.stdout[:500]))
        return 1
    maker = "C:\\users\\" + user + "\\AppData\\Roaming\\Tessarin2"
    expected = {
        ("makerFolder", "path"): maker,
        ("makerFolder", "exists"): True,
        ("settingsFile", "path"): maker + "\\debug.txt",
        ("settingsFile", "found"): True,
        ("config", "gpuVersion"): 2,
        ("config", "traceLevel"): 1,
        ("log", "folder", "path"): maker + "\\gpu_bug",
        ("log", "file", "path"): maker + "\\gpu_bug\\gpu-.txt",
        ("notices",): ["force gpu verison=2!"],
        # Which DLL this is, by the names of its exports.
        ("libraryFlavour",): os.environ["ZN_TEST_FLAVOUR"],
    }
    failures = []
    for keys, want in expected.items():
        value = report
        for key in keys:
            value = value.get(key) if isinstance(value, dict) else None
        if value != want:
            failures.append("%s: %r, expected %r" % (".".join(keys), value, want))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
