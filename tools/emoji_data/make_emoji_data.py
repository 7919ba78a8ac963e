#!/usr/bin/env python3
"""Writes the emoji picker's data: app/assets/emoji/emoji_data.txt (compiled into the app).

Reads the emoji list of Unicode's emoji-test.txt (order, groups, fully-qualified forms and skin-tone
variants) and the CLDR annotations and derived annotations of the picker's languages (the "tts" name,
then the keywords, joined " | "; looked up without U+FE0F). Emojis newer than the CLDR names take
their English name from emoji-test.txt and have no local names.

    tools/emoji_data/make_emoji_data.py [--emoji-test FILE] [--cldr DIR] [--out FILE]

The defaults are the files of Debian's unicode-data and unicode-cldr-core packages, which are needed
only to run this again (the output is committed).

Output, UTF-8 lines:
    #zt-emoji 1
    @c <category>                         eight of them, in the picker's order
    <emoji>\t<names>\t<tone variants>     one record; variants space-separated (empty: none)
    @l <language>                         then one line per record that has local names:
    <emoji>\t<names>
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

CATEGORIES = [
    ("smileys", ["Smileys & Emotion", "People & Body"]),
    ("animals", ["Animals & Nature"]),
    ("food", ["Food & Drink"]),
    ("activities", ["Activities"]),
    ("travel", ["Travel & Places"]),
    ("objects", ["Objects"]),
    ("symbols", ["Symbols"]),
    ("flags", ["Flags"]),
]
LOCAL_LANGUAGES = ["de", "es", "fr", "it", "ja", "pt", "ru", "zh"]
TONES = {chr(c) for c in range(0x1F3FB, 0x1F400)}
VS16 = "\ufe0f"


def category_of(group):
    for name, groups in CATEGORIES:
        if group in groups:
            return name
    return None  # "Component" and anything unknown are left out


def without_tones(text):
    return "".join(c for c in text if c not in TONES)


def plain(text):
    return text.replace(VS16, "")


def read_emoji_test(path):
    """[(category, emoji, english name from the file)] of the fully-qualified entries, in order."""
    entries = []
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# group:"):
                group = line.split(":", 1)[1].strip()
                continue
            if not line or line.startswith("#") or ";" not in line:
                continue
            codes, rest = line.split(";", 1)
            status, _, comment = rest.partition("#")
            if status.strip() != "fully-qualified":
                continue
            emoji = "".join(chr(int(c, 16)) for c in codes.split())
            # "# 😀 E1.0 grinning face"
            parts = comment.strip().split(" ", 2)
            name = parts[2] if len(parts) > 2 else ""
            entries.append((category_of(group), emoji, name))
    return entries


def read_annotations(paths):
    """plain emoji text → names text ("tts | keyword | …"), from the files in order (later adds)."""
    keywords, tts = {}, {}
    for path in paths:
        if not os.path.exists(path):
            continue
        for node in ET.parse(path).getroot().iter("annotation"):
            cp = plain(node.get("cp", ""))
            text = (node.text or "").strip()
            if not cp or not text or text == "↑↑↑":
                continue
            if node.get("type") == "tts":
                tts[cp] = text
            else:
                keywords[cp] = [k.strip() for k in text.split("|") if k.strip()]
    names = {}
    for cp in set(keywords) | set(tts):
        seen = []
        for name in ([tts[cp]] if cp in tts else []) + keywords.get(cp, []):
            if name not in seen:
                seen.append(name)
        names[cp] = " | ".join(seen)
    return names


def build(emoji_test, cldr_dir):
    entries = read_emoji_test(emoji_test)
    tones = {}  # base (plain, no tones) → variants with one tone throughout, in file order
    for category, emoji, _ in entries:
        found = [c for c in emoji if c in TONES]
        if found and len(set(found)) == 1:
            tones.setdefault(plain(without_tones(emoji)), []).append(emoji)

    def annotations(language):
        return read_annotations([
            os.path.join(cldr_dir, "annotations", language + ".xml"),
            os.path.join(cldr_dir, "annotationsDerived", language + ".xml"),
        ])

    english = annotations("en")
    records = {name: [] for name, _ in CATEGORIES}
    seen = set()
    for category, emoji, test_name in entries:
        if category is None or any(c in TONES for c in emoji) or emoji in seen:
            continue
        seen.add(emoji)
        names = english.get(plain(emoji)) or test_name
        records[category].append((emoji, names.replace("\t", " "), tones.get(plain(emoji), [])))

    lines = ["#zt-emoji 1"]
    for name, _ in CATEGORIES:
        lines.append("@c " + name)
        for emoji, names, variants in records[name]:
            lines.append(emoji + "\t" + names + "\t" + " ".join(variants))
    for language in LOCAL_LANGUAGES:
        local = annotations(language)
        lines.append("@l " + language)
        for name, _ in CATEGORIES:
            for emoji, _, _ in records[name]:
                names = local.get(plain(emoji))
                if names:
                    lines.append(emoji + "\t" + names.replace("\t", " "))
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--emoji-test", default="/usr/share/unicode/emoji/emoji-test.txt")
    parser.add_argument("--cldr", default="/usr/share/unicode/cldr/common")
    parser.add_argument("--out", default=os.path.join(ROOT, "app", "assets", "emoji", "emoji_data.txt"))
    args = parser.parse_args(argv)
    text = build(args.emoji_test, args.cldr)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
