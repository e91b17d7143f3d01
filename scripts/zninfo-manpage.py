#!/usr/bin/env python3
"""zninfo-manpage.py - zninfo's manual page, made from its own --help.

Runs ZNINFO --help and each command's --help and writes them as one manual
page in the man(7) macros, so that the page's synopsis, commands and options
are the program's own and cannot drift from it.

usage: scripts/zninfo-manpage.py ZNINFO OUTPUT          writes the page
       scripts/zninfo-manpage.py --check ZNINFO PAGE    exits 1 when PAGE
                                                        (.1 or .1.gz) differs
"""

import gzip
import re
import subprocess
import sys

DATE = "2027-01-04"  # the page's date: fixed, so that builds agree


def help_of(zninfo, words):
    result = subprocess.run([zninfo, *words, "--help"], capture_output=True, text=True,
                            check=True, env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"})
    return result.stdout.replace("\r\n", "\n")


def sections(text):
    """The help's blocks: its description, its usage and each titled list."""
    lines = text.rstrip("\n").split("\n")
    usage = next(i for i, line in enumerate(lines) if line.startswith("Usage: "))
    description = [line for line in lines[:usage] if line.strip()]
    blocks = {}
    title = None
    for line in lines[usage + 1:]:
        if re.match(r"^[A-Z][a-z]+:$", line):
            title = line[:-1]
            blocks[title] = []
        elif title and line.strip():
            if line.startswith("    ") and blocks[title]:
                blocks[title][-1] = (blocks[title][-1][0], blocks[title][-1][1] + " " + line.strip())
            else:
                match = re.match(r"^  (\S+(?: [A-Z.]+(?: [A-Z.]+)*)?)\s{2,}(.*)$", line)
                name, text_ = (match.group(1), match.group(2)) if match else (line.strip(), "")
                blocks[title].append((name, text_))
    return description, lines[usage][len("Usage: "):], blocks


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def items(entries):
    out = []
    for name, text in entries:
        out += [".TP", f"\\fB{roff(name)}\\fR", roff(text)]
    return out


def page(zninfo):
    description, usage, blocks = sections(help_of(zninfo, []))
    commands = [name for name, _ in blocks.get("Subcommands", [])]
    out = [f'.TH ZNINFO 1 "{DATE}" "znutils" "User Commands"',
           ".SH NAME", "zninfo \\- " + roff(description[0].split(": ", 1)[-1].rstrip(".")),
           ".SH SYNOPSIS", f".B {roff(usage)}"]
    command_help = {}
    for command in commands:
        command_help[command] = sections(help_of(zninfo, [command]))
        sub = [name for name, _ in command_help[command][2].get("Subcommands", [])]
        out += [".br", f".B {roff(command_help[command][1])}"]
        for name in sub:
            command_help[f"{command} {name}"] = sections(help_of(zninfo, [command, name]))
            out += [".br", f".B {roff(command_help[command + ' ' + name][1])}"]
    out += [".SH DESCRIPTION"] + [roff(line) for line in description]
    out += [".SH OPTIONS"] + items(blocks.get("Options", []))
    out += [".SH COMMANDS"]
    for command, (text, usage_, command_blocks) in command_help.items():
        out += [".SS " + roff(command), f".B {roff(usage_)}", ".PP", roff(" ".join(text))]
        for title in ("Positionals", "Options"):
            entries = [e for e in command_blocks.get(title, []) if e[0] != "-h,--help"]
            out += items(entries)
    out += [".SH SEE ALSO",
            "The support guide, docs/support.md of the znutils sources, for the settings "
            "keys, the log file and each command's output."]
    return "\n".join(out) + "\n"


def main(argv):
    if argv[:1] == ["--check"]:
        zninfo, path = argv[1:3]
        with open(path, "rb") as stored:
            data = stored.read()
        text = (gzip.decompress(data) if path.endswith(".gz") else data).decode()
        if text != page(zninfo):
            print(f"zninfo-manpage: {path} is not what {zninfo} --help says", file=sys.stderr)
            return 1
        print(f"zninfo-manpage: {path} says what --help says")
        return 0
    zninfo, output = argv[:2]
    text = page(zninfo).encode()
    if output.endswith(".gz"):
        # No name and no time in the header, so that builds agree.
        with open(output, "wb") as out, gzip.GzipFile(fileobj=out, mode="wb", filename="",
                                                         mtime=0, compresslevel=9) as packed:
            packed.write(text)
    else:
        with open(output, "wb") as out:
            out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
