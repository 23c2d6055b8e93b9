"""Find and replace and spell checking in the real window, in both editors: a misspelled word
typed is marked by Hunspell's en_US dictionary, and fixing it from the spelling bar stores the
suggestion; Replace All writes every match's replacement into the stored text.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest editing_tools_test.EditingToolsTest
"""

import os
import shutil
import time
import unittest

import app
import webdriver
from vault_test import TEXT, JourneyCase

MARKED = "return [...document.querySelectorAll('.tsl-misspelled')].map((e) => e.textContent)"
CONTROL = "\ue009"
# How the first misspelled word and the spelling pill are drawn, beside the theme's error colour.
MARK_LOOK = """
const probe = document.createElement('span');
probe.style.color = 'var(--color-error)';
document.body.append(probe);
const error = getComputedStyle(probe).color;
probe.remove();
const mark = getComputedStyle(document.querySelector('.tsl-misspelled'));
const pill = document.querySelector('.spelling-pill'), look = getComputedStyle(pill);
return {line: mark.textDecorationLine, style: mark.textDecorationStyle, colour: mark.textDecorationColor, error,
        pillBorder: look.borderTopWidth, pillBorderColour: look.borderTopColor, pillColour: look.color,
        pillIcon: getComputedStyle(pill, '::before').content, pillText: pill.textContent.trim()};
"""


class EditingCase(JourneyCase):
    """The default vault with Hunspell's en_US installed, and the steps of the editing journeys."""

    @classmethod
    def start(cls):
        # The application makes its dictionaries folder at start; en_US is put there as an
        # installed dictionary is, and the next start reads it.
        cls.app = cls.launch()
        cls.app.call("spell_status")
        folder = next(os.path.join(root, "dictionaries") for root, dirs, _ in os.walk(cls.headless.home) if root.endswith("spelling") and "dictionaries" in dirs)
        for extension in (".aff", ".dic"):
            shutil.copy(f"/usr/share/hunspell/en_US{extension}", folder)
        cls.app.close()
        cls.app = cls.launch()

    def note_id(self, title):
        return next(note["id"] for note in self.app.call("get_all_notes") if note["title"] == title)

    def keys(self, text, held=None):
        """Types `text` where the focus is, with `held` (a modifier) down throughout when given."""
        actions = [{"type": "keyDown", "value": held}] if held else []
        actions += [{"type": kind, "value": key} for key in text for kind in ("keyDown", "keyUp")]
        if held:
            actions.append({"type": "keyUp", "value": held})
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self.app.session._call("DELETE", "/actions")

    def stored_text(self, note_id, holds):
        """The note's stored text once it holds `holds`, or as it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while holds not in (content := self.app.call("get_note", {"id": note_id})["content"]) and time.monotonic() < deadline:
            time.sleep(0.05)
        return content

    def text_of(self, css):
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while not (shown := self.app.session.execute(TEXT, [css])) and time.monotonic() < deadline:
            time.sleep(0.05)
        return shown

    def marked_words(self, word):
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while word not in (marked := self.app.session.execute(MARKED)) and time.monotonic() < deadline:
            time.sleep(0.05)
        return marked

    def screenshot(self, name):
        time.sleep(0.3)
        self.app.session.screenshot(os.path.join(app.artifacts_dir(), f"{type(self).__name__}-{name}.png"))

    def fix_from_the_bar(self, word, note_id):
        self.assertIn(word, self.marked_words(word), f"{word} is not marked")
        look = self.app.session.execute(MARK_LOOK)
        self.assertEqual((look["line"], look["style"], look["colour"]), ("underline", "wavy", look["error"]),
                         "the misspelled word is not drawn with a wavy line in the error colour")
        self.assertNotEqual(look["pillBorder"], "0px")
        self.assertEqual((look["pillBorderColour"], look["pillColour"], look["pillIcon"]),
                         (look["error"], look["error"], '"✕"'), "the spelling pill is not drawn as the error pill")
        self.assertTrue(look["pillText"].isdigit(), look)
        self.click(".spelling-pill")
        self.shows(".spelling-bar__suggestion")
        self.screenshot(f"spelling-bar-{word}")
        suggestion = self.text_of(".spelling-bar__suggestion")
        self.click(".spelling-bar__suggestion")
        self.assertIn(suggestion, self.stored_text(note_id, suggestion))
        return suggestion


class EditingToolsTest(EditingCase):
    """The tools around the text, on the default vault."""

    def test_spelling_fixed_from_the_bar_in_both_editors_and_replace_all(self):
        self.create("Tools note")
        self.click_row("Tools note")
        note_id = self.note_id("Tools note")
        self.click(".ProseMirror")
        self.keys("A wrold of words")
        self.fix_from_the_bar("wrold", note_id)

        self.click(".toolbar-mode-raw")
        self.shows(".cm-content")
        self.click(".cm-content")
        self.keys(" and mistaek here")
        self.fix_from_the_bar("mistaek", note_id)

        self.click(".cm-content")
        self.keys("h", held=CONTROL)
        self.type_into(".note-find-bar__query", "words")
        self.assertEqual(self.text_of(".note-find-bar__count"), "1 of 1")
        self.type_into(".note-find-bar__replacement", "letters")
        self.screenshot("find-bar")
        self.click(".note-find-bar__replace-all")
        self.assertIn("of letters", self.stored_text(note_id, "of letters"))


if __name__ == "__main__":
    unittest.main()
