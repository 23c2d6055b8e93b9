"""The search trail in the real window: a word searched from the toolbar leaves only the notes that
hold it in the tree, and the match opens in the editor.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest search_test.SearchJourneyTest
"""

import unittest

from look_test import LookCase
from vault_test import TREE_TITLES

ROWS_ARE = f"return JSON.stringify({TREE_TITLES}) === JSON.stringify(arguments[0])"
EDITOR_TEXT = "const e = document.querySelector('.milkdown .ProseMirror'); return e !== null && e.innerText.includes(arguments[0])"


class SearchJourneyTest(LookCase):
    """The default vault with three notes, one of them under another."""

    @classmethod
    def start(cls):
        first = cls.launch()
        garden = first.call("create_note", {"title": "Garden", "parentId": None})
        first.call("update_note", {"id": garden, "title": "Garden", "content": "Sow the tomatoes in March."})
        beds = first.call("create_note", {"title": "Beds", "parentId": garden})
        first.call("update_note", {"id": beds, "title": "Beds", "content": "The east bed gets the basil and Basil seedlings."})
        kitchen = first.call("create_note", {"title": "Kitchen", "parentId": None})
        first.call("update_note", {"id": kitchen, "title": "Kitchen", "content": "Soup on Sunday."})
        first.close()
        cls.app = cls.launch()
        cls.app.wait_for("return document.querySelectorAll('.tree-row').length >= 3")

    def test_a_searched_word_leaves_its_notes_and_the_match_opens(self):
        self.click(".toolbar-search")
        self.type_into(".search-panel__input", "BASIL")
        self.click(".search-panel__go")
        self.shows(".search-chip.chip-current")
        # The match shows under its ancestor, opened for it; the other notes leave the tree.
        self.assertTrue(self.app.wait_for(ROWS_ARE, ["Garden", "Beds"]), "the tree does not show only the match and its ancestor")
        self.assert_no_boxed_glyphs(".search-panel")
        self.screenshot("search-panel")
        self.click_row("Beds")
        self.assertTrue(self.app.wait_for(EDITOR_TEXT, "the basil and Basil seedlings"), "the editor does not show the match")

        # Clearing the trail gives the whole tree back; opening Beds opened its parent for good.
        self.click(".search-panel__clear")
        self.assertTrue(self.app.wait_for(ROWS_ARE, ["Vault Details", "Garden", "Beds", "Kitchen"]), "the tree does not come back whole")


if __name__ == "__main__":
    unittest.main()
