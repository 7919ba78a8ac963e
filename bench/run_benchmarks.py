#!/usr/bin/env python3
"""Runs the benchmark programs one after another and prints their ratios against their lines.

Usage: run_benchmarks.py <bin folder> <lines.json> [benchmark names...]

Every program prints "ratio=<x>" as its last line, and may print named ratios before it
("<name> ratio=<x>"). The table has one row for the last ratio of each program and one for each
named ratio that has a line of its own. Exit status 1 when a ratio is over its line or a program
fails, so a slip shows at once.
"""

import json
import os
import re
import subprocess
import sys

RATIO = re.compile(r"^(?:(?P<name>\S+) )?ratio=(?P<value>[0-9.]+(?:e[-+]?[0-9]+)?|inf|nan)\s*$")


def ratios_in(output):
    """The last ratio and the named ones of a program's output."""
    last = None
    named = {}
    for line in output.splitlines():
        match = RATIO.match(line.strip())
        if not match:
            continue
        value = float(match.group("value"))
        if match.group("name"):
            named[match.group("name")] = value
        else:
            last = value
    return last, named


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    bin_dir, lines_path, wanted = argv[1], argv[2], argv[3:]
    with open(lines_path, encoding="utf-8") as f:
        lines = {k: v for k, v in json.load(f).items() if not k.startswith("_")}
    # Every benchmark program that was built runs, listed in lines.json or not (an unlisted one has
    # no floor text and no line until it is added there).
    built = sorted(f for f in os.listdir(bin_dir) if f.endswith("_bench") and os.access(os.path.join(bin_dir, f), os.X_OK))
    for name in built:
        lines.setdefault(name, {"floor": "(not in lines.json)", "line": None})
    unknown = [name for name in wanted if name not in lines]
    if unknown:
        print("unknown benchmarks: " + ", ".join(unknown), file=sys.stderr)
        return 2
    names = wanted or sorted(lines)

    rows = []  # (benchmark, ratio text, floor, line text, verdict)
    failed = False
    for name in names:
        entry = lines[name]
        program = os.path.join(bin_dir, name)
        print(f"running {name} ...", file=sys.stderr, flush=True)
        if not os.access(program, os.X_OK):
            rows.append((name, "-", entry["floor"], "-", "NOT BUILT"))
            failed = True
            continue
        run = subprocess.run([program], capture_output=True, text=True)
        last, named = ratios_in(run.stdout)
        if run.returncode != 0 or last is None:
            tail = (run.stderr or run.stdout).strip().splitlines()[-3:]
            rows.append((name, "-", entry["floor"], "-", "FAILED: " + " | ".join(tail)))
            failed = True
            continue
        checks = [(name, last, entry.get("line"))]
        for sub, line in sorted(entry.get("lines", {}).items()):
            checks.append((f"{name} {sub}", named.get(sub), line))
        for label, value, line in checks:
            if value is None:
                rows.append((label, "-", entry["floor"], f"{line:g}", "MISSING"))
                failed = True
            elif line is None:
                rows.append((label, f"{value:.3f}", entry["floor"], "-", ""))
            else:
                over = value > line
                failed |= over
                rows.append((label, f"{value:.3f}", entry["floor"], f"{line:g}", "OVER" if over else "ok"))

    headers = ("benchmark", "ratio", "floor", "line", "")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(4)]
    for row in [headers] + rows:
        print("  ".join(str(row[i]).ljust(widths[i]) for i in range(4)) + "  " + row[4])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
