#!/usr/bin/env python3
"""Tests of the catalogue tools: reading the written texts (English and the given texts of the
other languages), the message syntax, the generator's handling of markers, the validator's shared
and strict checks, and (when the build names it in ZT_REVIEW_SHEET) the review sheet."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402
import extract_catalogue as ex  # noqa: E402
import given_texts as gt  # noqa: E402
import language_checks as lc  # noqa: E402
import validate_catalogue as val  # noqa: E402

NBSP = "\u00a0"


class ReadingTextCells(unittest.TestCase):
    def test_cells(self):
        cases = [
            ('"Cancel"', "Cancel", None),
            ('"Are you sure you want to leave "{1}"? It goes."', 'Are you sure you want to leave "{1}"? It goes.', None),
            ('"Join "{1}" on Zantux!\\n{2}"', 'Join "{1}" on Zantux!\n{2}', None),
            ('"Delete "{1}"?\\n\\nThis action cannot be undone."', 'Delete "{1}"?\n\nThis action cannot be undone.', None),
            ('"Only the first {1} pictures were added." (every caller passes 10)', "Only the first {1} pictures were added.", [10]),
            ('"{1} to {2} people take turns." (every caller passes 2 and 6)', "{1} to {2} people take turns.", [2, 6]),
            # The documents hold the no-break space itself; an ordinary space stays ordinary.
            ('"This chat was marked NSFW' + NBSP + '(18+)"', "This chat was marked NSFW" + NBSP + "(18+)", None),
            ('"Turn on NSFW (18+) chats"', "Turn on NSFW (18+) chats", None),
            ('"Already have an account? "', "Already have an account? ", None),
            ('"If wrong, email us at " followed by the support address (the text of `supportAddress`) and "."',
             "If wrong, email us at {@supportAddress}.", None),
            ('"No email app found. Email us at " followed by the support address (the text of `supportAddress`)',
             "No email app found. Email us at {@supportAddress}", None),
            ('"e.g. aria123 or " followed by an example e-mail address', "e.g. aria123 or " + ex.EXAMPLE_EMAIL, None),
            ("the support e-mail address itself (a deployment setting; no fixed value)", "{@supportAddress}", None),
        ]
        for cell, text, fixed in cases:
            with self.subTest(cell=cell):
                message, got_fixed, _ = ex.parse_cell(cell)
                self.assertEqual(message, text)
                self.assertEqual(got_fixed, fixed)
                cat.parse_message(message)

    def test_unreadable_cell_is_an_error(self):
        with self.assertRaises(cat.MessageError):
            ex.parse_cell("something in words")

    def test_rows_and_arguments(self):
        key, args, cell = ex.split_row('| `addToFolderTitle` | 1: text | "Add to {1}" |')
        self.assertEqual((key, ex.parse_args(args), cell), ("addToFolderTitle", ["text"], '"Add to {1}"'))
        self.assertEqual(ex.parse_args("1: integer, 2: any value, 3: text"), ["int", "any", "text"])
        self.assertEqual(ex.parse_args("none"), [])
        with self.assertRaises(cat.MessageError):
            ex.parse_args("2: integer")

    def test_key_words(self):
        self.assertEqual(ex.key_words("blockUser"), "Block user")
        self.assertEqual(ex.key_words("allowAiCharacters"), "Allow AI characters")
        self.assertEqual(ex.key_words("didntReceiveCode"), "Didn't receive code")

    def test_quotes_elsewhere(self):
        text = "\n".join([
            'A button `chatPin` ("Pin") and `chatMute`: "Mute".',
            'the title "Rename channel" (key `channelRename`) and `worldBy` "by".',
            '| `diceFinishMatte`, `diceFinishGloss` | none | "Matte", "Gloss" |',
            'a button "aiDraftCreateCharacter" "Create character".',
            'the route `chatPin` "chat_pin".',
        ])
        keys = {"chatPin", "chatMute", "channelRename", "worldBy", "diceFinishMatte", "diceFinishGloss",
                "aiDraftCreateCharacter"}
        found = ex.harvest_quotes([text], keys)
        picked = {k: ex.pick_quote(k, v) for k, v in found.items()}
        self.assertEqual(picked, {
            "chatPin": "Pin", "chatMute": "Mute", "channelRename": "Rename channel", "worldBy": "by",
            "diceFinishMatte": "Matte", "diceFinishGloss": "Gloss", "aiDraftCreateCharacter": "Create character",
        })


class ExtractorRun(unittest.TestCase):
    def test_a_rerun_keeps_keys_added_by_hand(self):
        spec, out = Path(tempfile.mkdtemp()), Path(tempfile.mkdtemp())
        (spec / "texts.md").write_text("\n".join([
            "# Section 1.1: Catalogue texts for the shell", "",
            "`cancel`, `ok`, `save`.", "",
            "| `cancel` | none | \"Cancel\" |", "| `ok` | none | \"OK\" |", "| `save` | none | \"Save\" |", "",
        ]), encoding="utf-8")
        manifest = cat.Manifest({k: cat.Key(k, []) for k in ["cancel", "ok", "save", "addedByHand"]}, cat.LANGUAGES, ["en"])
        manifest.save(out / "manifest.json")
        cat.dump_json(out / "en.json", {"@@locale": "en", "cancel": "Cancel", "ok": "OK", "save": "Save",
                                        "addedByHand": "Made by hand"})
        tool = Path(__file__).resolve().parent / "extract_catalogue.py"
        run = subprocess.run([sys.executable, str(tool), "--spec", str(spec), "--out", str(out)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("addedByHand", cat.Manifest.load(out / "manifest.json").keys)
        self.assertEqual(cat.load_json(out / "en.json")["addedByHand"], "Made by hand")
        self.assertTrue((out / "given" / "de.json").exists())


class MessageSyntax(unittest.TestCase):
    def test_round_trip_and_signature(self):
        source = "{1, select, you{You gave {3} the {4} role} other{{2} gave {3} the {4} role}} · {5, plural, =1{one} other{{5} of them}}"
        nodes = cat.parse_message(source)
        self.assertEqual(cat.format_message(nodes), source)
        sig = cat.signature(nodes)
        self.assertEqual(sig["args"], {1, 2, 3, 4, 5})
        self.assertEqual(sig["plurals"], {5})
        self.assertEqual(sig["selects"], {1: {"you", "other"}})

    def test_errors(self):
        for bad in ["{1, select, you{x}}", "{1, plural, =1{x} lots{y} other{z}}", "{1", "a}", "{x}", "{@nope}", "{0}"]:
            with self.subTest(bad=bad):
                with self.assertRaises(cat.MessageError):
                    cat.parse_message(bad)

    def test_literal_braces(self):
        self.assertEqual(cat.parse_message("a {{b}} c"), [cat.Text("a {b} c")])


class Validator(unittest.TestCase):
    def make(self, files: dict) -> Path:
        d = Path(tempfile.mkdtemp())
        manifest = cat.Manifest(
            keys={
                "hello": cat.Key("hello", ["text"]),
                "line": cat.Key("line", ["text", "any"], select={1: ["other", "you"]}),
                "count": cat.Key("count", ["int"], plural=[1]),
                "hi": cat.Key("hi", ["text"], alias_of="hello"),
                "most": cat.Key("most", ["int"], fixed=[50]),
            },
            languages=cat.LANGUAGES, complete=["en"])
        manifest.save(d / "manifest.json")
        en = {"@@locale": "en", "hello": "Hello {1}", "line": "{1, select, you{You} other{{2}}}",
              "count": "{1, plural, =1{1 thing} other{{1} things}}", "most": "Up to {1} folders."}
        for lang in cat.LANGUAGES:
            data = {"@@locale": lang}
            if lang == "en":
                data = en
            data.update(files.get(lang, {}))
            (d / f"{lang}.json").write_text(json.dumps(data), encoding="utf-8")
        return d

    def test_valid_data_reports_what_is_still_english(self):
        problems, report = val.validate(self.make({"de": {"hello": "Hallo {1}", "count": "{1} Dinge", "most": "Bis zu 50 Ordner."}}))
        self.assertEqual(problems, [])
        self.assertIn("de: 1 of 4 texts still English (1 not translated, 0 the same as English)", report)

    def test_faults(self):
        cases = [
            ({"de": {"hi": "Hallo"}}, "answers like hello"),
            ({"de": {"nope": "x"}}, "not a key"),
            ({"de": {"hello": "Hallo {2}"}}, "uses {2}"),
            ({"de": {"line": "{1, select, du{Du} other{{2}}}"}}, "cases"),
            ({"de": {"line": "{1, select, you{Du}}"}}, "'other' case"),
            ({"de": {"hello": "{1, plural, other{x}}"}}, "not an integer"),
            ({"en": {"count": None}}, "not a text"),
            ({"de": {"most": "Bis zu vielen Ordnern."}}, "neither inserts {1} nor states 50"),
        ]
        for files, expected in cases:
            with self.subTest(files=files):
                problems, _ = val.validate(self.make(files))
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_complete_language_must_have_every_key(self):
        d = self.make({})
        data = json.loads((d / "en.json").read_text())
        del data["count"]
        (d / "en.json").write_text(json.dumps(data))
        problems, _ = val.validate(d)
        self.assertTrue(any("en.json: lacks 1 keys" in p for p in problems), problems)


# ---- the given texts of the other languages ------------------------------------------------------

GIVEN_KEYS = {
    "chatPin": [], "worldSettingMature": [], "and": [], "aiMore": [], "tourNext": [], "dmGif": [],
    "chats": [], "accountBanMistake": [], "noEmailAppFoundEmail": [], "feedbackMessage": [],
    "buyCredits": [], "count": ["int"], "line": ["text", "text"], "rule": ["text", "text"],
    "pair": ["text", "text"], "gone": ["text"], "gotIt": [], "forgotPassword": [], "attachmentKindGifs": [],
    "attachmentKindPdfs": [], "bugReportHint": [], "channelJoin": [], "worldJoin": [], "farkleJoin": [],
    "pairToo": ["text", "text"], "timeLeft": ["text"], "msgs": ["int"], "full": ["int"], "goal": ["int", "int"],
    "total": ["int", "int"], "refused": ["text", "any"],
}
GIVEN_ENGLISH = {
    "chatPin": "Pin", "worldSettingMature": "NSFW" + NBSP + "(18+)", "and": " and ", "aiMore": "More",
    "tourNext": "Next", "dmGif": "GIF", "chats": "Chats", "accountBanMistake": "Email us at {@supportAddress}.",
    "noEmailAppFoundEmail": "No email app. Email us at {@supportAddress}", "feedbackMessage": "Thanks",
    "buyCredits": "Buy Credits", "count": "{1, plural, one{1 chat} other{{1} chats}}",
    "line": "{1, select, you{You} other{{2}}} left", "rule": "{1, select, chat{The chat} other{It}}{2, select, none{} other{ No.}}",
    "pair": "{1} and {2}", "gone": "{1} left", "gotIt": "Got it!", "forgotPassword": "Forgot password?",
    "attachmentKindGifs": "GIFs", "attachmentKindPdfs": "PDFs", "bugReportHint": "e.g. it crashed",
    "channelJoin": "Join", "worldJoin": "Join", "farkleJoin": "Join",
    "pairToo": "{1} and {2}", "timeLeft": "{1} left", "msgs": "{1} msgs", "full": "Up to {1} chats",
    "goal": "{1} to {2} people",
    "total": "{1, plural, one{1 seat} other{{1} seats}} · {2, plural, one{1 credit} other{{2} credits}}",
    "refused": "{1, select, one{This one} named{{2}} other{These}} can't join",
}


def given_manifest() -> cat.Manifest:
    keys = {}
    for name, params in GIVEN_KEYS.items():
        sig = cat.signature(cat.parse_message(GIVEN_ENGLISH[name]))
        keys[name] = cat.Key(name, params, plural=sorted(sig["plurals"]),
                             select={a: sorted(c) for a, c in sig["selects"].items()})
    return cat.Manifest(keys, cat.LANGUAGES, ["en"])


GERMAN_PLAIN = """# Section 1.1: German catalogue texts

| Key | German text |
|---|---|
| `chatPin` | "Anheften" |
| `worldSettingMature` | "NSFW (18+)", with a no-break space |

`and` is " und " (a blank on each side). `aiMore` and `tourNext` both return "Weiter". The English
text of `buyCredits` is "Buy Credits", the German one "Credits kaufen" for `buyCredits`.

`accountBanMistake` is "Schreib uns an " followed by the address and ".". `noEmailAppFoundEmail` too says "Schreibt uns an".

*Texts that stay in English.* The texts of these 2 keys are identical to their English texts: `dmGif`, `chats`.
"""

GERMAN_MESSAGES = r"""# Section 1.2: German messages with arguments

| Key | Arguments | Text | Note |
|---|---|---|---|
| `count` | {1} int | [plural {1}: zero "Keine"; one "1 Chat"; other {1} " Chats"] |  |
| `line` | {1} text, {2} text | [select {1}: "you" → "Du hast"; "other" → {2} " hat"] " \"Chat\" verlassen" |  |
| `rule` | {1} text, {2} text | [select {1}: table A] [select {2}: "none" → (empty); "other" → " Nein."] |  |

Table A (value of {1} in `rule`):

| Value | Phrase |
|---|---|
| "chat" | "Der Chat" |
| "other" | "Das" |
"""

FRENCH_MESSAGES = """# Section 1.3: French messages with arguments

| key | arguments | text | remarks |
|---|---|---|---|
| `count` | {1} int | plural by {1} — zero: "Aucun chat"; one: "1 chat"; other: {1} " chats" | |
| `rule` | {1} text, {2} text | [select by {1} — the cases of case list 1] [select by {2} — "none": empty; other: " Non."] | |

Case list 1 (`rule`):

| value | text |
|---|---|
| "chat" | "Le chat" |
| other | "Cela" |
"""

JAPANESE_MESSAGES = """# Section 2.1: Japanese messages with placeholders

| Key | Count | Japanese forms | English forms | Plural | One form |
|---|---|---|---|---|---|
| `count` | {1} | =0, other | one, other | whole | — |

| Key | English | Japanese |
|---|---|---|
| `pair` | {1}, {2} | {2}, {1} |

All other keys keep the English order of first appearance.

- `rule`: [A] [B]
  - [A] select on {1}: `chat`: "このチャット"; `other`: "これ"
  - [B] select on {2}: `none`: an empty text; `other`: "不可"
- `line` (select on {1}):
  - you: "あなたが退出"
  - other: {2} "が退出"

`gone` is {1} "が退出しました".
"""

PORTUGUESE_MESSAGES = """# Section 2.3: Portuguese messages with placeholders

| Key | Arguments taken | Number the text shows |
|---|---|---|
| `full` | one integer | 20 |
| `goal` | two integers | 2 and 6 ("De 2 a 6 pessoas") |

- Keys with the same Portuguese text: `pair` and `pairToo` ({1} " e " {2}); `count` and `msgs` (the same plural message). `gone` and `timeLeft`, which share one text in English, differ in Portuguese: {1} " saíram" and "Faltam " {1}.
- One message equals the English text: `msgs`, {1} " msgs".

| One form | Other form | Keys |
|---|---|---|
| "conversa" | "conversas" | `count` |
"""

RUSSIAN_MESSAGES = """# Section 2.4: Russian messages with placeholders

Seven pairs of keys have the same Russian message form: `pair` and `pairToo` ({1} " и " {2}), `gone` and `timeLeft` ("Осталось " {1}).

| Key | Count | Forms supplied | One form shows |
|---|---|---|---|
| `count` | {1} | one, few, many, other (all four alike) | count |
| `goal` (first part) | {1} | one, other | count |
| `goal` (second part) | {2} | one, few, other | count |

| Word | one | few | many | other | Keys |
|---|---|---|---|---|---|
| chat | чат | чата | чатов | чата | `count` |
| person | человек | – | – | людей | `goal` |

| English term | Russian rendering | keys that show it |
|---|---|---|
| thread | "ветка" | `chats` "Ветки", `chatPin` |

*Whole forms.*

1. `total` (two plural parts): a part on {1}, one: {1} " место"; other: {1} " мест"; then " · "; then a part on {2}, one: {2} " кредит"; other: {2} " кредитов".
2. `refused`: one: "Этот"; named: {2}; other: "Эти".
3. `count`: one: {1} " чат"; other: {1} " чатов". `msgs` has the same shape with " сообщение", " сообщений".
4. `line`: on {1}, you: "Вы"; other: {2}; then " ушли"; on {1} again, you: "!"; other: ".".
"""


class GivenTexts(unittest.TestCase):
    def read(self, lang: str, *docs: str) -> dict:
        reader = gt.read_given({f"d{i}.md": d for i, d in enumerate(docs)}, lang, given_manifest(), GIVEN_ENGLISH)
        return reader.finish()

    def test_plain_texts_lists_and_fragments(self):
        given = self.read("de", GERMAN_PLAIN)
        self.assertEqual(given["texts"], {
            "chatPin": "Anheften", "worldSettingMature": "NSFW" + NBSP + "(18+)", "and": " und ",
            "aiMore": "Weiter", "tourNext": "Weiter", "accountBanMistake": "Schreib uns an {@supportAddress}.",
            "buyCredits": "Credits kaufen",
        })
        self.assertEqual(given["sameAsEnglish"], ["chats", "dmGif"])
        # A quote "for" one key that reads as a whole text is its text; one tied to a key in any other
        # way is a piece its text must hold; English quotes are neither.
        self.assertEqual(given["fragments"], {"noEmailAppFoundEmail": ["Schreibt uns an"]})

    def test_sentences_that_tell_no_single_text(self):
        prose = "\n".join([
            '- `attachmentKindGifs` and `attachmentKindPdfs` return "GIF" and "PDF" where English has the plural.',
            '- `bugReportHint` is "Ex.: " and one example in double quotes.',
            '- `gotIt` returns "Compris !" and `forgotPassword` "Mot de passe oublié ?", each with a space.',
            '- `channelJoin`, `farkleJoin` and `worldJoin` return "Rejoindre".',
        ])
        given = self.read("fr", "# Section 1.1: French catalogue texts\n\n" + prose + "\n")
        self.assertEqual(given["texts"], {"gotIt": "Compris !", "channelJoin": "Rejoindre",
                                          "farkleJoin": "Rejoindre", "worldJoin": "Rejoindre"})
        self.assertEqual(given["fragments"], {"forgotPassword": ["Mot de passe oublié ?"]})

    def test_a_glossary_sample_belongs_to_its_first_key_and_the_others_hold_the_term(self):
        prose = '- Pin: "fijar" ("Fijar arriba" for `chatPin`, `channelJoin`, `worldJoin`) beside "Unir".\n'
        given = self.read("es", "# Section 1.1: Spanish catalogue texts\n\n" + prose)
        self.assertEqual(given["texts"], {"chatPin": "Fijar arriba"})
        self.assertEqual(given["fragments"], {"channelJoin": ["fijar"], "worldJoin": ["fijar"]})

    def test_a_quote_for_one_key_gives_its_whole_text_when_it_reads_as_one(self):
        prose = "\n".join([
            '- App: "app" ("Icône de l\'app" for `chatPin`) and "Rejoindre" (`channelJoin`).',
            '- Title case: `worldJoin` and `farkleJoin` ("Rejoindre Ici"); `aiMore`, `tourNext` and `gotIt` ("Compris !").',
            '- Pieces: "nos Conditions" in `buyCredits`; "mot de passe" (`forgotPassword`); "Écrivez" (`noEmailAppFoundEmail`).',
            '- Numbers: "8 caractères" (`bugReportHint`).',
            '`feedbackMessage` consists of two paragraphs separated by one empty line (two line feeds), '
            '"Merci." and "Vraiment !"; its English text has the empty line in the same place.',
        ])
        given = self.read("fr", "# Section 1.1: French catalogue texts\n\n" + prose + "\n")
        # Whole: a quote for one key that begins, ends and counts its sentences and words as the English
        # text does; one text after several keys is the last key's and that of keys with the same English
        # text; paragraphs told apart are one text with an empty line between them.
        self.assertEqual(given["texts"], {
            "chatPin": "Icône de l'app", "channelJoin": "Rejoindre", "worldJoin": "Rejoindre Ici",
            "farkleJoin": "Rejoindre Ici", "gotIt": "Compris !", "feedbackMessage": "Merci.\n\nVraiment !",
        })
        # Pieces: "in" a key, one that begins otherwise than the English text, or that has too few of
        # its words or sentences, or a number where the English text begins with a letter.
        self.assertEqual(given["fragments"], {
            "buyCredits": ["nos Conditions"], "forgotPassword": ["mot de passe"],
            "noEmailAppFoundEmail": ["Écrivez"], "bugReportHint": ["8 caractères"],
        })
        # The paragraphs told in one quote with their breaks written out; the breaks alone are no text.
        one = self.read("ja", "# Section 1.1: Japanese plain texts\n\n`feedbackMessage` is the only text with "
                              'line breaks, one empty line between two paragraphs: "感謝。\\n\\n本当に！"\n')
        self.assertEqual(one["texts"], {"feedbackMessage": "感謝。\n\n本当に！"})
        breaks = self.read("ru", "# Section 1.1: Russian plain texts\n\n`feedbackMessage` returns two paragraphs "
                                 'separated by two line feeds ("\\n\\n"), with no line feed at the end.\n')
        self.assertNotIn("feedbackMessage", breaks["texts"])

    def test_message_notations(self):
        want = {
            "de": {"count": "{1, plural, =0{Keine} one{1 Chat} other{{1} Chats}}",
                   "line": '{1, select, you{Du hast} other{{2} hat}} "Chat" verlassen',
                   "rule": "{1, select, chat{Der Chat} other{Das}}{2, select, none{} other{ Nein.}}"},
            "fr": {"count": "{1, plural, =0{Aucun chat} one{1 chat} other{{1} chats}}",
                   "rule": "{1, select, chat{Le chat} other{Cela}}{2, select, none{} other{ Non.}}"},
            "ja": {"rule": "{1, select, chat{このチャット} other{これ}}{2, select, none{} other{不可}}",
                   "line": "{1, select, you{あなたが退出} other{{2}が退出}}", "gone": "{1}が退出しました"},
        }
        docs = {"de": GERMAN_MESSAGES, "fr": FRENCH_MESSAGES, "ja": JAPANESE_MESSAGES}
        for lang, texts in want.items():
            with self.subTest(lang=lang):
                self.assertEqual(self.read(lang, docs[lang])["texts"], texts)

    def test_texts_told_beside_another_key_and_fixed_words(self):
        given = self.read("pt", PORTUGUESE_MESSAGES)
        self.assertEqual(given["texts"], {"pair": "{1} e {2}", "pairToo": "{1} e {2}", "gone": "{1} saíram",
                                          "timeLeft": "Faltam {1}", "msgs": "{1} msgs"})
        # The fixed number, the phrase that holds it, and the words the plural forms differ in.
        self.assertEqual(given["fragments"], {"full": ["20"], "goal": ["De 2 a 6 pessoas"], "count": ["conversa", "conversas"]})

    def test_russian_pairs_parts_and_category_words(self):
        given = self.read("ru", RUSSIAN_MESSAGES)
        texts = dict(given["texts"])
        given["wholeForms"] = {k: texts.pop(k) for k in ("total", "refused", "count", "msgs", "line") if k in texts}
        self.assertEqual(texts, {"pair": "{1} и {2}", "pairToo": "{1} и {2}", "gone": "Осталось {1}",
                                 "timeLeft": "Осталось {1}"})
        # A remark after the forms is no form; a second part on another argument is kept beside the first.
        self.assertEqual(given["plurals"], {
            "count": {"arg": 1, "forms": ["one", "few", "many", "other"]},
            "goal": {"arg": 1, "forms": ["one", "other"], "more": [{"arg": 2, "forms": ["one", "few", "other"]}]},
        })
        self.assertEqual(given["categoryWords"], {"count": [{"one": "чат", "few": "чата", "many": "чатов", "other": "чата"}],
                                                  "goal": [{"one": "человек", "other": "людей"}]})
        # Whole forms told part by part, a select whose cases look like plural forms, a shape reused.
        self.assertEqual(given["wholeForms"], {
            "total": "{1, plural, one{{1} место} other{{1} мест}} · {2, plural, one{{2} кредит} other{{2} кредитов}}",
            "refused": "{1, select, one{Этот} named{{2}} other{Эти}}",
            "count": "{1, plural, one{{1} чат} other{{1} чатов}}",
            "msgs": "{1, plural, one{{1} сообщение} other{{1} сообщений}}",
            "line": "{1, select, you{Вы} other{{2}}} ушли{1, select, you{!} other{.}}",
        })
        # A key quoted with its own text is not asked for a term its text declines.
        self.assertEqual(given["fragments"]["chats"], ["Ветки"])
        self.assertEqual(given["fragments"]["chatPin"], ["ветка"])

    def test_japanese_examples_and_cited_labels(self):
        prose = "\n".join([
            '- Parentheses: "（任意）" in `chatPin`; `chats`, `tourNext`.',
            '- The buttons are cited as "「振る」", "「確定」" and "「キャンセル」" (`aiMore`, `gotIt`, `buyCredits`).',
            '- A cited name is the text of the item it names: "「参加」" (`channelJoin`); `forgotPassword` cites it '
            'as "「参加」" (`forgotPassword`), and, in "& more", "など" (`tourNext`, `aiMore`).',
        ])
        given = self.read("ja", "# Section 1.1: Japanese plain texts\n\n" + prose + "\n")
        # Keys after a semicolon follow the rule without the quote; the last of several quotes belongs
        # to no key for sure; a label quoted beside its own key is its whole text without the brackets,
        # while a sentence that cites it holds the brackets.
        self.assertEqual(given["texts"], {"channelJoin": "参加"})
        self.assertEqual(given["fragments"], {"chatPin": ["（任意）"], "forgotPassword": ["「参加」"],
                                              "tourNext": ["など"], "aiMore": ["など"]})
        # Other languages read such lists as before.
        self.assertIn("chats", self.read("de", "# Section 1.1: German catalogue texts\n\n" + prose + "\n")["fragments"])

    def test_korean_labels_and_further_example_keys(self):
        prose = "\n".join([
            "- Labels: \"'참가'\" (`channelJoin`) in `forgotPassword`.",
            '- Dashes: ("일일 한도 — 내일" in `chatPin`, and `chats`, `tourNext`).',
            '- "1인 개발자" for "a single developer" and "Buy Credits" (`aiMore`; `gotIt`).',
        ])
        given = self.read("ko", "# Section 1.1: Korean plain texts\n\n" + prose + "\n")
        # The label beside its own key stands bare; keys after ", and" behind one key hold no quote;
        # an English phrase quoted beside the rendering is no piece of the Korean text.
        self.assertEqual(given["texts"], {"channelJoin": "참가"})
        self.assertEqual(given["fragments"], {"chatPin": ["일일 한도 — 내일"]})

    def test_structure_facts(self):
        given = self.read("ja", JAPANESE_MESSAGES)
        self.assertEqual(given["plurals"], {"count": {"arg": 1, "forms": ["=0", "other"]}})
        self.assertEqual(given["order"], {"pair": [2, 1]})
        self.assertTrue(given["keepEnglishOrder"])

    def test_whole_forms_and_plain_counts_from_their_tables(self):
        doc = "\n".join([
            "# Section 2.1: Japanese messages with placeholders", "",
            "The exact zero forms:", "",
            "| Key | =0 | other |", "|---|---|---|",
            '| `count` | "空" | {1} "件のチャット" |', "",
            "Keys that English words as plurals are plain interpolations in Japanese:", "",
            "| Key | English plural on | Japanese counts and their counters |", "|---|---|---|",
            "| `total` | {1} and {2} | {1} followed by 席, {2} by クレジット |", ""])
        given = self.read("ja", doc)
        self.assertEqual(given["texts"], {"count": "{1, plural, =0{空} other{{1}件のチャット}}"})
        # A plain interpolation takes no one or exact-zero form on any of its counts.
        self.assertEqual(given["plurals"], {"total": {"arg": 1, "forms": ["other"],
                                                      "more": [{"arg": 2, "forms": ["other"]}]}})

    def test_notation_pieces(self):
        cases = [
            ('"NSFW", a no-break space, "18+"', "NSFW" + NBSP + "18+"),
            ('"请发邮件至", a space, the address, "。"', "请发邮件至 {@supportAddress}。"),
            ('"Escreva para", a space, the address and a full stop', "Escreva para {@supportAddress}."),
            (r'"Sag \"Hallo\"\nund {weiter}"', 'Sag "Hallo"\nund {{weiter}}'),
            ("\"d'accord, l'#1\"", "d'accord, l'#1"),
            ('plural on {1} — one: "1分"; other: {1} "分"', "{1, plural, one{1分} other{{1}分}}"),
        ]
        for source, message in cases:
            with self.subTest(source=source):
                self.assertEqual(gt.read_message(source)[0], message)
        self.assertEqual(gt.read_branch_list('one:, few: and other: {1} " идут"', "plural", 1),
                         "{1, plural, one{{1} идут} few{{1} идут} other{{1} идут}}")
        for bad in ['"Weiter" or "Mehr"', "a label in words", '[plural {1}: one "x"]']:
            with self.subTest(bad=bad):
                with self.assertRaises(gt.NotationError):
                    gt.read_message(bad)

    def test_seeding_keeps_written_texts_unless_reseeded(self):
        d = Path(tempfile.mkdtemp())
        path = d / "de.json"
        cat.dump_json(path, {"@@locale": "de", "@@mended": {"and": "why"}, "and": " sowie ", "chats": "Unterhaltungen"})
        given = {"texts": {"and": " und ", "chatPin": "Anheften"}, "sameAsEnglish": ["dmGif"]}
        ex.seed_language(path, "de", given, GIVEN_ENGLISH, reseed=False)
        data = cat.load_json(path)
        self.assertEqual((data["and"], data["chatPin"], data["dmGif"], data["chats"]),
                         (" sowie ", "Anheften", "GIF", "Unterhaltungen"))
        self.assertEqual((data["@@sameAsEnglish"], data["@@mended"]), (["dmGif"], {"and": "why"}))
        ex.seed_language(path, "de", given, GIVEN_ENGLISH, reseed=True)
        self.assertEqual(cat.load_json(path)["and"], " und ")


class Generator(unittest.TestCase):
    def test_markers_are_not_keys_and_an_incomplete_language_derives_from_english(self):
        d = Path(tempfile.mkdtemp())
        cat.Manifest({"hello": cat.Key("hello", []), "bye": cat.Key("bye", [])}, cat.LANGUAGES, ["en"]).save(
            d / "manifest.json")
        for lang in cat.LANGUAGES:
            cat.dump_json(d / f"{lang}.json", {"@@locale": lang})
        cat.dump_json(d / "en.json", {"@@locale": "en", "hello": "Hello", "bye": "Bye"})
        cat.dump_json(d / "de.json", {"@@locale": "de", "@@sameAsEnglish": ["bye"], "@@mended": {}, "hello": "Hallo"})
        out = d / "out"
        tool = Path(__file__).resolve().parent / "generate_catalogue.py"
        run = subprocess.run([sys.executable, str(tool), "--data", str(d), "--out", str(out),
                              "--setting", "supportAddress=a@b.example"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        header = (out / "l10n" / "app_localizations_de.h").read_text()
        self.assertIn("public AppLocalizationsEn", header)
        self.assertNotIn("@@", header + (out / "l10n" / "app_localizations_de.cpp").read_text())


# ---- the strict checks ---------------------------------------------------------------------------

STRICT_ENGLISH = {
    "hello": "Hello {1}", "pair": "{1} and {2}", "count": "{1, plural, one{1 thing} other{{1} things}}",
    "brand": "Farkle", "gif": "GIF", "saving": "Saving...", "limit": "Up to 10 items",
    "mature": "Show NSFW" + NBSP + "(18+)", "about": "About Zantux", "welcome": "Welcome", "tip": "Write to us",
    "other": "Other",
}
STRICT_GERMAN = {
    "@@locale": "de", "@@sameAsEnglish": ["brand", "gif"],
    "hello": "Hallo {1}", "pair": "{2} und {1}", "count": "{1, plural, one{1 Ding} other{{1} Dinge}}",
    "brand": "Farkle", "gif": "GIF", "saving": "Speichere...", "limit": "Bis zu 10 Einträge",
    "mature": "NSFW" + NBSP + "(18+) zeigen", "about": "Über Zantux", "welcome": "Willkommen",
    "tip": "Schreibt uns an", "other": "Anderes",
}
STRICT_GIVEN = {
    "texts": {"welcome": "Willkommen"}, "fragments": {"tip": ["Schreibt uns"]}, "sameAsEnglish": ["brand"],
    "productNamePlain": ["about"], "plurals": {"count": {"arg": 1, "forms": ["one", "other"]}},
    "order": {"pair": [2, 1]}, "keepEnglishOrder": True,
}


class StrictChecks(unittest.TestCase):
    def make(self, german: dict, given: dict | None = None) -> Path:
        d = Path(tempfile.mkdtemp())
        keys = {}
        for name, text in STRICT_ENGLISH.items():
            sig = cat.signature(cat.parse_message(text))
            keys[name] = cat.Key(name, ["int" if a in sig["plurals"] else "text" for a in sorted(sig["args"])],
                                 plural=sorted(sig["plurals"]), english_only=name == "gif")
        cat.Manifest(keys, cat.LANGUAGES, ["en", "de"]).save(d / "manifest.json")
        for lang in cat.LANGUAGES:
            cat.dump_json(d / f"{lang}.json", {"@@locale": lang})
        cat.dump_json(d / "en.json", {"@@locale": "en", **STRICT_ENGLISH})
        cat.dump_json(d / "de.json", german)
        (d / "given").mkdir()
        cat.dump_json(d / "given" / "de.json", given or STRICT_GIVEN)
        return d

    def test_a_sound_language_passes_and_its_markers_are_no_keys(self):
        problems, report = val.validate(self.make(STRICT_GERMAN))
        self.assertEqual(problems, [])
        self.assertIn("de: 2 of 12 texts still English (0 not translated, 2 the same as English)", report)

    def test_each_fault_is_named(self):
        def changed(**texts):
            return {**STRICT_GERMAN, **texts}

        without_other = dict(STRICT_GERMAN)
        del without_other["other"]
        cases = [
            (without_other, "de.json: other: missing"),
            (changed(other="Other"), "other: still the English text"),
            (changed(brand="Farkel"), "brand: listed in @@sameAsEnglish but differs from English"),
            (changed(other="Other", **{"@@sameAsEnglish": ["brand", "gif", "other"]}),
             "other: listed in @@sameAsEnglish, which the written texts do not allow"),
            (changed(welcome="Hallo"), "welcome: differs from the given text 'Willkommen'"),
            (changed(tip="Schreib uns an"), "tip: lacks the given piece 'Schreibt uns'"),
            (changed(tip="Schreibt Uns an"), "tip: lacks the given piece 'Schreibt uns'"),  # to the letter
            (changed(pair="nur {1}"), "pair: takes the arguments [1], English [1, 2]"),
            (changed(pair="{1} und {2}"), "pair: arguments in the order [1, 2], the given order is [2, 1]"),
            (changed(count="{1, plural, other{{1} Dinge}}"), "count: plural forms ['other'] on {1}, given ['one', 'other']"),
            (changed(limit="Bis zu 12 Einträge"), "limit: numbers ['12'], English ['10']"),
            (changed(saving="Speichere…"), "saving: ends with '…', English with '...'"),
            (changed(mature="NSFW (18+) zeigen"), "mature: no-break spaces 0, English 1"),
            (changed(about="Über"), "about: lacks the product name Zantux"),
            (changed(other="Anderes bei Zantux"), "other: names Zantux, which the written texts do not list"),
            (changed(**{"@@extra": 1}), "de.json: unknown marker @@extra"),
        ]
        for german, expected in cases:
            with self.subTest(expected=expected):
                problems, _ = val.validate(self.make(german))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_a_piece_may_change_the_case_of_its_first_letter_alone(self):
        # A term quoted at the head of a sentence may stand inside the text, and the other way round.
        problems, _ = val.validate(self.make({**STRICT_GERMAN, "tip": "Bitte: schreibt uns an"}))
        self.assertEqual(problems, [])

    def test_mended_keys_are_exempt_and_printed(self):
        german = {**STRICT_GERMAN, "welcome": "Hallo", "count": "{1, plural, =1{Ein Ding} other{{1} Dinge}}",
                  "@@mended": {"welcome": "the written text greets twice", "count": "one counts 0 as well"}}
        problems, report = val.validate(self.make(german))
        self.assertEqual(problems, [])
        self.assertIn("de: mended welcome: the written text greets twice", report)

    def test_each_part_of_a_two_part_plural_is_checked(self):
        given = {**STRICT_GIVEN, "plurals": {"count": {"arg": 1, "forms": ["one", "other"],
                                                       "more": [{"arg": 2, "forms": ["one", "other"]}]}}}
        german = {**STRICT_GERMAN, "count": "{1, plural, one{1 Ding} other{{1} Dinge}}"}
        problems, _ = val.validate(self.make(german, given))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("count: plural forms [] on {2}, given ['one', 'other']", problems[0])

    def test_russian_checks(self):
        ru = lc.for_language("ru")
        given = {"sameAsEnglish": ["dmGif"], "mended": {"slots": "inserts the count"},
                 "categoryWords": {"count": [{"one": "чат", "few": "чата", "other": "чатов"}],
                                   "slots": [{"one": "1 слот", "other": "слотов"}]}}

        def faults(key, text):
            return [f for check in ru.checks for f in check(key, text, "", given)]

        self.assertEqual(faults("count", "{1, plural, one{{1} чат} few{{1} чата} other{{1} чатов}}"), [])
        self.assertEqual(faults("count", "Всего: {1, plural, one{{1} чат} few{{1} чат} other{{1} чатов}}"),
                         ["no plural part declines as one 'чат', few 'чата', other 'чатов'"])
        # A mended key may say its count otherwise; Latin is fine where the text is English by nature.
        self.assertEqual(faults("slots", "{1, plural, one{{1} слот} other{{1} слотов}}"), [])
        self.assertEqual(faults("dmGif", "GIF"), [])
        self.assertEqual(faults("about", "About Zantux"), ["no Cyrillic letter"])
        self.assertEqual(faults("versionInfo", "{1} ({2})"), [])
        self.assertTrue(ru.exempts("digits", "farkleGuideScoreFive"))

    def test_japanese_checks(self):
        ja = lc.for_language("ja")
        given = {"sameAsEnglish": ["dmGif"], "order": {"pair": [2, 1]}}
        english = {"pair": "{1} of {2}", "line": "{1} and {2}", "kickConfirmation": "Kick \"{1}\"?"}

        def faults(key, text):
            return [f for check in ja.checks for f in check(key, text, english.get(key, "Text."), given)]

        self.assertEqual(faults("dmGif", "GIF"), [])
        self.assertEqual(faults("attachmentKindPdfs", "PDF"), [])
        self.assertEqual(faults("about", "About"), ["no kana or kanji"])
        self.assertEqual(faults("chatLinePeopleThree", "{1}、{2}、{3}"), [])
        self.assertEqual(faults("aiThinking", "考え中?"), ["ASCII '?'"])
        self.assertEqual(faults("chatMute", "ミュート, \u3000ｱ"),
                         ["ASCII ',' in a plain text", "an ideographic space", "half-width katakana"])
        self.assertEqual(faults("chatPin", "ＰＩＮ留め"), ["full-width Latin"])
        # Messages may quote a name in ASCII quotes; the counter follows each count, inside plurals too.
        self.assertEqual(faults("kickConfirmation", '"{1}"をキックしますか？'), [])
        self.assertEqual(faults("folderChatCount", "{1, plural, =0{空} other{{1}件のチャット}}"), [])
        self.assertEqual(faults("folderChatCount", "{1, plural, =0{空} other{{1}個のチャット}}"),
                         ["{1} not followed by '件'"])
        self.assertEqual(faults("nCharactersSelected", "{1}{1, plural, one{体} other{人}}を選択中"),
                         ["{1} not followed by '体'"])
        # English's order of first appearance, but where the given data fixes another.
        self.assertEqual(faults("pair", "{2}の{1}"), [])
        self.assertEqual(faults("line", "{2}と{1}"), ["arguments first appear in the order [2, 1], English [1, 2]"])
        self.assertTrue(ja.exempts("digits", "farkleGuideTurnRoll"))

    def test_korean_checks(self):
        ko = lc.for_language("ko")
        given = {"sameAsEnglish": ["dmGif"], "order": {}}

        def faults(key, text):
            return [f for check in ko.checks for f in check(key, text, "Text.", given)]

        self.assertEqual(faults("dmGif", "GIF"), [])
        self.assertEqual(faults("about", "About"), ["no Hangul"])
        self.assertEqual(faults("chatPin", "고정。"), ["a full-width mark"])
        self.assertEqual(faults("chatMute", "알림 끄기 中"), ["Hanja or kana"])
        self.assertEqual(faults("folderChatCount", "{1, plural, =0{비어 있음} other{채팅 {1}개}}"), [])
        self.assertEqual(faults("folderChatCount", "{1, plural, =0{비어 있음} other{채팅 {1} 개}}"),
                         ["{1} not followed by '개'"])
        self.assertTrue(ko.exempts("digits", "worldChatForAdults"))

    def test_incomplete_language_only_reports_unless_checked(self):
        d = self.make({"@@locale": "de", "hello": "Hallo {1}"})
        manifest = cat.Manifest.load(d / "manifest.json")
        manifest.complete = ["en"]
        manifest.save(d / "manifest.json")
        self.assertEqual(val.validate(d)[0], [])
        self.assertIn("de.json: other: missing", val.validate(d, ("de",))[0])


class ReviewSheet(unittest.TestCase):
    def test_lists_every_message_for_english(self):
        program = os.environ.get("ZT_REVIEW_SHEET")
        if not program:
            self.skipTest("ZT_REVIEW_SHEET names the built review sheet")
        data = Path(__file__).resolve().parents[2] / "app" / "l10n"
        manifest = cat.Manifest.load(data / "manifest.json")
        run = subprocess.run([program, "en"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        listed = set()
        for line in run.stdout.splitlines():
            if line.startswith("  ") and not line.startswith("    "):
                listed.add(line.split()[0])
        own = {k for k, key in manifest.keys.items() if not key.alias_of}
        self.assertEqual(own - listed, set())
        # A plural message is called at each of the counts; a select at every case and an unknown one.
        self.assertIn("1000000", run.stdout)
        self.assertIn("‹unknown›", run.stdout)


if __name__ == "__main__":
    unittest.main()
