#!/usr/bin/env python3
"""zninfo --json in a Wine prefix made for one user: the paths it reports are
the user's own, in UTF-8, whatever the ANSI code page can spell.

usage: check_zninfo.py WINE_RUN ZNINFO_EXE
with ZN_WINEPREFIX, USER and LANG naming the prefix, the user and the locale,
as tests/users/CMakeLists.txt sets them.
"""

import json
import os
import re
import shutil
import socket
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
    failures += check_redact(wine_run, zninfo, prefix, user)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def short_profile_path(wine_run, user):
    """The system's 8.3 form of the profile's path, from the column of short
    names of "dir /x" (Wine's cmd gives no short form for %~sI). The prefix's
    C:\\users holds Public and the user's folder, whose name the console's
    code page may not spell."""
    run = subprocess.run([wine_run, "cmd", "/c", "dir", "/x", "C:\\users"],
                         capture_output=True, timeout=60)
    code_page = "cp" + os.environ.get("ZN_TEST_CODE_PAGE", "1252")
    words = user.count(" ") + 1
    for line in run.stdout.decode(code_page, "replace").splitlines():
        if "<DIR>" not in line:
            continue
        names = line.split("<DIR>", 1)[1].split()
        if len(names) < words or names[-words:] in (["."], [".."], ["Public"]):
            continue
        return "C:\\users\\" + (names[-words - 1] if len(names) > words else user)
    return ""


def machine_names():
    """The host's names as the machine's own resolver gives them (no network
    is asked for: a name that does not resolve is left at the host name)."""
    host = socket.gethostname()
    names = {host, host.split(".")[0]}
    try:
        for entry in socket.getaddrinfo(host, None, flags=socket.AI_CANONNAME):
            if entry[3]:
                names.update({entry[3], entry[3].split(".")[0]})
    except OSError:
        pass
    return {name for name in names if name}


def check_redact(wine_run, zninfo, prefix, user):
    """zninfo report --redact, started by the short path of a copy in the
    profile: no form of the user's, the profile's or the machine's name is
    left in its JSON, its text or its page."""
    profile = "C:\\users\\" + user
    unix_profile = os.path.join(prefix, "drive_c", "users", user)
    # A folder of the profile's own: Desktop and the like are links out of the
    # prefix, to the Unix user's home.
    copy = os.path.join(unix_profile, "zn-redact-copy")
    if os.path.isdir(copy) and not os.path.islink(copy):
        shutil.rmtree(copy)  # left by a run that was stopped
    os.mkdir(copy)
    for name in ("zninfo.exe", "znutils.dll"):
        shutil.copy(os.path.join(os.path.dirname(zninfo), name), copy)
    short_profile = short_profile_path(wine_run, user)
    started = short_profile + "\\zn-redact-copy\\zninfo.exe"
    page = os.path.join(unix_profile, "zn-report.html")
    runs = []
    try:
        for args in (["--json", "report", "--redact"],
                     ["report", "--redact", "--html", profile + "\\zn-report.html"]):
            runs.append(subprocess.run([wine_run, started] + args, capture_output=True,
                                       timeout=120))
        with open(page, "rb") as opened:
            page_text = opened.read().decode("utf-8", "replace")
    except OSError as error:
        return ["zninfo report --redact did not run or write its page (%s): %s" %
                (error, "; ".join("exit %d, %r" % (run.returncode, run.stderr[-1000:])
                                  for run in runs))]
    finally:
        shutil.rmtree(copy, ignore_errors=True)
        if os.path.exists(page):
            os.remove(page)
    try:
        report = json.loads(runs[0].stdout.decode("utf-8"))
    except ValueError as error:
        return ["zninfo --json report --redact gave no JSON (%s): %r" % (error, runs[0].stdout[:500])]

    failures = []
    if not short_profile.upper().startswith("C:\\USERS\\"):
        failures.append("cmd gave no short path for %s: %r" % (profile, short_profile))
    library = report.get("library", {}).get("path")
    if library != "<profile>\\zn-redact-copy\\znutils.dll":
        failures.append("library.path: %r, expected <profile>\\zn-redact-copy\\znutils.dll" %
                        library)
    forms = {user, profile, short_profile, short_profile.split("\\")[-1]}
    forms.update(part for part in user.split(" ") if len(part) > 1)
    forms.update(machine_names())
    documents = {"JSON": runs[0].stdout.decode("utf-8", "replace"),
                 "text": runs[1].stdout.decode("utf-8", "replace"),
                 "page": page_text}
    for kind, text in documents.items():
        if "Redacted: the user" not in text:
            failures.append("the %s does not say it is redacted" % kind)
        text = text.replace("\\\\", "\\")  # the JSON's paths
        for form in forms:
            if re.search(r"(?<!\w)" + re.escape(form) + r"(?!\w)", text, re.IGNORECASE):
                failures.append("the %s still holds %r" % (kind, form))
    return failures


if __name__ == "__main__":
    sys.exit(main())
