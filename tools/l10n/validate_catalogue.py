#!/usr/bin/env python3
"""Checks the catalogue data against its manifest and reports how far each language is.

Fails (exit 1) when a language file names a key that is not in the manifest or is an alias, when a
message does not parse, when its arguments, plural or select parts do not fit the key (a select
without an "other" case does not parse), or when a marker ("@@…") is unknown or malformed.

A language in the manifest's `complete` list must also pass the strict checks, each fault named
with its key: every key has a text; a text equal to English is listed in "@@sameAsEnglish" (or
given equal), and every listed key is equal to English and listed by the written texts or
English-only; the given whole texts and fragments (given/<lang>.json) stand, save keys in
"@@mended" (printed); each message takes the parameters English takes, in the order the given data
fixes, with the given plural forms of each part (save mended keys); a plain text keeps English's
digit runs and final ellipsis; no-break spaces are neither added nor lost (in messages, beside the
one after "NSFW"); "Zantux" stands exactly in the keys the written texts list; and the language's own checks
(language_checks.py) pass. Other languages get a report of how many texts still answer in English;
--check LANG runs the strict checks on one of them.

Usage: validate_catalogue.py --data app/l10n [--check LANG]
"""

from __future__ import annotations

import argparse
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402
import language_checks  # noqa: E402

NBSP = "\u00a0"


def check_markers(name: str, markers: dict, manifest: cat.Manifest) -> list[str]:
    problems = []
    for marker, value in markers.items():
        if marker not in cat.MARKERS:
            problems.append(f"{name}: unknown marker {marker}")
        elif marker == "@@sameAsEnglish":
            if not isinstance(value, list) or not all(isinstance(k, str) for k in value):
                problems.append(f"{name}: @@sameAsEnglish is not a list of keys")
                continue
            for k in value:
                if k not in manifest.keys or manifest.keys[k].alias_of:
                    problems.append(f"{name}: @@sameAsEnglish lists {k}, which is not a key of its own")
        elif marker == "@@mended":
            if not isinstance(value, dict) or not all(isinstance(v, str) and v for v in value.values()):
                problems.append(f"{name}: @@mended is not a map of key to one line")
                continue
            for k in value:
                if k not in manifest.keys:
                    problems.append(f"{name}: @@mended names {k}, which is not a key")
    return problems


def final_ellipsis(text: str) -> str:
    if text.endswith("..."):
        return "..."
    return "…" if text.endswith("…") else ""


def nbsp_count(text: str, message: bool) -> int:
    if message:
        text = text.replace("NSFW" + NBSP, "NSFW ")
    return text.count(NBSP)


def strict_faults(lang: str, texts: dict, markers: dict, given: dict, manifest: cat.Manifest,
                  english: dict) -> tuple[list[str], list[str]]:
    """(faults, mended lines) of a language that must be complete."""
    name = f"{lang}.json"
    own = language_checks.for_language(lang)
    faults: list[str] = []
    mended = dict(markers.get("@@mended", {}))
    listed = set(markers.get("@@sameAsEnglish", []))
    given_texts = given.get("texts", {})
    part_same = set(given.get("sameAsEnglish", []))
    products = {"plain": given.get("productNamePlain"), "messages": given.get("productNameMessages")}
    for k, key in manifest.keys.items():
        if key.alias_of:
            continue
        if k not in texts:
            faults.append(f"{name}: {k}: missing")
            continue
        text, eng = texts[k], english.get(k, "")
        try:
            nodes, eng_nodes = cat.parse_message(text), cat.parse_message(eng)
        except cat.MessageError:
            continue  # named by the shared checks
        is_given = k in given_texts
        if text == eng and k not in listed and given_texts.get(k) != eng:
            faults.append(f"{name}: {k}: still the English text (translate it, or list it in @@sameAsEnglish)")
        if k in listed and text != eng:
            faults.append(f"{name}: {k}: listed in @@sameAsEnglish but differs from English")
        if k in listed and k not in part_same and not key.english_only and given_texts.get(k) != eng:
            faults.append(f"{name}: {k}: listed in @@sameAsEnglish, which the written texts do not allow")
        if k not in mended:
            if is_given and text != given_texts[k]:
                faults.append(f"{name}: {k}: differs from the given text {given_texts[k]!r}")
            for piece in given.get("fragments", {}).get(k, []):
                if not cat.holds(cat.literal_text(nodes), piece):
                    faults.append(f"{name}: {k}: lacks the given piece {piece!r}")
        sig, eng_sig = cat.signature(nodes), cat.signature(eng_nodes)
        fixed = {i + 1 for i in range(len(key.fixed or []))}
        if key.params and sig["args"] - fixed != eng_sig["args"] - fixed:
            faults.append(f"{name}: {k}: takes the arguments {sorted(sig['args'])}, English {sorted(eng_sig['args'])}")
        elif key.params and not is_given:  # a given text fixes its own order and forms
            want = given.get("order", {}).get(k)
            if want is None and given.get("keepEnglishOrder"):
                want = cat.arg_order(eng_nodes)
            got = cat.arg_order(nodes)
            if want is not None and [a for a in got if a in want] != [a for a in want if a in got]:
                faults.append(f"{name}: {k}: arguments in the order {got}, the given order is {want}")
        plural = given.get("plurals", {}).get(k)
        if plural and not is_given and k not in mended:  # a mended plural may choose by exact count
            for part in [plural] + plural.get("more", []):  # a part on each of two arguments
                forms = cat.plural_forms(nodes).get(part["arg"], [])
                if forms != part["forms"] and not (part["forms"] == ["other"] and not forms):
                    faults.append(f"{name}: {k}: plural forms {forms} on {{{part['arg']}}}, given {part['forms']}")
        if not is_given:
            literal, eng_literal = cat.literal_text(nodes), cat.literal_text(eng_nodes)
            if not key.params and not own.exempts("digits", k) and \
                    sorted(re.findall(r"\d+", literal)) != sorted(re.findall(r"\d+", eng_literal)):
                faults.append(f"{name}: {k}: numbers {re.findall(r'[0-9]+', literal)}, English "
                              f"{re.findall(r'[0-9]+', eng_literal)}")
            if not key.params and not own.exempts("ellipsis", k) and final_ellipsis(text) != final_ellipsis(eng):
                faults.append(f"{name}: {k}: ends with {final_ellipsis(text) or 'no ellipsis'!r}, English "
                              f"with {final_ellipsis(eng) or 'none'!r}")
            if not own.exempts("nbsp", k) and nbsp_count(text, bool(key.params)) != nbsp_count(eng, bool(key.params)):
                faults.append(f"{name}: {k}: no-break spaces {nbsp_count(text, bool(key.params))}, English "
                              f"{nbsp_count(eng, bool(key.params))}")
        keys_naming = products["messages" if key.params else "plain"]
        if keys_naming is not None and not own.exempts("productName", k):
            if k in keys_naming and "Zantux" not in text:
                faults.append(f"{name}: {k}: lacks the product name Zantux")
            elif k not in keys_naming and "Zantux" in text:
                faults.append(f"{name}: {k}: names Zantux, which the written texts do not list")
        for check in own.checks:
            faults += [f"{name}: {k}: {f}" for f in check(k, text, eng, {**given, "mended": mended})]
    lines = [f"{lang}: mended {k}: {why}" for k, why in sorted(mended.items())]
    return faults, lines


def validate(data_dir: Path, check: tuple[str, ...] = ()) -> tuple[list[str], list[str]]:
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
    # English first: the other languages are measured against it.
    for lang in sorted(manifest.languages, key=lambda code: code != "en"):
        path = data_dir / f"{lang}.json"
        try:
            data, markers = cat.load_language(path)
        except (OSError, ValueError) as e:
            problems.append(f"{path.name}: cannot be read: {e}")
            continue
        if markers.get("@@locale", lang) != lang:
            problems.append(f"{path.name}: @@locale is not {lang!r}")
        problems += check_markers(path.name, markers, manifest)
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
            english = {k: v for k, v in data.items() if isinstance(v, str)}
        missing = [k for k in own_keys if k not in data]
        if lang == "en" and missing:
            problems.append(f"{path.name}: lacks {len(missing)} keys, first {missing[:5]}")
        if lang != "en" and (lang in manifest.complete or lang in check):
            given_path = data_dir / "given" / f"{lang}.json"
            given = cat.load_json(given_path) if given_path.exists() else {}
            texts = {k: v for k, v in data.items() if isinstance(v, str)}
            faults, mended = strict_faults(lang, texts, markers, given, manifest, english)
            problems += faults
            report += mended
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
    ap.add_argument("--check", action="append", default=[], help="run the strict checks on this language too")
    opts = ap.parse_args()
    problems, report = validate(opts.data, tuple(opts.check))
    print("\n".join(report))
    if problems:
        print(f"\n{len(problems)} problem(s):", file=sys.stderr)
        print("\n".join(problems), file=sys.stderr)
        return 1
    print("catalogue valid")
    return 0


if __name__ == "__main__":
    sys.exit(main())
