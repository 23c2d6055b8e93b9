"""Checklist items in the real window: each item with a box shows a drawn box, ticked or not, and
a status chip shows its glyph; a press on an open box ticks it, removing the item's status chip,
and the note's stored text follows. A screenshot of the list goes to the artifacts folder.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest checklist_test.ChecklistTest
"""

import unittest

import editor_test
from look_test import LookCase

RICH = ".milkdown .ProseMirror"
TEXT = "- [ ] call !status[in-progress] now\n- [x] paid\n"
# A press where the box is drawn: left of the item's text, on the item's first line.
PRESS_BOX = (
    "const li = document.querySelector(arguments[0] + ' li[data-item-type=\"task\"]');"
    "const box = getComputedStyle(li, '::before'), at = li.getBoundingClientRect();"
    "const x = at.left + parseFloat(box.marginLeft) + 4, y = at.top + parseFloat(box.marginTop) + 4;"
    "const hit = document.elementFromPoint(x, y);"
    "hit.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, cancelable: true, clientX: x, clientY: y}));"
    "return hit === li"
)


class ChecklistTest(LookCase):
    """A checklist with a status, in the default vault."""

    @classmethod
    def start(cls):
        first = cls.launch()
        note = first.call("create_note", {"title": "Calls", "parentId": None})
        first.call("update_note", {"id": note, "title": "Calls", "content": TEXT})
        first.call("create_note", {"title": "Other", "parentId": None})
        first.close()
        cls.app = cls.launch()

    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text

    def test_a_pressed_box_ticks_its_item_and_removes_its_status(self):
        self.click_row("Calls")
        self.shows(f"{RICH} .tsl-status-chip[data-status='in-progress']")
        self.assertEqual(self.app.session.execute(f"return document.querySelector('{RICH} .tsl-status-chip').textContent", []), "◐")
        self.screenshot("checklist")
        self.assertTrue(self.app.session.execute(PRESS_BOX, RICH), "the press where the box is drawn does not reach the item")
        self.click_row("Other")
        # Written as the rich editor writes lists.
        expected = "* [x] call now\n* [x] paid\n"
        self.assertEqual(self.stored_text(self.note_id("Calls"), expected), expected)


if __name__ == "__main__":
    unittest.main()
