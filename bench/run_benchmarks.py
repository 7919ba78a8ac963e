#!/usr/bin/env python3
"""Runs the benchmark programs one after another and prints their ratios against their lines.

Usage: run_benchmarks.py <bin folder> <lines.json> [benchmark names...]

Every program prints "ratio=<x>" as its last line, and may print named ratios before it
("<name> ratio=<x>"); each may be followed by the measured case's own time ("time=<t>ms"). The
table has one row for the last ratio of each program and one for each named ratio that has a line
of its own, with the time beside the ratio. A line is a ratio ("line", "lines") or a time per
iteration in milliseconds ("time_line", "time_lines": frame budgets are times). Programs that measure
memory print "<name> mib=<x>" (resident MiB, what else they hold on the same line); "mib_lines" holds
their lines, each a row of its own. Exit status 1 when a ratio, a time or a memory figure is over its
line or a program fails, so a slip shows at once. A program that prints "skipped: <why>" and ends
well has nothing to measure on this machine: its row says why.

Timings are repeated: a ratio line may carry "spread=<x>% runs=<n>" after its time (the spread of the
repetitions, slowest less fastest over the median), shown in the table. Every figure a program prints
as a ratio or a memory figure is either held by a line or marked informational: a program marks one
itself ("<name> info=<value><unit>", or listed under "info" in lines.json with the reason); a printed
ratio that is neither shows as UNLINED, counted at the end of the table. A line more than LOOSE times the figure it
holds shows as "loose" (the line wants tightening to what is measured; it does not fail the run, since
a faster machine than the one the lines were set on also shows it), unless lines.json lists it under
the program's "goals": a goal line is a target set for the figure (an idle screen's 1 % of a core),
not what it measures today, and one well under it shows as "ok, under goal", counted apart (the last ratio too,
where it repeats a goal figure). A timed figure (one printed with
its time or its spread) from fewer than MIN_RUNS repetitions shows as "few runs": one reading on a
shared machine says little about the next.

With ZT_BENCH_OUTPUT set to a folder, each program's output is kept there (<name>.out, its standard
output then its standard error), with the seconds it ran and the load average when it began, for a
reading of the repetitions behind a figure after the run.
"""

import json
import os
import re
import subprocess
import sys
import time

RATIO = re.compile(r"^(?:(?P<name>\S+) )?ratio=(?P<value>[0-9.]+(?:e[-+]?[0-9]+)?|inf|nan)"
                   r"(?: time=(?P<ms>[0-9.]+(?:e[-+]?[0-9]+)?)ms)?"
                   r"(?: spread=(?P<spread>[0-9.]+)% runs=(?P<runs>[0-9]+))?\s*$")
MIB = re.compile(r"^(?P<name>\S+) mib=(?P<value>[0-9.]+)(?:\s|$)")
INFO = re.compile(r"^(?P<name>\S+) info=(?P<value>\S+)\s*$")
# A line above this multiple of its figure is loose.
LOOSE = 1.5
# The fewest repetitions a timed figure is the median of.
MIN_RUNS = 5


def mib_in(output):
    """The named resident-memory figures of a program's output, in MiB."""
    figures = {}
    for line in output.splitlines():
        match = MIB.match(line.strip())
        if match:
            figures[match.group("name")] = float(match.group("value"))
    return figures


def infos_in(output):
    """The figures a program marks informational, by name, as printed."""
    return {m.group("name"): m.group("value") for m in (INFO.match(l.strip()) for l in output.splitlines()) if m}


def ratios_in(output):
    """The last ratio and the named ones of a program's output, each as (ratio, ms or None, spread
    text or None, repetitions or None)."""
    last = None
    named = {}
    for line in output.splitlines():
        match = RATIO.match(line.strip())
        if not match:
            continue
        spread = f"±{match.group('spread')}%/{match.group('runs')}" if match.group("spread") else None
        runs = int(match.group("runs")) if match.group("runs") else None
        ms = float(match.group("ms")) if match.group("ms") else None
        value = (float(match.group("value")), ms, spread, runs)
        if match.group("name"):
            named[match.group("name")] = value
        else:
            last = value
    return last, named


def time_text(ms, spread=None):
    text = "-" if ms is None else f"{ms:.4g} ms"
    return text if spread is None else f"{text} {spread}"


def few_runs(ms, spread, runs):
    """A timed figure (printed with a time or a spread) from fewer repetitions than MIN_RUNS."""
    return (ms is not None or spread is not None) and (runs is None or runs < MIN_RUNS)


def with_runs(verdict, ms, spread, runs):
    return f"{verdict}, few runs" if few_runs(ms, spread, runs) else verdict


def loose(figure, line):
    return line is not None and figure is not None and figure > 0 and line > LOOSE * figure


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
    keep = os.environ.get("ZT_BENCH_OUTPUT")
    if keep:
        os.makedirs(keep, exist_ok=True)

    rows = []  # (benchmark, ratio text, time text, floor, line text, verdict)
    failed = False
    for name in names:
        entry = lines[name]
        program = os.path.join(bin_dir, name)
        print(f"running {name} ...", file=sys.stderr, flush=True)
        if not os.access(program, os.X_OK):
            rows.append((name, "-", "-", entry["floor"], "-", "NOT BUILT"))
            failed = True
            continue
        load = os.getloadavg()[0]
        began = time.monotonic()
        run = subprocess.run([program], capture_output=True, text=True)
        if keep:
            with open(os.path.join(keep, name + ".out"), "w", encoding="utf-8") as out:
                out.write(f"# {name}: {time.monotonic() - began:.1f} s, load {load:.1f} at its start\n")
                out.write(run.stdout)
                out.write(run.stderr)
        # A program that cannot measure on this machine (the Windows start without a Windows program)
        # says so on a line of its own and passes.
        skipped = next((line.strip() for line in run.stdout.splitlines() if line.startswith("skipped:")), None)
        if run.returncode == 0 and skipped:
            rows.append((name, "-", "-", entry["floor"], "-", skipped))
            continue
        last, named = ratios_in(run.stdout)
        if run.returncode != 0 or last is None:
            tail = (run.stderr or run.stdout).strip().splitlines()[-3:]
            rows.append((name, "-", "-", entry["floor"], "-", "FAILED: " + " | ".join(tail)))
            failed = True
            continue
        # (label, measured, ratio line, time line in ms)
        checks = [(name, last, entry.get("line"), entry.get("time_line"))]
        goals = set(entry.get("goals", []))
        # The last ratio repeats one of the named figures (the slowest, or the one the program names
        # last): it is a goal where that figure is.
        if any(named.get(goal) == last for goal in goals):
            goals.add("")
        subs = set(entry.get("lines", {})) | set(entry.get("time_lines", {}))
        # Figures marked informational (by the program or in lines.json) and named ratios with no line.
        marked = set(entry.get("info", {})) | set(infos_in(run.stdout))
        for sub, value in sorted(infos_in(run.stdout).items()):
            rows.append((f"{name} {sub}", value, "-", entry["floor"], "-", "info"))
        for sub in sorted(set(named) - subs):
            value, ms, spread, runs = named[sub]
            rows.append((f"{name} {sub}", f"{value:.3f}", time_text(ms, spread), entry["floor"], "-",
                         with_runs("info" if sub in marked else "UNLINED", ms, spread, runs)))
        for sub in sorted(subs):
            checks.append((f"{name} {sub}", named.get(sub), entry.get("lines", {}).get(sub),
                           entry.get("time_lines", {}).get(sub)))
        figures = mib_in(run.stdout)
        for sub in sorted(set(figures) - set(entry.get("mib_lines", {}))):
            rows.append((f"{name} {sub}", f"{figures[sub]:.1f} MiB", "-", entry["floor"], "-",
                         "info" if sub in marked else "UNLINED"))
        for sub, limit in sorted(entry.get("mib_lines", {}).items()):
            value = figures.get(sub)
            if value is None:
                rows.append((f"{name} {sub}", "-", "-", entry["floor"], f"{limit:g} MiB", "MISSING"))
                failed = True
                continue
            big = value > limit
            failed |= big
            rows.append((f"{name} {sub}", f"{value:.1f} MiB", "-", entry["floor"], f"{limit:g} MiB",
                         "BIG" if big else ("ok, loose" if loose(value, limit) else "ok")))
        for label, measured, line, time_line in checks:
            limits = " ".join(t for t in (f"{line:g}" if line is not None else "",
                                           f"{time_line:g} ms" if time_line is not None else "") if t)
            if measured is None:
                rows.append((label, "-", "-", entry["floor"], limits or "-", "MISSING"))
                failed = True
                continue
            value, ms, spread, runs = measured
            if line is None and time_line is None:
                # The last ratio of a program whose lines are all named (or of one not listed yet).
                verdict = "info" if label != name or "info" in entry or entry.get("lines") or \
                    entry.get("time_lines") or entry.get("mib_lines") else "UNLINED"
                rows.append((label, f"{value:.3f}", time_text(ms, spread), entry["floor"], "-",
                             with_runs(verdict, ms, spread, runs)))
                continue
            over = line is not None and value > line
            # A time line needs the time printed beside the ratio; a program that does not print it
            # fails its line rather than passing unseen.
            slow = time_line is not None and (ms is None or ms > time_line)
            failed |= over or slow
            verdict = "OVER" if over else ("SLOW" if slow else "ok")
            if verdict == "ok" and (loose(value, line) or loose(ms, time_line)):
                verdict = "ok, under goal" if label.removeprefix(name).strip() in goals else "ok, loose"
            rows.append((label, f"{value:.3f}", time_text(ms, spread), entry["floor"], limits,
                         with_runs(verdict, ms, spread, runs)))

    headers = ("benchmark", "ratio", "time", "floor", "line", "")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(5)]
    for row in [headers] + rows:
        print("  ".join(str(row[i]).ljust(widths[i]) for i in range(5)) + "  " + row[5])
    unlined = sum(1 for r in rows if r[5].startswith("UNLINED"))
    if unlined:
        print(f"{unlined} figure(s) neither held by a line nor marked informational (UNLINED): "
              "give each a line in lines.json or list it under the program's \"info\" there")
    loose_rows = sum(1 for r in rows if "loose" in r[5])
    if loose_rows:
        print(f"{loose_rows} line(s) more than {LOOSE:g} x the figure they hold (loose)")
    under_goal = sum(1 for r in rows if "under goal" in r[5])
    if under_goal:
        print(f"{under_goal} goal line(s) more than {LOOSE:g} x the figure they hold (under goal, kept as set)")
    few = sum(1 for r in rows if r[5].endswith("few runs"))
    if few:
        print(f"{few} timed figure(s) from fewer than {MIN_RUNS} repetitions (few runs)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
