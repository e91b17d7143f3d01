#!/usr/bin/env python3
"""Checks the modes and owners of every member of the packages, and installs them.

  check_packages.py [--install WORK_DIR] PACKAGE...
  check_packages.py --cpack CPACK BUILD_DIR WORK_DIR
  PACKAGE: a .deb or .ddeb (Debian packages) or a .zip (the Windows ZIPs)

With --cpack, the build tree's packages are made first, by cpack under umask
077, into WORK_DIR/packages, then checked and installed (into WORK_DIR/root).

Debian packages: the ar members are 0644 and root's; in control.tar the
maintainer scripts are 0755 and the other files 0644; in data.tar every
folder is 0755, every file 0644 but the programs in usr/bin (0755), all
root's. ZIPs: folders 0755, files 0644 but the DLLs and programs (0755).
Whatever the umask of whoever built them.

With --install, the Debian packages are installed together with dpkg -i into a
root of their own in WORK_DIR (dpkg --root), whose dpkg database holds only
the host's entries of the other packages they depend on, so that dpkg checks
their dependencies on one another; then each installed file's mode is checked
by the same rules.
"""
import io
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile
import zipfile

MAINTAINER_SCRIPTS = {"preinst", "postinst", "prerm", "postrm", "config"}
failures = []
seen = {}  # (package, what) -> {mode: count}


def note(package, what, mode):
    counts = seen.setdefault((package, what), {})
    counts[mode] = counts.get(mode, 0) + 1


def data_mode(path, kind):
    """The mode that a data member (folder, file, link) at path must have."""
    if kind == "link":
        return None
    if kind == "dir":
        return 0o755
    return 0o755 if re.match(r"^(\./)?usr/s?bin/", path) else 0o644


def ar_members(data):
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("no ar archive")
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        if len(header) < 60 or header[58:60] != b"`\n":
            raise ValueError(f"a broken ar header at {at}")
        name = header[0:16].decode().rstrip().rstrip("/")
        size = int(header[48:58].decode())
        yield (name, int(header[28:34].decode() or "0"), int(header[34:40].decode() or "0"),
               int(header[40:48].decode(), 8), data[at + 60:at + 60 + size])
        at += 60 + size + (size & 1)


def check_tar(package, member, data, expected):
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:*") as tar:
        for entry in tar:
            kind = "dir" if entry.isdir() else "link" if entry.issym() or entry.islnk() else "file"
            if not (entry.isdir() or entry.isreg() or entry.issym()):
                failures.append(f"{package} {member}: {entry.name} is no file, folder or link")
                continue
            if entry.uid != 0 or entry.gid != 0 or entry.uname not in ("root", "") or \
                    entry.gname not in ("root", ""):
                failures.append(f"{package} {member}: {entry.name} belongs to "
                                f"{entry.uname or entry.uid}/{entry.gname or entry.gid}")
            want = expected(entry.name, kind)
            note(package, f"{member} {kind}", oct(entry.mode))
            if want is not None and entry.mode != want:
                failures.append(f"{package} {member}: {entry.name} is {oct(entry.mode)}, "
                                f"not {oct(want)}")


def control_mode(path, kind):
    if kind == "dir":
        return 0o755
    return 0o755 if os.path.basename(path) in MAINTAINER_SCRIPTS else 0o644


def check_deb(package):
    with open(package, "rb") as file:
        data = file.read()
    name = os.path.basename(package)
    for member, uid, gid, mode, content in ar_members(data):
        note(name, "ar", oct(mode))
        if mode != 0o100644 or uid != 0 or gid != 0:
            failures.append(f"{name}: the ar member {member} is {oct(mode)} {uid}/{gid}, "
                            "not 0o100644 0/0")
        if member.startswith("control.tar"):
            check_tar(name, "control.tar", content, control_mode)
        elif member.startswith("data.tar"):
            check_tar(name, "data.tar", content, data_mode)


def check_zip(package):
    name = os.path.basename(package)
    with zipfile.ZipFile(package) as archive:
        for entry in archive.infolist():
            mode = entry.external_attr >> 16
            if entry.create_system != 3 or not mode:
                failures.append(f"{name}: {entry.filename} carries no Unix mode")
                continue
            is_dir = entry.filename.endswith("/")
            kind = "dir" if is_dir else "file"
            want = 0o40755 if is_dir else \
                0o100755 if re.search(r"\.(exe|dll)$", entry.filename, re.I) else 0o100644
            note(name, f"zip {kind}", oct(mode))
            if mode != want:
                failures.append(f"{name}: {entry.filename} is {oct(mode)}, not {oct(want)}")


def control_field(package, field):
    return subprocess.run(["dpkg-deb", "--field", package, field], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.strip()


def install(work, packages):
    """dpkg -i of the packages into a root of their own; the installed modes."""
    if os.path.isdir(work):
        shutil.rmtree(work)
    admin = os.path.join(work, "var/lib/dpkg")
    for folder in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(admin, folder))
    ours = {control_field(package, "Package") for package in packages}
    # The host's entries of what the packages need from elsewhere.
    needed = set()
    for package in packages:
        for alternatives in filter(None, control_field(package, "Depends").split(",")):
            needed.add(re.split(r"[\s(:]", alternatives.split("|")[0].strip())[0])
    status = ""
    for name in sorted(needed - ours):
        done = subprocess.run(["dpkg-query", "--status", name], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            failures.append(f"the packages need {name}, which this host lacks")
            continue
        status += done.stdout.rstrip("\n") + "\n\n"
        # Their files are the host's, not the root's: an empty list.
        fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", done.stdout, re.M))
        qualified = name + (":" + fields["Architecture"] if fields.get("Multi-Arch") == "same" else "")
        open(os.path.join(admin, "info", qualified + ".list"), "w", encoding="utf-8").close()
    with open(os.path.join(admin, "status"), "w", encoding="utf-8") as file:
        file.write(status)
    open(os.path.join(admin, "available"), "w", encoding="utf-8").close()
    command = ["dpkg", "--root=" + work, "--log=/dev/null", "--install", *packages]
    if os.geteuid() != 0:
        command = ["fakeroot", *command[:1], "--force-not-root", *command[1:]]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(done.stdout, end="")
    if done.returncode != 0:
        failures.append(f"dpkg --install failed ({done.returncode})")
        return
    for name in sorted(ours):
        listed = subprocess.run(["dpkg-query", "--admindir=" + admin, "--listfiles", name],
                                check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")
        for path in filter(lambda p: p and p != "/.", listed):
            where = os.path.join(work, path.lstrip("/"))
            info = os.lstat(where)
            kind = "dir" if stat.S_ISDIR(info.st_mode) else \
                "link" if stat.S_ISLNK(info.st_mode) else "file"
            want = data_mode(path.lstrip("/"), kind)
            note(name, f"installed {kind}", oct(stat.S_IMODE(info.st_mode)))
            if want is not None and stat.S_IMODE(info.st_mode) != want:
                failures.append(f"{name} installed {path} as {oct(stat.S_IMODE(info.st_mode))}, "
                                f"not {oct(want)}")


arguments = sys.argv[1:]
work = None
if arguments[:1] == ["--install"]:
    work, arguments = arguments[1], arguments[2:]
elif arguments[:1] == ["--cpack"]:
    cpack, build, top = arguments[1:4]
    if os.path.isdir(top):
        shutil.rmtree(top)
    # As a builder whose umask lets no one else read what they make.
    os.umask(0o077)
    made = subprocess.run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"),
                           "-B", os.path.join(top, "packages")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        sys.exit(f"cpack failed ({made.returncode}):\n{made.stdout}")
    folder = os.path.join(top, "packages")
    arguments = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                       if name.endswith((".deb", ".ddeb", ".zip")))
    work = os.path.join(top, "root")
if not arguments:
    sys.exit("no packages given")
debian = []
for package in arguments:
    if package.endswith((".deb", ".ddeb")):
        check_deb(package)
        debian.append(package)
    elif package.endswith(".zip"):
        check_zip(package)
    else:
        failures.append(f"{package}: neither a Debian package nor a ZIP")
if work and debian:
    install(work, debian)

for (package, what), counts in sorted(seen.items()):
    print(f"{package} {what}: " + ", ".join(f"{mode} x{count}" for mode, count in sorted(counts.items())))
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
