"""Search hits in the real window: a word searched within the lines an earlier step found lists
those lines under their note; clicking one opens the note with the editor's selection on that
occurrence, in the rich editor and in the raw one; the note's info pop-over shows its facts; the
narrow note screen's header shows the way down to the note and goes back.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest search_hits_test.SearchHitsJourneyTest
"""

import unittest

from look_test import LookCase

BEDS = "The east bed gets the basil.\n\nA bed of mint.\n\nThe west bed: Basil and basil seedlings."
HIT_TEXTS = "return [...document.querySelectorAll('.tree-hit')].map((e) => e.textContent.trim())"
HITS_ARE = HIT_TEXTS.replace("return ", "return JSON.stringify(") + ") === JSON.stringify(arguments[0])"
# True once the page's selection is that text, inside a line of the note that holds the other.
SELECTION_IS = """
const s = document.getSelection();
if (!s || s.rangeCount === 0 || s.toString() !== arguments[0]) return false;
const line = s.anchorNode.parentElement.closest('p, .cm-line');
return line !== null && line.textContent.includes(arguments[1]);
"""
SELECTION = "const s = document.getSelection(); return s ? [s.toString(), s.anchorNode && s.anchorNode.textContent] : null"
INFO_VALUE = "const e = document.querySelector(`.note-meta-popover dd[data-field='${arguments[0]}']`); return e && e.textContent"
INFO_IS = INFO_VALUE.replace("return e && e.textContent", "return e !== null && e.textContent === arguments[1]")


class SearchHitsJourneyTest(LookCase):
    """A vault with a garden note whose child holds the word three times on two of its lines."""

    @classmethod
    def start(cls):
        first = cls.launch()
        garden = first.call("create_note", {"title": "Garden", "parentId": None})
        cls.beds = first.call("create_note", {"title": "Beds", "parentId": garden})
        first.call("update_note", {"id": cls.beds, "title": "Beds", "content": BEDS})
        kitchen = first.call("create_note", {"title": "Kitchen", "parentId": None})
        first.call("update_note", {"id": kitchen, "title": "Kitchen", "content": "Basil soup."})
        first.close()
        cls.app = cls.launch()
        cls.app.wait_for("return document.querySelectorAll('.tree-row').length >= 3")

    def search(self, term):
        self.type_into(".search-panel__input", term)
        self.click(".search-panel__go")

    def open_hit(self, text):
        at = self.app.wait_for(
            "const e = [...document.querySelectorAll('.tree-hit[data-hit-index]')].find((e) => e.textContent.trim() === arguments[0]);"
            "return e ? e.dataset.hitIndex : null",
            text,
        )
        self.assertIsNotNone(at, f"no hit line {text}")
        self.click(f".tree-hit[data-hit-index='{at}']")

    def assert_selected(self, text, line):
        if not self.app.wait_for(SELECTION_IS, text, line):
            self.fail(f"the editor's selection is not {text!r} in the line with {line!r}: {self.app.session.execute(SELECTION)}")

    def test_a_hit_under_its_note_opens_the_note_at_that_occurrence(self):
        self.click(".toolbar-search")
        # Each quick filter explains itself in a card beside its mark.
        self.click(".search-panel__custom")
        self.hover(".search-panel__filter .info-tip")
        self.shows(".info-tip__card")
        self.assertIn("edited within", self.app.session.execute("return document.querySelector('.info-tip__card').textContent"))
        self.assert_opaque_with_border(".info-tip__card")
        self.assert_no_boxed_glyphs(".search-panel")
        self.screenshot("search-info-card")
        self.click(".search-panel__custom")
        self.search("bed")
        self.shows(".search-chip.chip-current")
        # The second step searches only the lines the first one found: two of Beds' lines.
        self.search("BASIL")
        self.assertTrue(self.app.wait_for("return document.querySelectorAll('.search-chip').length === 2"))
        self.assertTrue(self.app.wait_for(HITS_ARE, ["2 hits"]), self.app.session.execute(HIT_TEXTS))
        self.assertEqual(self.app.session.execute("return document.querySelector('.tree-row__hits').textContent.trim()"), "2")
        self.click(".tree-hit--toggle")
        expected = ["2 hits", "The east bed gets the basil.", "The west bed: Basil and basil seedlings."]
        self.assertTrue(self.app.wait_for(HITS_ARE, expected), self.app.session.execute(HIT_TEXTS))
        self.assert_no_boxed_glyphs(".note-sidebar")
        self.screenshot("search-hits")

        # The west line's hit is the note's second "basil": the editor selects that one.
        self.open_hit("The west bed: Basil and basil seedlings.")
        self.assert_selected("Basil", "west bed")
        self.screenshot("search-hit-rich")

        self.click(".toolbar-mode-raw")
        self.shows(".raw-editor .cm-content")
        self.open_hit("The east bed gets the basil.")
        self.assert_selected("basil", "east bed")
        self.open_hit("The west bed: Basil and basil seedlings.")
        self.assert_selected("Basil", "west bed")
        self.screenshot("search-hit-raw")
        self.click(".toolbar-mode-milkdown")
        self.click(".search-panel__clear")
        self.assertTrue(self.app.wait_for("return document.querySelector('.tree-hit') === null"))

    def test_note_info_shows_the_stored_facts(self):
        if self.app.session.execute("return document.querySelector('.search-panel__clear') !== null"):
            self.click(".search-panel__clear")
        self.click_row("Kitchen")
        self.click(".note-meta-btn")
        self.shows(".note-meta-popover")
        kitchen = next(n for n in self.app.call("get_all_notes") if n["title"] == "Kitchen")
        self.assertTrue(self.app.wait_for(INFO_IS, "noteMetaPopover.id", kitchen["id"]))
        self.assertEqual(self.app.session.execute(INFO_VALUE, "noteMetaPopover.parentId"), "—")
        self.assertEqual(self.app.session.execute(INFO_VALUE, "noteMetaPopover.updated"), kitchen["updated_at"])
        self.assert_opaque_with_border(".note-meta-popover")
        self.assert_no_boxed_glyphs(".note-meta-popover")
        self.screenshot("note-info")
        # A press elsewhere leaves it open; its close button closes it.
        self.click(".note-sidebar .tree-toolbar")
        self.shows(".note-meta-popover")
        self.app.session.execute(
            "document.querySelector('.note-meta-popover .color-popover__close').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}))"
        )
        self.assertTrue(self.app.wait_for("return document.querySelector('.note-meta-popover') === null"))

    def test_the_narrow_note_screen_has_its_header(self):
        self.app.session.set_window_size(700, 600)
        self.addCleanup(self.app.session.set_window_size, 800, 600)
        self.shows(".layout-focused .notes-panel--compact")
        self.click(self.row("Beds") + " .tree-row__title")
        # The path down to the note, from the root; clicking the raw switch changes the editor.
        self.assertTrue(self.app.wait_for(
            "return [...document.querySelectorAll('.focused-note-header__crumb')].map((e) => e.textContent.trim()).join() === 'Garden'"
        ))
        self.assertEqual(self.app.session.execute("return document.querySelector('.focused-note-header__title')"), None)
        self.click(".focused-note-header__mode--raw")
        self.shows(".note-screen .raw-editor .cm-content")
        self.assert_no_boxed_glyphs(".focused-note-header")
        self.screenshot("focused-note-header")
        self.click(".focused-note-header__mode--milkdown")
        self.shows(".note-screen .milkdown")
        self.click(".focused-note-header__back")
        self.shows(".notes-panel--compact")


if __name__ == "__main__":
    unittest.main()
