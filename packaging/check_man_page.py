#!/usr/bin/env python3
"""Compares the options and commands a program's --help names with those its man page names.

Usage: check_man_page.py PROGRAM MANPAGE
Exits non-zero and lists the differences when the two disagree.
"""
import re
import subprocess
import sys

# Long options, the two-letter value options (-OTtttt), and single-letter short options.
OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-[A-Z]{2}(?=[a-z]|\b)|-[a-z?](?![\w-]))")
COMMAND = re.compile(r"^\s*\S*-cli (\w+)", re.M)


def names(text):
    return set(OPTION.findall(text)), set(COMMAND.findall(text))


def roff_to_text(roff):
    # Examples show other programs' options (aplay's) too; they are not the program's list.
    roff = re.sub(r"^\.SH EXAMPLES$.*?(?=^\.SH )", "", roff, flags=re.M | re.S)
    text = roff.replace("\\-", "-").replace("\\(em", "-")
    text = re.sub(r"\\f[BIRP]", "", text)
    return "\n".join(line for line in text.splitlines() if not line.startswith(".\\\""))


def main():
    program, page = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    with open(page, encoding="utf-8") as f:
        man_text = roff_to_text(f.read())
    help_options, help_commands = names(help_text)
    man_options, man_commands = names(man_text)
    if not help_options:
        print("no options found in --help; the checker is out of date")
        return 1
    problems = []
    for what, a, b in (("option", help_options, man_options), ("command", help_commands, man_commands)):
        problems += [f"{what} {n} is in --help but not in {page}" for n in sorted(a - b)]
        problems += [f"{what} {n} is in {page} but not in --help" for n in sorted(b - a)]
    for p in problems:
        print(p)
    if not problems:
        print(f"{len(help_options)} options and {len(help_commands)} commands agree")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
