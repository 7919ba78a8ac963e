#!/usr/bin/env python3
"""Checks the catalogue data against its manifest and reports how far each language is.

Fails (exit 1) when a language file names a key that is not in the manifest or is an alias, when a
message does not parse, when its arguments, plural or select parts do not fit the key (a select
without an "other" case does not parse), or when a language marked complete lacks a key. Prints,
per language, how many texts still answer in English: that is a report, not a failure.

Usage: validate_catalogue.py --data app/l10n
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402


def validate(data_dir: Path) -> tuple[list[str], list[str]]:
    manifest = cat.Manifest.load(data_dir / "manifest.json")
    own_keys = [k for k, key in manifest.keys.items() if not key.alias_of]
    problems: list[str] = []
    report: list[str] = []
    for name, key in manifest.keys.items():
        if key.alias_of and key.alias_of not in manifest.keys:
            problems.append(f"manifest: {name} answers like {key.alias_of}, which is no key")
        if key.alias_of and manifest.keys[key.alias_of].params != key.params:
            problems.append(f"manifest: {name} and {key.alias_of} take different arguments")
        for kind in key.params:
            if kind not in cat.PARAM_KINDS:
                problems.append(f"manifest: {name} has a parameter of unknown kind {kind!r}")
    if sorted(manifest.languages) != sorted(cat.LANGUAGES):
        problems.append(f"manifest: languages {manifest.languages}, expected {cat.LANGUAGES}")
    english = {}
    for lang in manifest.languages:
        path = data_dir / f"{lang}.json"
        try:
            data = cat.load_json(path)
        except (OSError, ValueError) as e:
            problems.append(f"{path.name}: cannot be read: {e}")
            continue
        if data.pop("@@locale", lang) != lang:
            problems.append(f"{path.name}: @@locale is not {lang!r}")
        for k, message in data.items():
            key = manifest.keys.get(k)
            if key is None:
                problems.append(f"{path.name}: {k} is not a key of the manifest")
                continue
            if key.alias_of:
                problems.append(f"{path.name}: {k} answers like {key.alias_of}; give the text there")
                continue
            if not isinstance(message, str):
                problems.append(f"{path.name}: {k} is not a text")
                continue
            try:
                nodes = cat.parse_message(message)
            except cat.MessageError as e:
                problems.append(f"{path.name}: {k}: {e}")
                continue
            problems += [f"{path.name}: {k}: {p}" for p in cat.check_message(key, nodes)]
            # A key every caller gives the same number must state that number, by argument or in words.
            for i, value in enumerate(key.fixed or []):
                if i + 1 not in cat.signature(nodes)["args"] and str(value) not in message:
                    problems.append(f"{path.name}: {k} neither inserts {{{i + 1}}} nor states {value}")
        if lang == "en":
            english = data
        missing = [k for k in own_keys if k not in data]
        if lang in manifest.complete and missing:
            problems.append(f"{path.name}: lacks {len(missing)} keys, first {missing[:5]}")
        same = [k for k in own_keys if k in data and lang != "en" and data[k] == english.get(k)]
        still = len(missing) + len(same)
        report.append(
            f"{lang}: {still} of {len(own_keys)} texts still English "
            f"({len(missing)} not translated, {len(same)} the same as English)"
        )
    return problems, report


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", required=True, type=Path)
    opts = ap.parse_args()
    problems, report = validate(opts.data)
    print("\n".join(report))
    if problems:
        print(f"\n{len(problems)} problem(s):", file=sys.stderr)
        print("\n".join(problems), file=sys.stderr)
        return 1
    print("catalogue valid")
    return 0


if __name__ == "__main__":
    sys.exit(main())
