"""The message catalogue's data model, shared by the extractor, the generator and the validator.

Data files (all UTF-8 JSON, in app/l10n/):
  manifest.json   the keys in alphabetical order: parameters and their kinds, the plural parameters,
                  the select parameters with their case values, fixed arguments, function values and
                  aliases (a key that answers exactly like another key in every language).
  <lang>.json     {"@@locale": "<lang>", "<key>": "<message>", ...} for the keys translated so far.
                  Alias keys never appear here: they answer like their target. Entries whose name
                  begins "@@" are markers, never keys (see MARKERS).
  given/<lang>.json
                  what the written texts of a language fix: whole texts, fragments a text must
                  hold, the keys that stay English or name the product, plural forms and argument
                  orders (written by extract_catalogue.py, read by the validator).

Message syntax (one form for every language):
  literal text                        every character stands for itself, apostrophes and quotes too;
                                      a line break is a real line break in the JSON string
  {n}                                 argument n (1-based) in its plain text form
  {n, plural, =0{..} =1{..} one{..} few{..} many{..} other{..}}
                                      a plural choice on integer argument n; =0/=1 are exact counts,
                                      zero/one/two/few/many/other are CLDR categories; other is required
  {n, select, case{..} ... other{..}} a select choice on text argument n; other is required
  {@name}                             a build setting inserted when the code is generated
  {{ and }}                           a literal brace
"""

from __future__ import annotations

import json
import re
from dataclasses import dataclass, field
from pathlib import Path
from typing import Union

LANGUAGES = ["de", "en", "es", "fr", "it", "ja", "ko", "pt", "ru", "zh"]
PLURAL_FORMS = ["=0", "=1", "zero", "one", "two", "few", "many", "other"]
PARAM_KINDS = ["int", "text", "any"]
SETTINGS = ["supportAddress"]

# Markers a language file may hold beside its keys:
#   "@@locale"         the language code
#   "@@sameAsEnglish"  keys whose text is by nature the English one (brand words, codes, units)
#   "@@mended"         key -> one line naming why its text departs from the written one
MARKER_PREFIX = "@@"
MARKERS = ["@@locale", "@@sameAsEnglish", "@@mended"]


class MessageError(ValueError):
    pass


@dataclass
class Text:
    value: str


@dataclass
class Arg:
    index: int


@dataclass
class Setting:
    name: str


@dataclass
class Plural:
    index: int
    forms: dict[str, list["Node"]] = field(default_factory=dict)


@dataclass
class Select:
    index: int
    cases: dict[str, list["Node"]] = field(default_factory=dict)


Node = Union[Text, Arg, Setting, Plural, Select]


class _Parser:
    def __init__(self, source: str):
        self.s = source
        self.i = 0

    def error(self, what: str) -> MessageError:
        return MessageError(f"{what} at offset {self.i} in {self.s!r}")

    def parse(self) -> list[Node]:
        nodes = self.sequence(top=True)
        if self.i != len(self.s):
            raise self.error("unbalanced '}'")
        return nodes

    def sequence(self, top: bool) -> list[Node]:
        nodes: list[Node] = []
        buf: list[str] = []

        def flush():
            if buf:
                nodes.append(Text("".join(buf)))
                buf.clear()

        while self.i < len(self.s):
            c = self.s[self.i]
            if c == "{" and self.s.startswith("{{", self.i):
                buf.append("{")
                self.i += 2
            elif c == "}" and self.s.startswith("}}", self.i) and top:
                buf.append("}")
                self.i += 2
            elif c == "{":
                flush()
                nodes.append(self.placeholder())
            elif c == "}":
                if top:
                    raise self.error("unbalanced '}'")
                break
            else:
                buf.append(c)
                self.i += 1
        flush()
        return nodes

    def skip_blanks(self):
        while self.i < len(self.s) and self.s[self.i] in " \t":
            self.i += 1

    def word(self) -> str:
        m = re.compile(r"[=A-Za-z0-9_.\-]+").match(self.s, self.i)
        if not m:
            raise self.error("expected a name")
        self.i = m.end()
        return m.group(0)

    def placeholder(self) -> Node:
        self.i += 1  # '{'
        self.skip_blanks()
        if self.s.startswith("@", self.i):
            self.i += 1
            name = self.word()
            self.expect("}")
            if name not in SETTINGS:
                raise self.error(f"unknown setting {name!r}")
            return Setting(name)
        m = re.compile(r"\d+").match(self.s, self.i)
        if not m:
            raise self.error("expected an argument number")
        index = int(m.group(0))
        if index < 1:
            raise self.error("argument numbers start at 1")
        self.i = m.end()
        self.skip_blanks()
        if self.s.startswith("}", self.i):
            self.i += 1
            return Arg(index)
        self.expect(",")
        self.skip_blanks()
        kind = self.word()
        self.skip_blanks()
        self.expect(",")
        if kind not in ("plural", "select"):
            raise self.error(f"unknown choice {kind!r}")
        branches: dict[str, list[Node]] = {}
        while True:
            self.skip_blanks_and_breaks()
            if self.s.startswith("}", self.i):
                self.i += 1
                break
            name = self.word()
            self.skip_blanks()
            self.expect("{")
            if name in branches:
                raise self.error(f"branch {name!r} given twice")
            branches[name] = self.sequence(top=False)
            self.expect("}")
        if "other" not in branches:
            raise self.error("The 'other' case must be specified")
        if kind == "plural":
            for name in branches:
                if name not in PLURAL_FORMS:
                    raise self.error(f"unknown plural form {name!r}")
            return Plural(index, branches)
        return Select(index, branches)

    def skip_blanks_and_breaks(self):
        while self.i < len(self.s) and self.s[self.i] in " \t\n":
            self.i += 1

    def expect(self, token: str):
        if not self.s.startswith(token, self.i):
            raise self.error(f"expected {token!r}")
        self.i += len(token)


def parse_message(source: str) -> list[Node]:
    return _Parser(source).parse()


def walk(nodes: list[Node]):
    """Yields every node, depth first, choices before their branches."""
    for n in nodes:
        yield n
        if isinstance(n, Plural):
            for branch in n.forms.values():
                yield from walk(branch)
        elif isinstance(n, Select):
            for branch in n.cases.values():
                yield from walk(branch)


def signature(nodes: list[Node]) -> dict:
    """What a message uses: argument numbers, plural arguments, select arguments with their cases."""
    args: set[int] = set()
    plurals: set[int] = set()
    selects: dict[int, set[str]] = {}
    settings: set[str] = set()
    for n in walk(nodes):
        if isinstance(n, Arg):
            args.add(n.index)
        elif isinstance(n, Setting):
            settings.add(n.name)
        elif isinstance(n, Plural):
            args.add(n.index)
            plurals.add(n.index)
        elif isinstance(n, Select):
            args.add(n.index)
            selects.setdefault(n.index, set()).update(n.cases.keys())
    return {"args": args, "plurals": plurals, "selects": selects, "settings": settings}


def arg_order(nodes: list[Node]) -> list[int]:
    """The arguments in the order they first appear, reading every choice by its "other" branch:
    the order a reader of the fullest form meets them in."""
    order: list[int] = []

    def visit(seq: list[Node]):
        for n in seq:
            if isinstance(n, Arg) and n.index not in order:
                order.append(n.index)
            elif isinstance(n, Plural):
                visit(n.forms["other"])
            elif isinstance(n, Select):
                visit(n.cases["other"])

    visit(nodes)
    return order


def plural_forms(nodes: list[Node]) -> dict[int, list[str]]:
    """The forms each plural argument's parts supply (joined over every part on that argument)."""
    forms: dict[int, set[str]] = {}
    for n in walk(nodes):
        if isinstance(n, Plural):
            forms.setdefault(n.index, set()).update(n.forms)
    return {i: [f for f in PLURAL_FORMS if f in fs] for i, fs in sorted(forms.items())}


def literal_text(nodes: list[Node]) -> str:
    """Every literal piece of a message, branches included, joined by line breaks."""
    return "\n".join(n.value for n in walk(nodes) if isinstance(n, Text))


def holds(text: str, fragment: str) -> bool:
    """Whether a text holds a fragment to the letter: spaces, punctuation and case, save the case of
    its first letter (a term quoted at the head of a sentence may stand inside one, and the other
    way round)."""
    if not fragment:
        return True
    head, rest = fragment[0], fragment[1:]
    for first in {head, head.lower(), head.upper()}:
        if first + rest in text:
            return True
    return False


def format_message(nodes: list[Node]) -> str:
    """The inverse of parse_message (normalised spacing)."""
    out: list[str] = []
    for n in nodes:
        if isinstance(n, Text):
            out.append(n.value.replace("{", "{{").replace("}", "}}"))
        elif isinstance(n, Arg):
            out.append(f"{{{n.index}}}")
        elif isinstance(n, Setting):
            out.append(f"{{@{n.name}}}")
        else:
            kind = "plural" if isinstance(n, Plural) else "select"
            branches = n.forms if isinstance(n, Plural) else n.cases
            inner = " ".join(f"{name}{{{format_message(b)}}}" for name, b in branches.items())
            out.append(f"{{{n.index}, {kind}, {inner}}}")
    return "".join(out)


def english_only(nodes: list[Node]) -> str:
    """A plain rendering for comparisons (texts only, arguments as {n})."""
    return format_message(nodes)


# ---- files -------------------------------------------------------------------------------------


def load_json(path: Path) -> dict:
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def split_markers(data: dict) -> tuple[dict, dict]:
    """(texts, markers) of one language file: every entry beginning "@@" is a marker."""
    texts = {k: v for k, v in data.items() if not k.startswith(MARKER_PREFIX)}
    markers = {k: v for k, v in data.items() if k.startswith(MARKER_PREFIX)}
    return texts, markers


def load_language(path: Path) -> tuple[dict, dict]:
    return split_markers(load_json(path))


def dump_json(path: Path, data) -> None:
    text = json.dumps(data, ensure_ascii=False, indent=2) + "\n"
    path.write_text(text, encoding="utf-8")


@dataclass
class Key:
    name: str
    params: list[str]  # kinds, in parameter order
    plural: list[int] = field(default_factory=list)
    select: dict[int, list[str]] = field(default_factory=dict)
    alias_of: str | None = None
    function_value: bool = False
    fixed: list[int] | None = None  # the value every caller passes, per parameter
    english_only: bool = False  # a key the other languages may leave to English

    def to_json(self) -> dict:
        d: dict = {"params": self.params}
        if self.plural:
            d["plural"] = self.plural
        if self.select:
            d["select"] = {str(k): v for k, v in sorted(self.select.items())}
        if self.alias_of:
            d["aliasOf"] = self.alias_of
        if self.function_value:
            d["functionValue"] = True
        if self.fixed:
            d["fixed"] = self.fixed
        if self.english_only:
            d["englishOnly"] = True
        return d

    @staticmethod
    def from_json(name: str, d: dict) -> "Key":
        return Key(
            name=name,
            params=list(d.get("params", [])),
            plural=list(d.get("plural", [])),
            select={int(k): list(v) for k, v in d.get("select", {}).items()},
            alias_of=d.get("aliasOf"),
            function_value=bool(d.get("functionValue", False)),
            fixed=d.get("fixed"),
            english_only=bool(d.get("englishOnly", False)),
        )


@dataclass
class Manifest:
    keys: dict[str, Key]
    languages: list[str]
    complete: list[str]

    @staticmethod
    def load(path: Path) -> "Manifest":
        d = load_json(path)
        keys = {name: Key.from_json(name, v) for name, v in d["keys"].items()}
        return Manifest(keys, list(d["languages"]), list(d.get("complete", [])))

    def save(self, path: Path) -> None:
        # One key a line, so that a change to a key shows as a change to its line.
        lines = ["{"]
        lines.append(f'  "languages": {json.dumps(self.languages)},')
        lines.append(f'  "complete": {json.dumps(self.complete)},')
        lines.append('  "keys": {')
        names = sorted(self.keys, key=str.lower)
        for i, k in enumerate(names):
            comma = "," if i + 1 < len(names) else ""
            lines.append(f"    {json.dumps(k)}: {json.dumps(self.keys[k].to_json(), ensure_ascii=False)}{comma}")
        lines.append("  }")
        lines.append("}")
        path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def check_message(key: Key, nodes: list[Node]) -> list[str]:
    """Problems of one language's message against the manifest (empty when it fits)."""
    problems: list[str] = []
    sig = signature(nodes)
    n = len(key.params)
    for a in sorted(sig["args"]):
        if a > n:
            problems.append(f"uses {{{a}}} but the key takes {n} argument(s)")
    for a in sorted(sig["plurals"]):
        if a <= n and key.params[a - 1] != "int":
            problems.append(f"plural on {{{a}}}, which is not an integer")
    for a, cases in sorted(sig["selects"].items()):
        if a <= n and key.params[a - 1] == "int":
            problems.append(f"select on {{{a}}}, which is an integer")
        listed = set(key.select.get(a, []))
        if set(cases) != listed:
            problems.append(
                f"select on {{{a}}} has cases {sorted(cases)}, the manifest lists {sorted(listed)}"
            )
    for a in key.select:
        if a not in sig["selects"]:
            problems.append(f"the manifest lists a select on {{{a}}} the message does not make")
    return problems
