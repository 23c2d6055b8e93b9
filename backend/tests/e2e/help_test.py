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
# Every shown panel's box and the editor's width beside the page's width, in page pixels; and
# whether the help panel's close button is inside the page and drawn on top.
PANELS_IN_PAGE = """
// Boxes are measured in page pixels, points are hit in window pixels.
const zoom = parseFloat(document.documentElement.style.zoom) || 1;
const page = document.documentElement.clientWidth / zoom;
const shown = [...document.querySelectorAll('.side-panel, .focused-overlay, .main-area')]
  .filter((e) => e.getClientRects().length > 0)
  .map((e) => { const r = e.getBoundingClientRect(); return {name: e.className, left: r.left, right: r.right}; });
const editor = document.querySelector('.layout-desktop .main-area--editor');
const close = document.querySelector('.help-panel__close').getBoundingClientRect();
const hit = document.elementFromPoint((close.left + close.width / 2) * zoom, (close.top + close.height / 2) * zoom);
return {page, shown, editor: editor === null ? null : editor.getBoundingClientRect().width,
        closeInside: close.left >= 0 && close.right <= page, closeOnTop: hit !== null && hit.closest('.help-panel__close') !== null,
        focused: document.querySelector('.layout-focused') !== null};
"""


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

    def assert_panels_in_page(self):
        look = self.app.session.execute(PANELS_IN_PAGE)
        for box in look["shown"]:
            self.assertGreaterEqual(box["left"], 0, box)
            self.assertLessEqual(box["right"], look["page"] + 0.5, box)
        if look["editor"] is not None:
            self.assertGreaterEqual(look["editor"], 240, "the docked panels crush the editor")
        self.assertTrue(look["closeInside"] and look["closeOnTop"], f"the help panel's close button is out of reach: {look}")
        return look

    def test_history_and_help_together_leave_the_editor_readable_at_every_zoom(self):
        self.create("Crowded")
        self.click_row("Crowded")
        automation = "return window.__tslAutomation.runCommand(arguments[0])"
        self.assertTrue(self.app.session.execute(automation, "history"))
        self.shows(".history-panel")
        self.assertTrue(self.app.session.execute(automation, "open-help"))
        self.shows(".help-panel .help-panel__close")
        # The tree, the history and the help at their narrowest leave the editor under a readable
        # width in an 800 px window: the focused layout shows the panels over the window.
        self.assertTrue(self.assert_panels_in_page()["focused"])
        self.screenshot("history-and-help-800")
        self.app.session.set_window_size(1400, 900)
        self.shows(".layout-desktop")
        self.assertFalse(self.assert_panels_in_page()["focused"])
        self.screenshot("history-and-help-1400")
        self.click(".help-panel__close")
        self.assertTrue(self.app.wait_for(HIDES, ".help-panel"))
        self.click(".history-panel__close")
        self.assertTrue(self.app.wait_for(HIDES, ".history-panel"))
        self.app.session.set_window_size(800, 600)
        self.shows(".layout-desktop")

        # At 150 % the 800 px window holds 533 page pixels: focused, whatever is open.
        self.app.session.execute("window.__tslAutomation.settings.uiScale = 150")
        try:
            self.shows(".layout-focused")
            self.assertTrue(self.app.session.execute(automation, "open-help"))
            self.shows(".help-panel .help-panel__close")
            self.assertTrue(self.assert_panels_in_page()["focused"])
            self.screenshot("help-150")
            self.app.session.execute("document.querySelector('.help-panel__close').click()")
            self.assertTrue(self.app.wait_for(HIDES, ".help-panel"))
        finally:
            self.app.session.execute("window.__tslAutomation.settings.uiScale = 100")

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
