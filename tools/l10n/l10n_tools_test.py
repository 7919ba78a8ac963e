#!/usr/bin/env python3
"""Tests of the catalogue tools: reading the written texts, the message syntax and the validator."""

import json
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, str(Path(__file__).resolve().parent))
import catalogue as cat  # noqa: E402
import extract_catalogue as ex  # noqa: E402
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
            ('"This chat was marked NSFW (18+)"', "This chat was marked NSFW" + NBSP + "(18+)", None),
            ('"Show NSFW 18+ chats"', "Show NSFW" + NBSP + "18+ chats", None),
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


if __name__ == "__main__":
    unittest.main()
