"""Reads what the written texts of one language fix: the given data of app/l10n/given/<lang>.json.

A language's documents describe its texts in prose and tables. Only what they state exactly is
taken, and only in forms that cannot be mistaken:
  whole texts   a table row whose key column names keys and whose text column holds a text in the
                message notation ("…", {n}, plural and select parts), sentences of the forms
                `key` is "…", `key` returns "…" and `a` and `b` both return "…", a quote for one
                plain key ("…" for `key`, "…" (`key`)) that reads as its whole text (reads_whole),
                a label cited in its brackets beside its own key, one text after several keys
                (`a` and `b` ("…"): the last key's, and that of keys with its English text), and
                paragraphs told as such;
  fragments     any other quote tied to a key ("…" in `key`, `key` "…", `key` says "…", a quote
                for one key that is a piece): the key's text must hold it to the letter, save
                the case of its first letter;
  lists         the keys whose text stays English, the keys whose text names the product;
  structure     plural forms per key (a row per part where a message has two) and the order of
                the arguments, from their tables; the word each plural form holds, from a table of
                words by category (one, few, many, other).
Whatever does not read cleanly is left out: a language's own reader may add it (language_checks).

The message notations (all read by one parser):
  "…" {1} "…"                         pieces and arguments; \\" is a quote, \\n a line break
  [plural {n}: zero …; one …; other …] / [select {n}: "k" → …; "other" → …]   (empty), table A
  plural by {n} — zero: …; other: …    / select by {n} — "you": …; other: …   empty, case list 3
  plural on {n} — =0: …; one: …; other: …   [plural {n}: one: … ; other: …]   [A] given below,
                                      an empty text; `value`: … as a case
  words: the address (the support setting), a space, a no-break space, a period; "…", with a
  no-break space (after "NSFW"); "…" followed by the address and "."
Normalised: "zero" is the exact-0 form "=0", `one` stays the category; braces are doubled.
"""

from __future__ import annotations

import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402

NBSP = "\u00a0"
PLURAL_LABELS = {"=0": "=0", "zero": "=0", "one": "one", "two": "two", "few": "few", "many": "many",
                 "other": "other"}


class NotationError(ValueError):
    pass


# ---- the notation --------------------------------------------------------------------------------

_TOKENS = [
    ("QUOTE", r'"((?:[^"\\]|\\.)*)"'),
    ("ARG", r"\{(\d+)\}"),
    ("NBSPMOD", r',? with (?:a|the) no-break space(?: \(U\+00A0\))?(?: (?:after|between) "NSFW"(?: and [^,;.]*)?)?'),
    ("EMPTY", r"\((?:empty|empty text|the empty text)\)|(?:an |the )?empty(?: text)?\b|nothing\b"),
    ("SETTING", r"the (?:support )?(?:e-mail )?address(?: \(the text of `supportAddress`\))?|"
                r"the support e-mail address(?: itself)?"),
    ("NBSP", r"(?:a|the) no-break space(?: \(U\+00A0\))?"),
    ("SPACE", r"a (?:space|blank)\b"),
    ("PERIOD", r"a (?:period|full stop)\b"),
    ("SEP", r"followed by\b|then\b|and\b|,"),
    ("LBR", r"\["), ("RBR", r"\]"), ("SEMI", r";"), ("COLON", r":"), ("ARROW", r"→|->"),
    ("DASH", r"—|–"),
    ("WORD", r"`[A-Za-z0-9_]+`|=0|[A-Za-z][A-Za-z0-9]*|\d+\b"),
]
_TOKEN_RE = re.compile("|".join(f"(?P<{name}>{rx})" for name, rx in _TOKENS))


def tokenize(text: str) -> list[tuple[str, str, int]]:
    """(kind, value, end offset) of each token; stops at the first character no token reads."""
    out = []
    i = 0
    while True:
        while i < len(text) and text[i] in " \t":
            i += 1
        if i >= len(text):
            break
        m = _TOKEN_RE.match(text, i)
        if not m:
            out.append(("STOP", text[i:], i))
            break
        kind = m.lastgroup
        value = m.group(m.lastindex + 1) if kind in ("QUOTE", "ARG") else m.group(0)
        out.append((kind, value, m.end()))
        i = m.end()
    out.append(("END", "", len(text)))
    return out


def unescape(piece: str) -> str:
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), piece)


class _Reader:
    """A recursive reader of the notation into the catalogue's message syntax."""

    def __init__(self, text: str, tables: dict[str, list] | None = None):
        self.toks = tokenize(text)
        self.i = 0
        self.tables = tables or {}
        self.after_worded = False

    def peek(self, ahead: int = 0):
        return self.toks[min(self.i + ahead, len(self.toks) - 1)]

    def take(self):
        t = self.peek()
        self.i += 1
        return t

    def fail(self, what: str):
        return NotationError(f"{what} at {self.peek()[1]!r}")

    def items(self, top: bool) -> list:
        """A sequence of pieces; stops before ';', ']', the end or anything it cannot read."""
        out: list = []
        while True:
            kind, value, _ = self.peek()
            self.after_worded = self.i > 0 and self.toks[self.i - 1][0] in ("SETTING", "SPACE", "NBSP", "PERIOD", "SEP")
            if kind == "QUOTE":
                self.take()
                out.append(cat.Text(unescape(value)))
            elif kind == "ARG":
                self.take()
                out.append(cat.Arg(int(value)))
            elif kind == "SETTING":
                self.take()
                out.append(cat.Setting("supportAddress"))
            elif kind == "SPACE":
                self.take()
                out.append(cat.Text(" "))
            elif kind == "NBSP":
                self.take()
                out.append(cat.Text(NBSP))
            elif kind == "PERIOD":
                self.take()
                out.append(cat.Text("."))
            elif kind == "NBSPMOD":
                self.take()
                if not out or not isinstance(out[-1], cat.Text):
                    raise self.fail("a no-break space after nothing")
                out[-1] = cat.Text(with_nbsp(out[-1].value))
            elif kind == "EMPTY":
                self.take()
            elif kind == "SEP":
                # Joining words stand only beside a piece told in words ("…", the address, "."):
                # between two quotes they join alternatives or a list, which is no one text.
                # A comma before other words ends the text ("…", the die's number); "and" before
                # other words tells more of it in words ("…" and one example), which is no text.
                worded = ("SETTING", "SPACE", "NBSP", "PERIOD")
                if self.peek(1)[1].startswith("`"):
                    break  # "…" and `otherKey` "…": the sentence goes on to another key
                if self.peek(1)[0] in worded or (self.after_worded and out):
                    self.take()
                elif self.peek(1)[0] in ("QUOTE", "ARG", "LBR") or value != ",":
                    raise self.fail("pieces joined in words")
                else:
                    break
            elif kind == "LBR":
                self.take()
                out += self.bracket()
            elif kind == "WORD" and value in ("plural", "select") and self.peek(1)[0] in ("WORD", "ARG"):
                out.append(self.choice())
            else:
                break
        return out

    def bracket(self) -> list:
        kind, value, _ = self.peek()
        if kind == "WORD" and re.fullmatch(r"[A-Z]", value) and self.peek(1)[0] == "RBR":
            self.take()
            self.take()
            if value not in self.tables:
                raise self.fail(f"part [{value}] is not given")
            return list(self.tables[value])
        node = self.choice()
        if self.take()[0] != "RBR":
            raise self.fail("expected ']'")
        return [node]

    def choice(self):
        kind = self.take()[1]
        if self.peek()[1] in ("by", "on"):
            self.take()
        t = self.take()
        if t[0] != "ARG":
            raise self.fail("expected the choice's argument")
        index = int(t[1])
        while self.peek()[0] in ("COLON", "DASH"):
            self.take()
        if self.peek()[1] == "followed":  # "plural on {1} followed by its forms"
            raise self.fail("forms in words")
        return self.branches(kind, index)

    def branches(self, kind: str, index: int):
        branches: dict[str, list] = {}
        # A shared table: "table A" or "the cases of case list 3".
        if self.peek()[1] == "table" or self.peek()[1] == "the":
            words = []
            while self.peek()[0] == "WORD" and len(words) < 6:
                words.append(self.take()[1])
            name = words[-1] if words else ""
            table = self.tables.get(f"table {name}") or self.tables.get(f"list {name}")
            if table is None:
                raise self.fail(f"no table {' '.join(words)!r}")
            branches = {label: list(items) for label, items in table}
        else:
            while True:
                labels = self.labels(kind)
                branch = self.items(top=False)
                for label in labels:
                    if label in branches:
                        raise self.fail(f"form {label} given twice")
                    branches[label] = branch
                if self.peek()[0] != "SEMI":
                    break
                save = self.i
                self.take()
                try:
                    self.labels(kind, probe=True)
                except NotationError:
                    self.i = save  # the ';' ends the message, not one of its forms
                    break
                self.i = save + 1
        if "other" not in branches:
            raise self.fail("no other form")
        if kind == "plural":
            return cat.Plural(index, branches)
        return cat.Select(index, branches)

    def labels(self, kind: str, probe: bool = False) -> list[str]:
        """One or more labels ("one:, few: and other:" share a form), each with ':' or '→' after."""
        labels = []
        while True:
            t = self.peek()
            if t[0] == "QUOTE":
                label = t[1]
            elif t[0] == "WORD":
                label = t[1].strip("`")
            else:
                raise self.fail("expected a form")
            if kind == "plural":
                if label not in PLURAL_LABELS:
                    raise self.fail(f"unknown plural form {label!r}")
                label = PLURAL_LABELS[label]
            elif not re.fullmatch(r"[A-Za-z0-9_]+", label):
                raise self.fail(f"unreadable case {label!r}")
            self.take()
            labels.append(label)
            if self.peek()[0] in ("COLON", "ARROW"):
                self.take()
            elif t[0] == "QUOTE" or self.peek()[0] not in ("QUOTE", "ARG", "LBR", "EMPTY", "SETTING"):
                raise self.fail("expected ':' after a case")
            if probe:
                return labels
            # "one:, few:, many: and other: X"
            if self.peek()[0] == "SEP" and self.peek(1)[0] == "WORD" and self.peek(1)[1].strip("`") in (
                    PLURAL_LABELS if kind == "plural" else [self.peek(1)[1].strip("`")]) and \
                    self.peek(2)[0] in ("COLON", "ARROW", "SEP"):
                self.take()
                continue
            return labels


def with_nbsp(text: str) -> str:
    """A piece told to hold a no-break space: after "NSFW", else in its one blank."""
    if NBSP in text:
        return text
    if "NSFW " in text:
        return text.replace("NSFW ", "NSFW" + NBSP, 1)
    if text.count(" ") == 1:
        return text.replace(" ", NBSP)
    return text


def read_message(text: str, tables=None, whole: bool = True) -> tuple[str, int]:
    """The catalogue form of a text in the notation and where reading stopped. With whole, the text
    must be read to its end (a remark in brackets after it may stand)."""
    r = _Reader(text, tables)
    nodes = r.items(top=True)
    if not nodes or not any(not isinstance(n, cat.Text) or n.value for n in nodes):
        if not any(t[0] == "EMPTY" for t in r.toks[: r.i]):
            raise NotationError("no text")
    end_kind, rest, offset = r.peek()
    if whole and end_kind != "END":
        tail = text[offset:].strip()
        if not re.fullmatch(r"\([^\"]*\)\.?|\.", tail):
            raise NotationError(f"more after the text: {tail[:40]!r}")
    return cat.format_message(merge(nodes)), offset


def read_branch_list(text: str, kind: str, index: int, tables=None) -> str:
    """Forms without a head ("one: …; other: …"), for lists that name the choice in words."""
    r = _Reader(text, tables)
    node = r.branches(kind, index)
    if r.peek()[0] != "END" and not re.fullmatch(r"\s*[.(].*", text[r.peek()[2]:]):
        raise NotationError("more after the forms")
    return cat.format_message([node])


def contains(text: str, fragment: str) -> bool:
    """Whether a text holds a fragment whatever the case (an English word the text may keep)."""
    return fragment.casefold() in text.casefold()


SENTENCE_END = re.compile(r"[.?!…。？！](?=\s|$|[\"»”)])")
CASELESS_LANGUAGES = {"ja", "ko", "zh"}


def reads_whole(lang: str, piece: str, english: str) -> bool:
    """Whether a quote tied to one key by "for" or brackets gives the key's whole text rather than a
    piece of it: in a language with capitals, it begins as the English text begins (a capital for a
    capital, not a digit or a mark), ends as it ends, has as many sentences and no fewer than three
    fifths of its words. Scripts without capitals or spaces do not tell a whole text from a piece in
    this way: there only a cited label is whole (Given.cited_label)."""
    if lang in CASELESS_LANGUAGES or not piece or not english:
        return False
    first, eng_first = piece[0], english.lstrip("¿¡")[0]
    if not first.isalpha() and first not in "¿¡«":
        return False
    if first.isalpha() and eng_first.isalpha() and first.isupper() != eng_first.isupper():
        return False
    if bool(re.search(r"[.?!…:]$", piece)) != bool(re.search(r"[.?!…:]$", english)):
        return False
    if len(SENTENCE_END.findall(piece)) != len(SENTENCE_END.findall(english)):
        return False
    return len(piece.split()) >= 0.6 * len(english.split())


def merge(nodes: list) -> list:
    out: list = []
    for n in nodes:
        if isinstance(n, cat.Text) and out and isinstance(out[-1], cat.Text):
            out[-1] = cat.Text(out[-1].value + n.value)
        elif isinstance(n, cat.Text) and not n.value:
            continue
        else:
            if isinstance(n, cat.Plural):
                n = cat.Plural(n.index, {k: merge(v) for k, v in n.forms.items()})
            elif isinstance(n, cat.Select):
                n = cat.Select(n.index, {k: merge(v) for k, v in n.cases.items()})
            out.append(n)
    return out


# ---- the documents -------------------------------------------------------------------------------

LANGUAGE_NAMES = {"de": "German", "es": "Spanish", "fr": "French", "it": "Italian", "ja": "Japanese",
                  "ko": "Korean", "pt": "Portuguese", "ru": "Russian", "zh": "Chinese"}
KEY_RE = r"`([A-Za-z][A-Za-z0-9_]*)`"
# Languages whose documents list, in the parentheses after a quote, further keys that follow the
# same rule without holding that quote (after a semicolon, or after a list of several quotes), and
# quote a cited label in brackets beside the label's own key.
KEY_LISTS_AS_EXAMPLES = {"ja", "ko"}
# The head of one part of a whole form told part by part: "a plural part on {3}: ", "on {2} again, ".
PART_HEAD = r"(?:an? (?:plural |select )?part )?on \{(\d+)\}(?: again)?[,:]\s*"
QUOTE_RE = r'"((?:[^"\\\n]|\\.)*)"'
KEY_LIST = r"`[A-Za-z0-9_]+`(?:(?:,? and |, | or |; )`[A-Za-z0-9_]+`)*"


def language_sections(docs: dict[str, str], lang: str) -> list[tuple[str, str]]:
    """(kind, text) of each section written for the language: kind "plain" or "messages"."""
    name = LANGUAGE_NAMES[lang]
    out = []
    for text in docs.values():
        parts = re.split(r"(?m)^(?=# )", text)
        for part in parts:
            m = re.match(rf"# \S+ [\d.]+: {name} (.*)", part)
            if m:
                out.append(("messages" if "messages" in m.group(1) else "plain", part))
    return out


def split_cells(line: str) -> list[str]:
    return [c.strip() for c in re.split(r"(?<!\\)\s\|\s", " " + line.strip().strip("|") + " ")]


def read_tables(lines: list[str]):
    """Yields (title line, header cells, rows of cells) of each table, the title being the last
    non-empty line before it."""
    i = 0
    last = ""
    while i < len(lines):
        line = lines[i]
        if line.startswith("|") and i + 1 < len(lines) and re.match(r"^\|[-| :]+\|$", lines[i + 1]):
            header = [c.lower() for c in split_cells(line)]
            rows = []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(split_cells(lines[i]))
                i += 1
            yield last, header, rows
            continue
        if line.strip():
            last = line.strip()
        i += 1


class Given:
    """What one language's documents fix (see the module comment)."""

    def __init__(self, lang: str, manifest: cat.Manifest, english: dict[str, str]):
        self.lang = lang
        self.name = LANGUAGE_NAMES[lang].lower()
        self.manifest = manifest
        self.english = english
        self.texts: dict[str, str] = {}
        self.fragments: dict[str, list[str]] = {}
        self.same_as_english: set[str] = set()
        self.product_name: dict[str, set[str]] = {}
        self.plurals: dict[str, dict] = {}
        self.order: dict[str, list[int]] = {}
        self.category_words: dict[str, list[dict[str, str]]] = {}
        self.keep_english_order = False
        self.notes: list[str] = []

    # -- gathering

    def key(self, name: str) -> str | None:
        key = self.manifest.keys.get(name)
        if key is None:
            return None
        return key.alias_of or name

    def add_text(self, name: str, message: str, where: str):
        k = self.key(name)
        if k is None:
            return
        key = self.manifest.keys[k]
        try:
            problems = cat.check_message(key, cat.parse_message(message))
        except cat.MessageError as e:
            problems = [str(e)]
        if not key.params and cat.signature(cat.parse_message(message))["args"]:
            problems.append("a plain key with arguments")
        if problems:
            self.notes.append(f"{k}: {where} text {message!r} left out: {'; '.join(problems)}")
            return
        if k in self.texts and self.texts[k] != message:
            self.notes.append(f"{k}: given twice, {self.texts[k]!r} kept, {message!r} left out")
            return
        self.texts[k] = message

    def add_quote(self, name: str, piece: str, whole: bool | None = None):
        """A quote tied to this key alone: its whole text when it reads as one (reads_whole, or
        `whole`), else a piece the text must hold."""
        k = self.key(name)
        if k is None:
            return
        text = unescape(piece)
        if whole is None:
            whole = not self.manifest.keys[k].params and reads_whole(
                self.lang, text, self.english_literal(k))
        if whole:
            self.add_text(k, cat.format_message([cat.Text(text)]), "quoted")
        else:
            self.add_fragment(k, piece)

    def english_literal(self, k: str) -> str:
        try:
            return cat.literal_text(cat.parse_message(self.english.get(k, "")))
        except cat.MessageError:
            return ""

    def add_fragment(self, name: str, piece: str):
        k = self.key(name)
        piece = unescape(piece)
        if k is None or not re.search(r"\w", piece) or "{" in piece:
            return
        if k in self.english and contains(cat.literal_text(cat.parse_message(self.english[k])), piece):
            return  # an English word the text may or may not keep
        self.fragments.setdefault(k, [])
        if piece not in self.fragments[k]:
            self.fragments[k].append(piece)

    # -- reading

    def read_section(self, kind: str, text: str):
        lines = text.split("\n")
        tables = self.side_tables(lines)
        for title, header, rows in read_tables(lines):
            self.read_table(kind, title, header, rows, tables)
        self.read_lists(lines, tables)
        prose = "\n".join(line for line in lines if not line.startswith("|"))
        self.read_prose(prose, tables)
        self.read_shared_messages(prose, tables)
        self.read_lists_of_keys(kind, lines)
        if re.search(r"keep the English order|in all others the order is the English one|first appear in the "
                     r"same order as in English|Only one \w+ message orders its values differently", text):
            self.keep_english_order = True

    def side_tables(self, lines: list[str]) -> dict:
        """Phrase tables ("Table A (…):") and case lists ("Case list 1 (…):") that messages name."""
        tables: dict[str, list] = {}
        for title, header, rows in read_tables(lines):
            m = re.match(r"^(?:Table ([A-Z])|Case list (\d+)) \(", title)
            if not m:
                continue
            name = f"table {m.group(1)}" if m.group(1) else f"list {m.group(2)}"
            cases = []
            for cells in rows:
                label = cells[0].strip('"')
                try:
                    r = _Reader(cells[1])
                    cases.append((label, merge(r.items(top=False))))
                except (NotationError, IndexError):
                    self.notes.append(f"{name}: unreadable row {cells}")
            tables[name] = cases
        return tables

    def read_table(self, kind: str, title: str, header: list[str], rows: list[list[str]], tables):
        roles = []
        for h in header:
            if h.startswith("key") and "show" in h:
                roles.append("keyshow")
            elif h.startswith("key"):
                roles.append("key")
            elif "english" in h:
                roles.append("")
            elif "form" in h and "one form" not in h:
                roles.append("forms")
            elif h == "count":
                roles.append("count")
            elif "order" in h:
                roles.append("order")
            elif h in ("text", "phrase") or (self.name in h and not re.search(r"count|term|word", h)):
                roles.append("text")
            else:
                roles.append("")
        if "key" not in roles and "keyshow" not in roles:
            return
        if header == ["key", "arguments taken", "number the text shows"]:
            self.read_fixed_numbers(rows)
            return
        if header == ["one form", "other form", "keys"]:
            self.read_word_forms(rows)
            return
        if header[1:] == ["one", "few", "many", "other", "keys"]:
            self.read_category_words(header[1:5], rows)
            return
        if len(header) > 2 and header[0] == "key" and all(h in PLURAL_LABELS for h in header[1:]):
            self.read_form_texts(header[1:], rows, tables)
            return
        if len(header) == 3 and header[0] == "key" and header[1] == "english plural on":
            self.read_plain_counts(rows)
            return
        same_table = bool(re.match(r"^\*?T1\b", title)) and "english" in title.lower()
        for cells in rows:
            if len(cells) != len(roles):
                continue
            key_cell = next(c for c, r in zip(cells, roles) if r in ("key", "keyshow"))
            show = "keyshow" in roles
            names = [n for n in re.findall(KEY_RE, key_cell) if n in self.manifest.keys]
            if not names:
                continue
            if same_table:
                self.same_as_english.update(self.key(n) for n in names)
            for cell, role in zip(cells, roles):
                if role == "text" and re.fullmatch(r"\{\d+\}(, \{\d+\})+", cell):
                    role = "order"
                if role == "text":
                    self.read_text_cell(names, key_cell, cell, show, tables)
                elif role == "order":
                    for n in names:
                        self.order[self.key(n)] = [int(a) for a in re.findall(r"\{(\d+)\}", cell)]
                elif role == "forms":
                    count = next((c for c, r in zip(cells, roles) if r == "count"), "")
                    self.read_forms(names, count, cell)

    def read_text_cell(self, names: list[str], key_cell: str, cell: str, show: bool, tables):
        if show:
            # A key quoted with its own text (`deleteThread` "Удалить ветку") shows the term in the
            # form its sentence needs; a term its text does not hold is not asked of it.
            own = {m.group(1): unescape(m.group(2)) for m in re.finditer(rf"{KEY_RE} {QUOTE_RE}", key_cell)}
            groups = [re.findall(QUOTE_RE, g) for g in cell.split(";")]
            key_groups = [re.findall(KEY_RE, g) for g in key_cell.split(";")]
            if len(groups) == len(key_groups):
                for quotes, keys in zip(groups, key_groups):
                    # One term a key, or one term every key of the group shows.
                    if len(quotes) == len(keys):
                        pairs = list(zip(keys, quotes))
                    elif len(quotes) == 1 or len(keys) == 1:
                        pairs = [(k, q) for k in keys for q in quotes]
                    else:
                        pairs = []
                    for k, q in pairs:
                        if k not in own or contains(own[k], unescape(q)):
                            self.add_fragment(k, q)
            for m in re.finditer(rf"{KEY_RE} {QUOTE_RE}", key_cell):
                self.add_fragment(m.group(1), m.group(2))
            return
        quotes = re.fullmatch(rf"{QUOTE_RE}(?:, {QUOTE_RE})+", cell)
        if quotes and len(names) > 1:
            pieces = re.findall(QUOTE_RE, cell)
            if len(pieces) == len(names):
                for n, p in zip(names, pieces):
                    self.add_text(n, cat.format_message([cat.Text(unescape(p))]), "table")
            return
        try:
            message, _ = read_message(cell, tables)
        except NotationError:
            if len(names) == 1:
                for q in self.quotes_not_english(cell):
                    self.add_fragment(names[0], q)
            return
        for n in names:
            self.add_text(n, message, "table")

    def read_fixed_numbers(self, rows: list[list[str]]):
        """Keys that take a number and show a fixed one instead: the number (or the quoted phrase that
        holds it) must stand in the text."""
        for cells in rows:
            if len(cells) != 3:
                continue
            quotes = re.findall(QUOTE_RE, cells[2])
            pieces = quotes or re.findall(r"\d+", cells[2])
            for n in re.findall(KEY_RE, cells[0]):
                for piece in pieces:
                    self.add_fragment(n, piece)

    def read_word_forms(self, rows: list[list[str]]):
        """The words that the one and the other form of a plural message differ in."""
        for cells in rows:
            if len(cells) != 3:
                continue
            words = [q for c in cells[:2] for q in re.findall(QUOTE_RE, c)]
            for n in re.findall(KEY_RE, cells[2]):
                for word in words:
                    self.add_fragment(n, word)

    def read_category_words(self, categories: list[str], rows: list[list[str]]):
        """The noun (or verb) a plural part declines, by category: "| credit | кредит | кредита | – |
        кредитов | `a`, `b` |"; a dash marks a category the part does not supply."""
        for cells in rows:
            if len(cells) != len(categories) + 2:
                continue
            words = {c: unescape(w.strip().strip('"')) for c, w in zip(categories, cells[1:-1])
                     if w.strip() and w.strip() not in ("–", "-", "—")}
            for n in re.findall(KEY_RE, cells[-1]):
                k = self.key(n)
                if k is not None and words and words not in self.category_words.setdefault(k, []):
                    self.category_words[k].append(words)

    def read_shared_messages(self, prose: str, tables):
        """Messages told beside another key: "Keys with the same <language> text: `a` and `b` (form);
        …", "`a` and `b`, which share one text in English, differ in <language>: form and form." and
        "One message equals the English text: `a`, form."."""
        name = LANGUAGE_NAMES[self.lang]
        for line in prose.split("\n"):
            shared = re.search(rf"(?:Keys with the same {name} text|pairs of keys have the same {name} message "
                               rf"form): (.*)$", line)
            if shared:
                rest = shared.group(1)
                for pair in re.finditer(rf"{KEY_RE} and {KEY_RE} \(", rest):
                    try:
                        message, end = read_message(rest[pair.end():], tables, whole=False)
                    except NotationError:
                        continue  # told in words ("the same plural message")
                    if rest[pair.end() + end:pair.end() + end + 1] == ")":
                        for n in pair.group(1), pair.group(2):
                            self.add_text(n, message, "pair")
            differ = re.search(rf"{KEY_RE} and {KEY_RE}, which share one text in English, differ in "
                               rf"{name}: (.*)$", line)
            if differ:
                rest = differ.group(3)
                # The two forms are joined by "and"; try each "and" until both halves read whole.
                for m in re.finditer(r" and ", rest):
                    try:
                        first, _ = read_message(rest[:m.start()], tables)
                        second, _ = read_message(rest[m.end():].split(". ", 1)[0], tables)
                    except NotationError:
                        continue
                    self.add_text(differ.group(1), first, "pair")
                    self.add_text(differ.group(2), second, "pair")
                    break
            equal = re.search(rf"One message equals the English text: {KEY_RE}, (.*)$", line)
            if equal:
                try:
                    message, _ = read_message(equal.group(2), tables)
                except NotationError:
                    continue
                self.add_text(equal.group(1), message, "prose")

    def read_form_texts(self, labels: list[str], rows: list[list[str]], tables):
        """A whole plural message told form by form ("| `key` | "追加" | {1} "件を追加" |"), on the
        key's one counting argument."""
        for cells in rows:
            if len(cells) != len(labels) + 1:
                continue
            for name in [n for n in re.findall(KEY_RE, cells[0]) if n in self.manifest.keys]:
                key = self.manifest.keys[name]
                if len(key.plural) != 1:
                    self.notes.append(f"{name}: forms table left out: not one counting argument")
                    continue
                told = "; ".join(f"{label}: {cell}" for label, cell in zip(labels, cells[1:]))
                try:
                    message, _ = read_message(f"plural on {{{key.plural[0]}}} — {told}", tables)
                except NotationError as e:
                    self.notes.append(f"{name}: forms table row unreadable: {e}")
                    continue
                self.add_text(name, message, "forms table")

    def read_plain_counts(self, rows: list[list[str]]):
        """Keys that English words as plurals and this language as plain interpolations: each
        counting argument takes the other form alone (no one or exact-zero form)."""
        for cells in rows:
            args = [int(a) for a in re.findall(r"\{(\d+)\}", cells[1])]
            for name in [n for n in re.findall(KEY_RE, cells[0]) if n in self.manifest.keys]:
                parts = [{"arg": a, "forms": ["other"]} for a in args]
                if parts:
                    self.plurals[self.key(name)] = {**parts[0], **({"more": parts[1:]} if parts[1:] else {})}

    def read_forms(self, names: list[str], count: str, cell: str):
        arg = re.fullmatch(r"\{(\d+)\}", count.strip())
        cell = re.sub(r"\s*\([^)]*\)$", "", cell.strip())  # "one, few, many, other (all four alike)"
        forms = [PLURAL_LABELS.get(w) for w in re.split(r",\s*|\s+and\s+", cell) if w]
        if not arg or None in forms or "other" not in forms:
            return
        part = {"arg": int(arg.group(1)), "forms": [f for f in cat.PLURAL_FORMS if f in forms]}
        for n in names:
            k = self.key(n)
            known = self.plurals.get(k)
            if known and known["arg"] != part["arg"]:
                # A message with a plural part on each of two arguments (a row per part).
                if part not in known.setdefault("more", []):
                    known["more"].append(part)
            else:
                self.plurals[k] = part

    @staticmethod
    def quotes_not_english(text: str) -> list[str]:
        return [m.group(1) for m in re.finditer(QUOTE_RE, text)
                if "English" not in text[max(0, m.start() - 12):m.start()]]

    def read_lists(self, lines: list[str], tables):
        """Bullet and numbered lists: "- `key` (plural on {1}):" with one form a line below it,
        "- `key`: [A] " " [B]" with its lettered parts below, "14. `key`: one: …; other: …"."""
        i = 0
        while i < len(lines):
            m = re.match(rf"^(?:- |\d+\. ){KEY_RE}(?: \(([^)]*)\))?: ?(.*)$", lines[i])
            if not m or m.group(1) not in self.manifest.keys:
                i += 1
                continue
            name, remark, rest = m.group(1), m.group(2) or "", m.group(3)
            subs = []
            i += 1
            while i < len(lines) and lines[i].startswith("  - "):
                subs.append(lines[i][4:])
                i += 1
            choice = re.match(r"(plural|select) on \{(\d+)\}", remark)
            try:
                if subs and not rest.strip() and choice:
                    message = read_branch_list("; ".join(subs), choice.group(1), int(choice.group(2)), tables)
                elif subs and all(re.match(r"\[[A-Z]\] ", s) for s in subs):
                    letters = {s[1]: merge(_Reader(s[4:], tables).items(top=False)) for s in subs}
                    message, _ = read_message(rest, {**tables, **letters})
                elif not subs and rest:
                    message = self.read_list_item(name, remark, rest, tables)
                else:
                    continue
            except NotationError:
                continue
            self.add_text(name, message, "list")
            self.read_same_shape(message, rest)

    def read_same_shape(self, message: str, rest: str):
        """"`b` has the same shape with "x", "y", …": b is the message just read with its literal
        pieces, in order, replaced by the quotes."""
        m = re.search(rf"{KEY_RE} has the same shape with ((?:{QUOTE_RE}(?:, | and )?)+)", rest)
        if not m or m.group(1) not in self.manifest.keys:
            return
        quotes = [unescape(q) for q in re.findall(QUOTE_RE, m.group(2))]
        nodes = cat.parse_message(message)
        pieces = [n for n in cat.walk(nodes) if isinstance(n, cat.Text)]
        if len(pieces) != len(quotes):
            self.notes.append(f"{m.group(1)}: {len(quotes)} pieces for the {len(pieces)} of {message!r}")
            return
        for piece, quote in zip(pieces, quotes):
            piece.value = quote
        self.add_text(m.group(1), cat.format_message(nodes), "list")

    def read_list_item(self, name: str, remark: str, rest: str, tables) -> str:
        try:
            return read_message(rest, tables)[0]
        except NotationError:
            pass
        key = self.manifest.keys[self.key(name)]
        if re.search(rf"\sthen\s|^{PART_HEAD}", rest):
            return self.read_sequence(key, rest, tables)
        first = re.match(r"[`\"]?([A-Za-z=0-9_]+)", rest)
        if not first:
            raise NotationError("no forms")
        if first.group(1) in PLURAL_LABELS and (key.plural or not key.select):
            ints = [i + 1 for i, k in enumerate(key.params) if k == "int"]
            choice = re.search(r"plural on \{(\d+)\}", remark)
            arg = int(choice.group(1)) if choice else (key.plural[0] if len(key.plural) == 1 else
                                                       ints[0] if len(ints) == 1 else None)
            kind = "plural"
        else:
            arg = next(iter(key.select)) if len(key.select) == 1 else None
            kind = "select"
        if arg is None or (kind == "select" and re.search(r"\bon \{\d+\},", rest)):
            raise NotationError("which argument chooses is not said")
        return read_branch_list(rest, kind, arg, tables)

    def read_sequence(self, key: cat.Key, rest: str, tables) -> str:
        """A whole form told part by part: pieces, "then a plural part on {3}: one: …", "a part on
        {1}, one: …; then " · "; then a part on {2}, …", "on {2} again, none: …", "then one: …"."""
        text = rest.strip()
        if text.endswith("."):
            text = text[:-1]  # the item's full stop after its last piece
        segments = [seg for part in re.split(r";?\s+then\s+", text)
                    for seg in re.split(r";\s+(?=(?:an? (?:plural |select )?part )?on \{\d+\})", part)]
        out = []
        for seg in segments:
            head = re.match(rf"^{PART_HEAD}", seg)
            if head:
                arg, body = int(head.group(1)), seg[head.end():]
            elif re.match(r"[`\"]?[A-Za-z=0-9_]+[`\"]?:", seg):
                # Forms without a head choose by the key's one counted or chosen argument.
                choices = key.plural or sorted(key.select)
                if len(choices) != 1:
                    raise NotationError("which argument chooses is not said")
                arg, body = choices[0], seg
            else:
                out.append(read_message(seg, tables)[0])
                continue
            kind = "plural" if arg in key.plural else "select"
            out.append(read_branch_list(body, kind, arg, tables))
        return cat.format_message(merge(cat.parse_message("".join(out))))

    def read_prose(self, prose: str, tables):
        for m in re.finditer(rf"((?:{KEY_RE}, )*{KEY_RE}(?:,? and {KEY_RE})?(?: both| all)?) (?:is|returns|return) ", prose):
            # "the English text of `key` is …" speaks of English.
            if re.search(r"(?:English[^.:;]*|text of )$", prose[max(0, m.start() - 30):m.start()]):
                continue
            names = re.findall(KEY_RE, m.group(1))
            if len(names) > 1 and " and " not in m.group(1):
                continue
            rest = prose[m.end():].split("\n", 1)[0]
            if not re.match(r'"|\{|\[|plural |select |the (?:support )?(?:e-mail )?address', rest):
                continue
            try:
                message, end = read_message(rest, tables, whole=False)
            except NotationError:
                continue
            after = rest[end:end + 20]
            if re.match(r"\s*(?:in English|\(English|as the English|, the English)", after):
                continue
            for n in names:
                self.add_text(n, message, "prose")
        self.read_fragments(prose)

    def read_fragments(self, prose: str):
        q = QUOTE_RE
        # A glossary term with one sample, then the further keys that use the term: "portada"
        # ("Añade una imagen de portada" for `a`, `b`). The sample is the first key's text; the
        # others hold the term, not the sample.
        term_sample = rf'{q} \({q} (?:for|in) (?P<keys>`[A-Za-z0-9_]+`(?:, `[A-Za-z0-9_]+`)+)\)'
        read = []
        for m in re.finditer(term_sample, prose):
            term, sample = m.group(1), m.group(2)
            if not contains(unescape(sample), unescape(term)):
                continue
            first, *others = re.findall(KEY_RE, m.group("keys"))
            self.add_quote(first, self.cited_label(first, sample))
            for k in others:
                self.add_fragment(k, self.cited_label(k, term))
            read.append(m.span())
        for start, end in reversed(read):
            prose = prose[:start] + prose[end:]
        forms = [
            rf"{q} (?P<tie>for|in) (?P<keys>{KEY_LIST})",
            rf"{q} \((?P<keys>{KEY_LIST})[),;]",
            rf"(?P<keys>{KEY_RE}) (?:too )?(?:says |reads |writes |holds |has |uses )?\(?{q}",
        ]
        for form in forms:
            for m in re.finditer(form, prose):
                if "English" in prose[max(0, m.start() - 12):m.start()] and form != forms[2]:
                    continue
                piece = m.group(1) if form != forms[2] else m.groups()[-1]
                if form == forms[2] and "English" in prose[m.start():m.end()]:
                    continue
                keys = m.group("keys")
                if form != forms[2] and self.lang in KEY_LISTS_AS_EXAMPLES:
                    # Keys after a semicolon, or after ", and" behind a single key, are further
                    # examples of the rule, without this quote.
                    keys = keys.split("; ")[0]
                    keys = re.sub(rf"^({KEY_RE}), and .*$", r"`\1`", keys)
                    if re.fullmatch(r"[A-Za-z]+(?: [A-Za-z]+)+", piece) and any(
                            piece in english for english in self.english.values()):
                        continue  # an English phrase quoted beside the language's rendering
                    # The last of several quotes of the language before several keys ("A", "B" and
                    # "C" (`k1`, `k2`, `k3`)) is not told apart from the others: no key is sure to
                    # hold it.
                    before = re.search(rf'{q}(?:,| and| or) $', prose[max(0, m.start() - 80):m.start()])
                    if (len(re.findall(KEY_RE, keys)) > 1 and before
                            and not re.fullmatch(r"[ -~]*", before.group(1))):
                        continue
                named = re.findall(KEY_RE, keys)
                # "…" for `k` and "…" (`k`) may give the whole text; "…" in `k` is a piece of it.
                if form != forms[2] and len(named) == 1 and m.groupdict().get("tie") != "in":
                    label = self.cited_label(named[0], piece)
                    # A label cited in its brackets is the named item's own text.
                    self.add_quote(named[0], label, True if label != piece else None)
                    continue
                for k in named:
                    self.add_fragment(k, self.cited_label(k, piece))
        # Several keys and one text in brackets after them: "`a`, `b` and `c` ("…")". The text is
        # the last key's, an example of what they share; a key before it whose English text is the
        # same has it too.
        for m in re.finditer(rf"((?:{KEY_RE}, )*{KEY_RE},? and {KEY_RE}) \({q}\)", prose):
            *before, last = re.findall(KEY_RE, m.group(1))
            self.add_quote(last, m.groups()[-1])
            for k in before:
                if k in self.manifest.keys and self.english_literal(k) == self.english_literal(last):
                    self.add_quote(k, m.groups()[-1])
        self.read_paragraphs(prose)

    def read_paragraphs(self, prose: str):
        """A text of paragraphs told as such: "`k` consists of two paragraphs … "…" and "…"", or
        "`k` is the only text with line breaks …: "…\\n\\n…"" (its breaks written out)."""
        q = QUOTE_RE
        for m in re.finditer(rf"{KEY_RE}[^\"\n]{{0,200}}?paragraphs[^\"\n]{{0,120}}?{q}(?: and {q})?", prose):
            k, first, second = m.group(1), m.group(2), m.group(3)
            if not re.search(r"\w", unescape(first)):
                continue  # the breaks themselves ("\\n\\n"), not the text
            if second is not None:
                self.add_quote(k, first + "\\n\\n" + second, True)
            elif "\\n\\n" in first:
                self.add_quote(k, first, True)

    def cited_label(self, name: str, piece: str) -> str:
        """A label cited in corner brackets or single quotes, quoted beside its own key, is that key's
        text without them ("「オーナー」" (`owner`)): the label itself stands bare."""
        if self.lang not in KEY_LISTS_AS_EXAMPLES:
            return piece
        english = self.english.get(self.key(name) or "", "")
        if re.fullmatch(r"「[^「」]+」|'[^']+'", piece) and english and not re.search(r"[.?!:]", english):
            return piece[1:-1]
        return piece

    def read_lists_of_keys(self, kind: str, lines: list[str]):
        for line in lines:
            keys = [self.key(k) for k in re.findall(KEY_RE, line) if k in self.manifest.keys]
            if re.match(r"^\*Texts (?:that stay in English|identical to)", line):
                self.same_as_english.update(keys[:])
            # The sentence that says where the product name stands, and a key list right after it.
            sentences = re.split(r'(?<=[.:][")”]|\.\))\s+(?=[A-Z])|(?<=\.)\s+(?=[A-Z])', line)
            picked = [i for i, sentence in enumerate(sentences)
                      if re.search(r"product name|product.s display name", sentence) and "Zantux" in sentence]
            if not picked:
                continue
            picked += [i + 1 for i in picked if i + 1 < len(sentences) and sentences[i + 1].startswith("The keys")]
            line = " ".join(sentences[i] for i in sorted(set(picked)))
            keys = [self.key(k) for k in re.findall(KEY_RE, line) if k in self.manifest.keys]
            as_english = re.search(r"keys whose English texts? holds? it|same keys as in English", line)
            if as_english:
                # Keys named beside such a sentence are samples, unless they are a full list.
                keys = (keys if len(keys) >= 20 else []) + [k for k, key in self.manifest.keys.items()
                         if not key.alias_of and bool(key.params) == (kind == "messages")
                         and "Zantux" in self.english.get(k, "")]
            if len(keys) >= 5 or as_english:
                self.product_name.setdefault(kind, set()).update(keys)

    # -- result

    def finish(self) -> dict:
        for k, message in self.texts.items():
            nodes = cat.parse_message(message)
            for n in list(self.fragments.get(k, [])):
                if not cat.holds(cat.literal_text(nodes), n):
                    self.fragments[k].remove(n)
                    self.notes.append(f"{k}: fragment {n!r} is not in the whole text {message!r}")
            forms = cat.plural_forms(nodes)
            want = self.plurals.get(k)
            if want and forms.get(want["arg"], ["other"]) != want["forms"]:
                self.notes.append(f"{k}: whole text has forms {forms}, the table says {want}")
        # A whole text says all its pieces do.
        self.fragments = {k: v for k, v in self.fragments.items() if v and k not in self.texts}
        out: dict = {"@@note": "Written by tools/l10n/extract_catalogue.py from the written texts; "
                               "do not edit by hand.",
                     "texts": dict(sorted(self.texts.items(), key=lambda kv: kv[0].lower())),
                     "fragments": dict(sorted(self.fragments.items(), key=lambda kv: kv[0].lower())),
                     "sameAsEnglish": sorted(self.same_as_english, key=str.lower)}
        for kind in ("plain", "messages"):
            if kind in self.product_name:
                out[f"productName{kind.title()}"] = sorted(self.product_name[kind], key=str.lower)
        out["plurals"] = dict(sorted(self.plurals.items(), key=lambda kv: kv[0].lower()))
        out["order"] = dict(sorted(self.order.items(), key=lambda kv: kv[0].lower()))
        if self.category_words:
            out["categoryWords"] = dict(sorted(self.category_words.items(), key=lambda kv: kv[0].lower()))
        out["keepEnglishOrder"] = self.keep_english_order
        return out

    def counts(self) -> str:
        plain = sum(1 for k in self.texts if not self.manifest.keys[k].params)
        return (f"{self.lang}: {plain} whole plain texts, {len(self.texts) - plain} whole messages, "
                f"{sum(len(v) for v in self.fragments.values())} fragments of {len(self.fragments)} keys, "
                f"{len(self.same_as_english)} same as English, "
                f"{sum(len(v) for v in self.product_name.values())} with the product name, "
                f"{len(self.plurals)} plural structures, {len(self.order)} argument orders")


def read_given(docs: dict[str, str], lang: str, manifest: cat.Manifest, english: dict[str, str]) -> Given:
    given = Given(lang, manifest, english)
    for kind, text in language_sections(docs, lang):
        given.read_section(kind, text)
    return given
