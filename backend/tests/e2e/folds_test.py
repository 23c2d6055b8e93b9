"""Folds and branch filters in the real window: folding switched on for a note, a heading's arrow
closes its section, the closed fold is stored for that note, and it is still closed after another
note was opened and the first one again, also in a note long enough to open in pieces; a list filtered by a tag and another note opened at once:
the filter is stored for its own note and the other note's view state is unchanged. Screenshots of
the closed fold and of the filter form go to the artifacts folder.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest folds_test.FoldsTest folds_test.FiltersTest
"""

import json
import time
import unittest

import webdriver
from look_test import LookCase

RICH = ".milkdown .ProseMirror"
ARROW = ".tsl-fold-arrow[data-fold-key='h/1:Work']"
ARROW_SHOWS = "const a = document.querySelector(arguments[0]); return a !== null && a.textContent === arguments[1]"
# The paragraph of the section is in the page but takes no room.
SECTION_HIDDEN = (
    "const p = [...document.querySelectorAll(arguments[0] + ' p')].find((e) => e.textContent === 'intro line');"
    "return p !== undefined && p.classList.contains('tsl-fold-hidden') && p.getBoundingClientRect().height === 0"
)
TEXT = "# Work\n\nintro line\n\n# Home\n\nrest\n"
# A note long enough to open in pieces: its fifth section comes after the first screen.
LONG_TEXT = "".join(f"# Section {s}\n\n" + "".join(f"Row {s}.{r} of the long note, with some words.\n\n" for r in range(20)) for s in range(1, 11))
LONG_ARROW = ".tsl-fold-arrow[data-fold-key='h/1:Section 5']"
# The fifth section's rows in the page, and how many of them take room there.
ROWS_SHOWN = "const rows = [...document.querySelectorAll(arguments[0] + ' p')].filter((e) => e.textContent.startsWith('Row 5.')); return [rows.length, rows.filter((e) => e.getBoundingClientRect().height > 0).length]"
ALL_ROWS_HIDDEN = ROWS_SHOWN.replace("return [rows.length, rows.filter", "return rows.length === 20 && !rows.some").replace(".length]", "")


class ViewStateCase(LookCase):
    def view_state(self, title, expected):
        """The note's stored view state once it holds `expected`, or as it last was."""
        note_id = next(note["id"] for note in self.app.call("get_all_notes") if note["title"] == title)
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while True:
            state = json.loads(self.app.call("get_note", {"id": note_id})["view_state"] or "{}")
            if all(state.get(key) == value for key, value in expected.items()) or time.monotonic() > deadline:
                return state
            time.sleep(0.05)


class FoldsTest(ViewStateCase):
    """Two notes of the default vault, one of them with two sections."""

    @classmethod
    def start(cls):
        first = cls.launch()
        folded = first.call("create_note", {"title": "Sections", "parentId": None})
        first.call("update_note", {"id": folded, "title": "Sections", "content": TEXT})
        first.call("create_note", {"title": "Elsewhere", "parentId": None})
        long = first.call("create_note", {"title": "Long", "parentId": None})
        first.call("update_note", {"id": long, "title": "Long", "content": LONG_TEXT})
        first.close()
        cls.app = cls.launch()

    def test_a_closed_heading_is_stored_and_still_closed_after_switching_notes_and_back(self):
        self.click_row("Sections")
        self.shows(RICH)
        self.click(".editor-toolbar .fold-toggle")
        self.assertTrue(self.app.wait_for(ARROW_SHOWS, ARROW, "▾"), "no open arrow beside the heading")
        self.click(ARROW)
        self.assertTrue(self.app.wait_for(ARROW_SHOWS, ARROW, "▸"), "the arrow does not show the fold closed")
        self.assertTrue(self.app.wait_for(SECTION_HIDDEN, RICH), "the section still shows")
        expected = {"folds_enabled": True, "folds": {"h/1:Work": True}}
        state = self.view_state("Sections", expected)
        self.assertEqual({key: state.get(key) for key in expected}, expected)
        self.screenshot("folds-closed")

        self.click_row("Elsewhere")
        self.shows(RICH)
        self.click_row("Sections")
        self.assertTrue(self.app.wait_for(ARROW_SHOWS, ARROW, "▸"), "the fold is open again after the switch")
        self.assertTrue(self.app.wait_for(SECTION_HIDDEN, RICH), "the section shows again after the switch")
        self.assertEqual(self.view_state("Elsewhere", {}).get("folds", {}), {})

    def test_a_closed_section_of_a_long_note_is_still_closed_when_it_opens_again(self):
        self.click_row("Long")
        self.shows(RICH)
        self.click(".editor-toolbar .fold-toggle")
        self.assertTrue(self.app.wait_for(ARROW_SHOWS, LONG_ARROW, "▾"), "no open arrow beside Section 5")
        self.click(LONG_ARROW)
        self.assertTrue(self.app.wait_for(ARROW_SHOWS, LONG_ARROW, "▸"))
        self.assertTrue(self.app.wait_for(ALL_ROWS_HIDDEN, RICH), "the section still shows")
        self.view_state("Long", {"folds": {"h/1:Section 5": True}})

        self.click_row("Elsewhere")
        self.shows(RICH)
        self.click_row("Long")
        self.assertTrue(self.app.wait_for(ARROW_SHOWS, LONG_ARROW, "▸"), "the fold is open again after the switch")
        self.assertTrue(self.app.wait_for(ALL_ROWS_HIDDEN, RICH), self.app.session.execute(ROWS_SHOWN, RICH))
        self.app.session.execute(f"document.querySelector(\"{LONG_ARROW}\").scrollIntoView({{block: 'center'}})")
        self.screenshot("long-fold-closed")


FUNNEL = ".tsl-filter-funnel[data-filter-key='li/h:#Groceries']"
BREAD_HIDDEN = (
    "const li = [...document.querySelectorAll(arguments[0] + ' li')].find((e) => e.textContent.startsWith('bread'));"
    "return li !== undefined && li.closest('.tsl-filter-hidden') !== null && li.getBoundingClientRect().height === 0"
)
FUNNEL_ACTIVE = "const f = document.querySelector(arguments[0]); return f !== null && f.dataset.active === 'true' && f.dataset.hiddenCount === '1'"


class FiltersTest(ViewStateCase):
    """A shopping list with a tagged row, and another note with branch filters on, in the default vault."""

    @classmethod
    def start(cls):
        first = cls.launch()
        first.call("create_tag", {"name": "dairy", "color": "#a6e3a1"})
        shopping = first.call("create_note", {"title": "Shopping", "parentId": None})
        text = "- Groceries\n  - milk #tag[dairy]\n  - bread\n"
        first.call("update_note", {"id": shopping, "title": "Shopping", "content": text})
        other = first.call("create_note", {"title": "Chores", "parentId": None})
        first.call("update_note", {"id": other, "title": "Chores", "content": "- Groceries\n  - milk\n  - bread\n"})
        first.call("update_note_filters_enabled", {"noteId": other, "enabled": True})
        first.close()
        cls.app = cls.launch()

    def test_a_filter_set_just_before_another_note_opens_is_stored_for_its_own_note_only(self):
        chores_before = self.view_state("Chores", {})
        self.click_row("Shopping")
        self.shows(RICH)
        self.click(".editor-toolbar .filter-toggle")
        self.click(FUNNEL)
        self.shows(".branch-filter .filter-tag")
        self.click(".branch-filter .filter-tag")
        self.assertTrue(self.app.wait_for(BREAD_HIDDEN, RICH), "the untagged row still shows")
        self.screenshot("filters-form")
        # Straight on, well inside the 500 ms before the filter is handed over.
        self.click_row("Chores")
        expected = {"filters_enabled": True, "filters": {"li/h:#Groceries": {"tags": ["dairy"], "not": [], "match": "any", "boxes": "all", "text": ""}}}
        state = self.view_state("Shopping", expected)
        self.assertEqual({key: state.get(key) for key in expected}, expected)
        time.sleep(0.8)
        self.assertEqual(self.view_state("Chores", {}), chores_before)

        self.click_row("Shopping")
        self.assertTrue(self.app.wait_for(FUNNEL_ACTIVE, FUNNEL), "the funnel does not show the stored filter")
        self.assertTrue(self.app.wait_for(BREAD_HIDDEN, RICH), "the stored filter does not hide the row")


if __name__ == "__main__":
    unittest.main()
