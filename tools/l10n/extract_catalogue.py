#!/usr/bin/env python3
"""Seeds the message catalogue (app/l10n/manifest.json and en.json) from the written catalogue texts.

The catalogue texts are Markdown documents whose key tables have three columns: the key in
backticks, its arguments ("none", or "1: integer, 2: text, 3: any value") and its English text in
double quotes. A text may hold inner quotes, "\\n" for a line break, a remark in brackets after the
closing quote ("(every caller passes 10)"), or a description in words of a setting or an example
address. Keys listed without a table row take their English text from a quoted use elsewhere in the
documents, else from the key's own words.

The documents of the other languages give whole texts, fragments, lists and structure facts of
their own (given_texts.py); they are written to given/<lang>.json, and the whole texts seed
<lang>.json where the key has no text yet (every key with --reseed), the keys that stay English go
into its "@@sameAsEnglish" marker with their English texts.

Usage: extract_catalogue.py --spec DIR [--out app/l10n] [--reseed] [--report FILE]
  Table rows always win. A key without a row keeps the text already in en.json unless --reseed.
  Keys the documents do not list at all (added to the catalogue by hand) are kept as they are.
"""

from __future__ import annotations

import argparse
import collections
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402
import given_texts  # noqa: E402

NBSP = "\u00a0"
EXAMPLE_EMAIL = "you@example.com"
FUNCTION_VALUES = ["duplicateCopyName", "folderChatCount", "folderCharacterCount"]
KIND_WORDS = {"integer": "int", "text": "text", "any value": "any"}

# Keys without a written text whose words alone do not read as English.
WORDED = {
    "pleaseCheckCredentials": "Please check your credentials",
    "attachmentKindPdfs": "PDFs",
    "attachmentKindVideos": "Videos",
    "messagesLabel": "messages",
    "titleRequired": "Title is required",
    "channelEditTooltip": "Edit channel",
    "portraitCrop": "Crop portrait",
}

# Where the text alone does not tell which listed key an extra member answers like.
ALIAS_HINTS = {
    "earnFreeCredits": "earnCreditsTitle",
    "themeTitle": "transactionTypeAppTheme",
    "threadsSectionTitle": "approveIntoThreadsHeader",
    "send": "chatPictureSend",
    "translationTurnOff": "contentFilterTurnOff",
    "aiFeaturesTurnOn": "notificationsPromptTurnOn",
    "diceThemeName": "roleNameLabel",
    "openThread": "worldOpen",
    "translateMessage": "translateSheetTitle",
    "notes": "profileKindText",
    "newChannel": "transactionTypeChannel",
    "animatedPictureTitle": "transactionTypeAnimatedPicture",
}

ACRONYMS = {
    "ai": "AI", "nsfw": "NSFW", "ic": "IC", "ooc": "OOC", "dm": "DM", "dms": "DMs", "gif": "GIF",
    "gifs": "GIFs", "id": "ID", "pdf": "PDF", "pdfs": "PDFs", "url": "URL", "ok": "OK", "api": "API",
    "ios": "iOS", "faq": "FAQ", "pin": "PIN", "qr": "QR", "npc": "NPC", "dnd": "D&D",
}
CONTRACTIONS = {
    "dont": "don't", "didnt": "didn't", "cant": "can't", "couldnt": "couldn't", "doesnt": "doesn't",
    "isnt": "isn't", "wasnt": "wasn't", "wont": "won't", "youre": "you're", "youve": "you've",
    "youll": "you'll", "its": "it's", "thats": "that's", "theres": "there's", "im": "I'm",
    "lets": "let's", "arent": "aren't", "havent": "haven't", "hasnt": "hasn't",
}


def key_words(key: str) -> str:
    """The key's own words as a short label: "blockUser" -> "Block user"."""
    parts = re.findall(r"[A-Z]?[a-z]+|[A-Z]+(?![a-z])|\d+", key)
    words = []
    for p in parts:
        low = p.lower()
        if low in ACRONYMS:
            words.append(ACRONYMS[low])
        elif low in CONTRACTIONS:
            words.append(CONTRACTIONS[low])
        else:
            words.append(low)
    if not words:
        return key
    words[0] = words[0][0].upper() + words[0][1:]
    return " ".join(words)


def unquote(text: str) -> str:
    # The documents hold each no-break space as the character itself (after "NSFW" in most of the
    # age marks, but not in all of them), so spaces are taken exactly as written.
    return text.replace("\\n", "\n")


def literal(text: str) -> str:
    """A literal piece in the catalogue's message syntax."""
    return text.replace("{", "{{").replace("}", "}}")


def parse_cell(cell: str) -> tuple[str, list[int] | None, str | None]:
    """Returns (message, fixed arguments, remark) of one English-text cell."""
    cell = cell.strip()
    fixed = None
    remark = None
    m = re.match(r'^(".*")\s+\(([^()]*)\)$', cell)
    if m and not cell.endswith('"'):
        cell, remark = m.group(1), m.group(2)
        passes = re.match(r"every caller passes (\d+)(?: and (\d+))?$", remark)
        if passes:
            fixed = [int(g) for g in passes.groups() if g is not None]
    setting = re.match(r'^"(.*)" followed by the support address \(the text of `supportAddress`\)(?: and "(.*)")?$', cell)
    if setting:
        return unquote(setting.group(1)) + "{@supportAddress}" + unquote(setting.group(2) or ""), fixed, remark
    example = re.match(r'^"(.*)" followed by an example e-mail address$', cell)
    if example:
        return unquote(example.group(1)) + EXAMPLE_EMAIL, fixed, remark
    if cell.startswith('"') and cell.endswith('"') and len(cell) >= 2:
        return unquote(cell[1:-1]), fixed, remark
    if cell.startswith("the support e-mail address itself"):
        return "{@supportAddress}", fixed, cell
    if cell.startswith("an example e-mail address"):
        return EXAMPLE_EMAIL, fixed, cell
    raise cat.MessageError(f"cannot read the text cell {cell!r}")


def parse_args(cell: str) -> list[str]:
    cell = cell.strip()
    if cell == "none":
        return []
    kinds = []
    for i, part in enumerate(p.strip() for p in cell.split(",")):
        m = re.match(r"^(\d+): (integer|text|any value)$", part)
        if not m or int(m.group(1)) != i + 1:
            raise cat.MessageError(f"cannot read the arguments {cell!r}")
        kinds.append(KIND_WORDS[m.group(2)])
    return kinds


def split_row(line: str) -> tuple[str, str, str]:
    m = re.match(r"^\| `([A-Za-z0-9_]+)` \| ([^|]*?) \| (.*) \|$", line)
    if not m:
        raise cat.MessageError(f"cannot read the table row {line!r}")
    return m.group(1), m.group(2), m.group(3)


# Section headings of the documents read "# <word> <number>: <title>"; sections are found by title.
def heading(title: str) -> str:
    return r"^# \S+ [\d.]+: " + title


FOREIGN_LANGUAGES = "(German|Spanish|French|Italian|Japanese|Korean|Portuguese|Russian|Chinese) "


def read_catalogue_parts(text: str):
    """Yields (part title, [keys listed], {key: (args cell, text cell)}) of each catalogue-text section."""
    title = None
    keys: list[str] = []
    rows: dict[str, tuple[str, str]] = {}
    for line in text.split("\n") + ["# end"]:
        if line.startswith("# "):
            if title is not None:
                yield title, keys, rows
            title = line if re.match(heading("Catalogue texts for "), line) else None
            keys, rows = [], {}
            continue
        if title is None:
            continue
        if line.startswith("`") and line.endswith(".") and line.count("`") > 4:
            keys = re.findall(r"`([A-Za-z0-9_]+)`", line)
        elif line.startswith("| `"):
            key, args, cell = split_row(line)
            rows[key] = (args, cell)


def read_members(text: str):
    """The member list of the other languages: plain keys, keys with placeholders, alias targets."""
    start = re.search(heading("Catalogue members"), text, re.M).start()
    end = text.index("\n# ", start + 10)
    part = text[start:end].split("\n")
    plain: list[str] = []
    placeholders: dict[str, tuple[str, str]] = {}
    targets: dict[str, int] = {}
    for i, line in enumerate(part):
        if line.startswith("*Plain keys.*"):
            plain = re.findall(r"`([A-Za-z0-9_]+)`", part[i + 2])
        elif line.startswith("*Further members.*"):
            for name, n in re.findall(r"`([A-Za-z0-9_]+)`(?: \((\d+)\))?", part[i + 2]):
                targets[name] = int(n or 1)
        elif line.startswith("| `") and line.count("|") == 5:
            cells = [c.strip() for c in line.strip("|").split("|")]
            placeholders[cells[0].strip("`")] = (cells[2], cells[3])
    return plain, placeholders, targets


def harvest_quotes(texts: list[str], keys: set[str]) -> dict[str, collections.Counter]:
    """Quoted uses of a key elsewhere: `chatPin` ("Pin") or `chatPin` "Pin"."""
    found: dict[str, collections.Counter] = collections.defaultdict(collections.Counter)
    for text in texts:
        forms = [
            r'`(?P<key>[a-z][A-Za-z0-9]+)`(?::|,)? \(?(?:English )?"(?P<text>[^"\n]{1,300})"',
            r'"(?P<text>[^"\n]{1,300})" \((?:catalogue )?key `(?P<key>[a-z][A-Za-z0-9]+)`',
            r'"(?P<text>[^"\n]{1,300})" \(`(?P<key>[a-z][A-Za-z0-9]+)`[,)]',
            # A camel-case key written bare or in quotes, followed by its text.
            r'(?<![`A-Za-z0-9])"?(?P<key>[a-z]+[A-Z][A-Za-z0-9]*)"? "(?P<text>[^"\n]{1,300})"',
        ]
        for form in forms:
            for m in re.finditer(form, text):
                if m.group("key") in keys:
                    found[m.group("key")][m.group("text")] += 1
        # Tables: a cell naming keys, and a later cell quoting as many texts.
        for line in text.split("\n"):
            if not line.startswith("| "):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split(" | ")]
            for i, cell in enumerate(cells):
                names = re.findall(r"`([a-z][A-Za-z0-9]+)`", cell)
                if not names or re.sub(r"`[A-Za-z0-9]+`|[, ]|and", "", cell) or not set(names) & keys:
                    continue
                for later in cells[i + 1:]:
                    if later == "none":
                        continue
                    if re.fullmatch(r'"[^"]*"(, "[^"]*")*', later):
                        quoted = re.findall(r'"([^"]*)"', later)
                        if len(quoted) == len(names):
                            for key, q in zip(names, quoted):
                                if key in keys:
                                    found[key][q] += 1
                    break
    return found


def looks_like_ui_text(key: str, candidate: str) -> bool:
    if re.fullmatch(r"[a-z0-9]*[_/:][a-z0-9_./:-]*", candidate) or candidate == key:
        return False  # a wire name, a route, a preference key or the key itself
    if re.fullmatch(r"[a-z]+[A-Z][A-Za-z0-9]*", candidate) or not re.search(r"\w", candidate):
        return False  # another identifier, or only punctuation
    return candidate.strip() != ""


def pick_quote(key: str, counter: collections.Counter) -> str | None:
    usable = [(n, q) for q, n in counter.items() if looks_like_ui_text(key, q)]
    if not usable:
        return None
    usable.sort(key=lambda t: (-t[0], len(t[1])))
    return usable[0][1]


def seed_language(path: Path, lang: str, given: dict, english: dict[str, str], reseed: bool) -> None:
    """Puts the given whole texts and the keys that stay English into a language's file."""
    data = cat.load_json(path) if path.exists() else {"@@locale": lang}
    texts, markers = cat.split_markers(data)
    for k, message in given["texts"].items():
        if reseed or k not in texts:
            texts[k] = message
    same = set(markers.get("@@sameAsEnglish", [])) | set(given["sameAsEnglish"])
    for k in given["sameAsEnglish"]:
        if k in english and (reseed or k not in texts):
            texts[k] = english[k]
    out: dict = {"@@locale": lang, "@@sameAsEnglish": sorted(same, key=str.lower)}
    if markers.get("@@mended"):
        out["@@mended"] = dict(sorted(markers["@@mended"].items(), key=lambda kv: kv[0].lower()))
    for k in sorted(texts, key=str.lower):
        out[k] = texts[k]
    cat.dump_json(path, out)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--spec", required=True, type=Path, help="folder of the Markdown documents")
    ap.add_argument("--out", type=Path, default=Path(__file__).resolve().parents[2] / "app" / "l10n")
    ap.add_argument("--reseed", action="store_true", help="also replace texts of keys without a table row")
    ap.add_argument("--report", type=Path, help="write a review list of texts taken from quotes or words")
    opts = ap.parse_args()

    docs = {p.name: p.read_text(encoding="utf-8") for p in sorted(opts.spec.glob("*.md"))}
    order: list[str] = []
    rows: dict[str, tuple[str, str]] = {}
    for name, text in docs.items():
        for _title, keys, part_rows in read_catalogue_parts(text):
            order += keys
            rows.update(part_rows)
            stray = set(part_rows) - set(keys)
            if stray:
                raise cat.MessageError(f"rows of keys the section does not list: {sorted(stray)}")
    if len(set(order)) != len(order):
        dupes = [k for k, n in collections.Counter(order).items() if n > 1]
        raise cat.MessageError(f"keys listed twice: {dupes}")
    all_keys = set(order)

    members_doc = next((t for t in docs.values() if re.search(heading("Catalogue members"), t, re.M)), None)
    plain, placeholders, targets = read_members(members_doc) if members_doc else ([], {}, {})

    # The other languages' documents quote their own texts under the same keys: English only here.
    english_docs = [t for t in docs.values() if not re.search(heading(FOREIGN_LANGUAGES), t, re.M)]
    quotes = harvest_quotes(english_docs, all_keys - set(rows))
    en_path = opts.out / "en.json"
    old_en = cat.load_json(en_path) if en_path.exists() else {}

    keys: dict[str, cat.Key] = {}
    english: dict[str, str] = {}
    origin: dict[str, str] = {}
    for k in order:
        if k in rows:
            args_cell, text_cell = rows[k]
            message, fixed, _remark = parse_cell(text_cell)
            params = parse_args(args_cell)
            origin[k] = "table"
        else:
            params, fixed = [], None
            quoted = pick_quote(k, quotes.get(k, collections.Counter()))
            if k in old_en and not opts.reseed:
                message, origin[k] = old_en[k], "kept"
            elif quoted is not None:
                message, origin[k] = literal(unquote(quoted)), "quote"
            else:
                message, origin[k] = literal(WORDED.get(k) or key_words(k)), "words"
        nodes = cat.parse_message(message)
        sig = cat.signature(nodes)
        key = cat.Key(name=k, params=params, fixed=fixed, function_value=k in FUNCTION_VALUES)
        key.plural = sorted(sig["plurals"])
        key.select = {a: sorted(c) for a, c in sorted(sig["selects"].items())}
        if sig["args"] - set(range(1, len(params) + 1)):
            raise cat.MessageError(f"{k}: the text uses arguments the key does not take")
        keys[k] = key
        english[k] = message

    # Members beyond the listed keys answer like one of them; find which by their English text.
    listed = set(plain) | set(placeholders)
    if listed:
        extra = [k for k in order if k not in listed]
        wanted = dict(targets)
        for k in extra:
            target = ALIAS_HINTS.get(k)
            if target is None:
                same = [t for t in wanted if wanted[t] > 0 and english[t].lower() == english[k].lower()]
                target = same[0] if len(same) == 1 else None
            if target is None:
                keys[k].english_only = True  # a key of the English texts only
                continue
            if wanted.get(target, 0) <= 0:
                raise cat.MessageError(f"{k}: {target} has no alias left")
            wanted[target] -= 1
            if keys[target].params != keys[k].params:
                raise cat.MessageError(f"{k} and {target} take different arguments")
            keys[k].alias_of = target
            # The written text of the alias is the text of both when the target has no row.
            if origin[target] != "table" and origin[k] == "table":
                english[target], origin[target] = english[k], "alias"
        left = {t: n for t, n in wanted.items() if n}
        if left:
            raise cat.MessageError(f"aliases not found for {left}")
        for k, key in keys.items():
            if key.alias_of and english[k] != english[key.alias_of]:
                print(f"note: {k} reads {english[k]!r}, its target {english[key.alias_of]!r}", file=sys.stderr)
        # Cross-check the parameters and choices against the member list.
        for k, (plural_cell, select_cell) in placeholders.items():
            if k not in keys:
                raise cat.MessageError(f"{k} is a member but no catalogue text lists it")
            want_plural = sorted(int(n) for n in re.findall(r"\{(\d+)\}", plural_cell))
            if want_plural != keys[k].plural:
                print(f"note: {k} plural on {keys[k].plural}, member list says {want_plural}", file=sys.stderr)
            want_select = sorted(int(n) for n in re.findall(r"\{(\d+)\}(?::| in two parts)", select_cell))
            if want_select != sorted(keys[k].select):
                print(f"note: {k} selects on {sorted(keys[k].select)}, member list says {want_select}", file=sys.stderr)

    opts.out.mkdir(parents=True, exist_ok=True)
    manifest = cat.Manifest(keys=keys, languages=cat.LANGUAGES, complete=["en"])
    old_manifest = opts.out / "manifest.json"
    if old_manifest.exists():
        previous = cat.Manifest.load(old_manifest)
        manifest.complete = previous.complete
        # Keys added to the catalogue by hand, which the documents do not list, stay as they are.
        for k, key in previous.keys.items():
            if k not in keys and (key.alias_of or k in old_en):
                keys[k] = key
                english[k] = old_en.get(k, "")
                origin[k] = "kept"
                print(f"note: {k} is not in the documents; kept as it is", file=sys.stderr)
    manifest.save(old_manifest)
    en = {"@@locale": "en"}
    for k in sorted(keys, key=str.lower):
        if not keys[k].alias_of:
            en[k] = english[k]
    cat.dump_json(en_path, en)
    for lang in cat.LANGUAGES:
        path = opts.out / f"{lang}.json"
        if not path.exists():
            cat.dump_json(path, {"@@locale": lang})

    (opts.out / "given").mkdir(exist_ok=True)
    own_english = {k: english[k] for k, key in keys.items() if not key.alias_of}
    notes: list[str] = []
    for lang in given_texts.LANGUAGE_NAMES:
        reader = given_texts.read_given(docs, lang, manifest, own_english)
        given = reader.finish()
        cat.dump_json(opts.out / "given" / f"{lang}.json", given)
        seed_language(opts.out / f"{lang}.json", lang, given, own_english, opts.reseed)
        print(reader.counts())
        notes += [f"{lang}: {n}" for n in reader.notes]

    if opts.report:
        with open(opts.report, "w", encoding="utf-8") as f:
            for k in order:
                if origin[k] in ("quote", "words", "kept", "alias"):
                    f.write(f"{origin[k]:5} {k} = {english[k]!r}\n")
            f.writelines(f"given {n}\n" for n in notes)
    counts = collections.Counter(origin.values())
    print(f"{len(keys)} keys ({sum(1 for k in keys.values() if k.alias_of)} aliases): "
          + ", ".join(f"{n} from {o}" for o, n in sorted(counts.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
