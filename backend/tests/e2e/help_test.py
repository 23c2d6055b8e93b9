"""The help panel in the real window: docked on the right from the toolbar's Help button, a topic
opened to its example, and its examples added as notes once however often it is pressed; in the
narrow window opened from the toolbar's sheet, shown in Russian once the language switches, with
the English example, and closed by the back step.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest help_test.HelpJourneyTest
"""

import unittest

from look_test import LookCase
from vault_test import HIDES, TEXT

TAG_TOPIC = '[data-topic="tag-chip"]'
EXAMPLE = "Call the supplier about the invoice #tag[Ops]"
# True once the element's trimmed text is arguments[1].
TEXT_IS = "const e = document.querySelector(arguments[0]); return e !== null && e.textContent.trim() === arguments[1]"
# True once the toolbar's sheet has slid all the way up: a button still moving takes no click.
SHEET_UP = "const s = document.querySelector('.toolbar-sheet.open'); return s !== null && getComputedStyle(s).transform === 'none'"


class HelpJourneyTest(LookCase):
    """The default vault; the help panel opened in either layout."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def tearDown(self):
        self.app.session.execute("window.__tslAutomation.settings.language = 'en'")
        self.app.session.set_window_size(800, 600)
        # The page takes the wider layout a moment after the window grows: a click before then
        # meets the narrow layout's toolbar going away.
        self.shows(".layout-desktop")

    def text_becomes(self, css, expected):
        if not self.app.wait_for(TEXT_IS, css, expected):
            self.assertEqual(self.app.session.execute(TEXT, css), expected)

    def open_tag_topic(self):
        self.click(".help-category:first-of-type > summary")
        self.click(f"{TAG_TOPIC} > summary")
        self.text_becomes(f"{TAG_TOPIC} .help-code", EXAMPLE)

    def test_the_toolbar_docks_help_on_the_right_and_a_topic_shows_its_example(self):
        self.click(".toolbar-help")
        self.shows(".side-panel.help-panel .help-panel")
        self.text_becomes(".help-category:first-of-type > summary", "Trigger syntax")
        self.open_tag_topic()
        self.text_becomes(f"{TAG_TOPIC} > summary", "#tag (inline tag)")
        panel = self.app.session.execute(
            "const r = document.querySelector('.side-panel.help-panel').getBoundingClientRect();"
            "return {right: Math.round(r.right), width: Math.round(r.width), window: window.innerWidth}"
        )
        self.assertEqual(panel["right"], panel["window"])
        self.assertEqual(panel["width"], 280)
        self.assert_no_boxed_glyphs(".help-panel", ["❓", "✕"])
        self.screenshot("help-docked")
        self.click(".help-panel__close")
        self.assertTrue(self.app.wait_for(HIDES, ".help-panel"))

    def test_insert_examples_adds_one_examples_note_with_a_child_per_example(self):
        before = len(self.app.call("get_all_notes"))
        self.click(".toolbar-help")
        self.shows(".help-panel__insert")
        # A second press before the page has redrawn the button reaches the run already under way.
        self.app.session.execute("const b = document.querySelector('.help-panel__insert'); b.click(); b.click();")
        self.assertTrue(self.app.wait_for("return window.__tslAutomation.noteList().length === arguments[0]", before + 15))
        self.assertTrue(self.app.wait_for(TEXT_IS, ".tree-row.selected .tree-row__title", "Examples"))
        self.text_becomes(".help-panel__insert", "+ Insert examples")
        notes = self.app.call("get_all_notes")
        root = [n for n in notes if n["title"] == "Examples"]
        self.assertEqual(len(root), 1)
        children = [n for n in notes if n["parent_id"] == root[0]["id"]]
        self.assertEqual(len(children), 14)
        tag = next(n for n in children if n["title"] == "#tag (inline tag)")
        self.assertEqual(tag["content"], EXAMPLE)
        self.click(".help-panel__close")
        self.assertTrue(self.app.wait_for(HIDES, ".help-panel"))

    def test_the_narrow_window_shows_help_in_russian_and_the_back_step_closes_it(self):
        self.app.session.set_window_size(700, 600)
        self.shows(".layout-focused")
        self.click(".toolbar-more")
        self.assertTrue(self.app.wait_for(SHEET_UP))
        self.click(".toolbar-sheet .toolbar-help")
        self.shows(".focused-overlay.help-panel .help-panel")
        self.open_tag_topic()

        self.app.session.execute("window.__tslAutomation.settings.language = 'ru'")
        self.text_becomes(".help-category:first-of-type > summary", "Синтаксис триггеров")
        # The category is remembered by its name, so the Russian one opens anew; the topic by its id.
        self.click(".help-category:first-of-type > summary")
        self.text_becomes(f"{TAG_TOPIC} > summary", "#tag (тег в тексте)")
        self.text_becomes(f"{TAG_TOPIC} .help-code", EXAMPLE)
        self.text_becomes(f"{TAG_TOPIC} .help-topic__label", "Как пользоваться")
        self.text_becomes(".help-panel__insert", "+ Вставить примеры")
        self.assert_no_boxed_glyphs(".help-panel", ["❓"])
        self.screenshot("help-russian")

        self.app.session.back()
        self.assertTrue(self.app.wait_for(HIDES, ".help-panel"))
        self.shows(".notes-panel--compact")


if __name__ == "__main__":
    unittest.main()
