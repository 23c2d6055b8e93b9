"""The editor's right-click menu in the real window: a misspelled word right-clicked offers
Hunspell's suggestion, and picking it stores it.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest context_menu_test.ContextMenuTest
"""

import unittest

from editing_tools_test import EditingCase
from vault_test import ELEMENT


class ContextMenuTest(EditingCase):
    """The note context menu on the default vault."""

    def right_click(self, css):
        self.shows(css)
        target = self.app.session.find(css)
        steps = [
            {"type": "pointerMove", "origin": {ELEMENT: target}, "x": 0, "y": 0},
            {"type": "pointerDown", "button": 2},
            {"type": "pointerUp", "button": 2},
        ]
        actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]
        self.app.session._call("POST", "/actions", {"actions": actions})
        self.app.session._call("DELETE", "/actions")

    def test_suggestion_picked_from_the_menu_is_stored(self):
        self.create("Menu note")
        note_id = self.note_id("Menu note")
        self.app.call("update_note", {"id": note_id, "title": "Menu note", "content": "Buy milk #tag[shop] +num[2]\n\nA wrold apart\n"})
        # The list's copy is reloaded by opening another note and coming back.
        self.create("Other note")
        self.click_row("Menu note")
        self.click(".ProseMirror")
        self.assertIn("wrold", self.marked_words("wrold"), "wrold is not marked")

        self.right_click(".tsl-misspelled")
        self.shows(".ncm-suggestion")
        self.screenshot("spelling-menu")
        suggestion = self.text_of(".ncm-suggestion")
        self.click(".ncm-suggestion")
        self.assertIn(f"A {suggestion} apart", self.stored_text(note_id, suggestion))


if __name__ == "__main__":
    unittest.main()
