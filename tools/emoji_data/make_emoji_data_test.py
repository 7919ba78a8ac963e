#!/usr/bin/env python3
"""The emoji data generator on its fixture: names looked up without U+FE0F, one-tone variants and
the skin-tone flag, the groups mapped to the eight categories (Component dropped), a repeated emoji
kept at its first place, and an emoji newer than the names taking its name from emoji-test.txt."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_emoji_data  # noqa: E402

FIXTURE = os.path.join(HERE, "fixture")


def parse(text):
    categories, local, section = {}, {}, None
    for line in text.splitlines()[1:]:
        if line.startswith("@c "):
            section = categories.setdefault(line[3:], [])
        elif line.startswith("@l "):
            section = local.setdefault(line[3:], [])
        else:
            section.append(line.split("\t"))
    return categories, local


class GeneratorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        text = make_emoji_data.build(os.path.join(FIXTURE, "emoji-test.txt"), os.path.join(FIXTURE, "cldr"))
        cls.categories, cls.local = parse(text)

    def record(self, emoji):
        for records in self.categories.values():
            for record in records:
                if record[0] == emoji:
                    return record
        self.fail("no record for " + emoji)

    def test_categories_in_order_with_people_among_smileys_and_no_component(self):
        self.assertEqual(list(self.categories), [name for name, _ in make_emoji_data.CATEGORIES])
        self.assertEqual([r[0] for r in self.categories["smileys"]], ["😀", "☺️", "👋", "🫷"])
        self.assertEqual([r[0] for r in self.categories["animals"]], ["🐱"])
        everything = [r[0] for records in self.categories.values() for r in records]
        self.assertNotIn("🦰", everything)
        self.assertNotIn("🏻", everything)

    def test_names_are_found_without_the_variation_selector(self):
        self.assertEqual(self.record("☺️")[1], "smiling face | face | outlined | relaxed | smile")
        self.assertIn(["☺️", "lächelndes Gesicht | entspannt | Gesicht"], self.local["de"])

    def test_tone_variants_and_the_flag(self):
        self.assertEqual(self.record("👋")[2], "👋🏻 👋🏿")
        self.assertEqual(self.record("🐱")[2], "")

    def test_a_repeated_emoji_stays_at_its_first_place(self):
        everything = [r[0] for records in self.categories.values() for r in records]
        self.assertEqual(everything.count("😀"), 1)
        self.assertEqual(self.categories["smileys"][0][0], "😀")

    def test_a_newer_emoji_takes_its_name_from_the_list_and_has_no_local_names(self):
        self.assertEqual(self.record("🫷")[1], "leftwards pushing hand")
        self.assertEqual(self.record("🫷")[2], "🫷🏻")
        self.assertNotIn("🫷", [line[0] for line in self.local["de"]])
        self.assertEqual(self.local["fr"], [])


if __name__ == "__main__":
    unittest.main()
