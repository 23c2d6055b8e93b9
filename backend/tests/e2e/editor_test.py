"""The note editor in the real window: text typed into the raw editor is stored when the user
goes straight on to another note, and shows again after a restart.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest editor_test.RawEditorTest
"""

import time
import unittest

import webdriver
from vault_test import JourneyCase

# The raw editor's text as it shows, one line per line of the note.
EDITOR_SHOWS = "const e = document.querySelector('.cm-content'); return e !== null && e.innerText.replace(/\\n$/, '') === arguments[0]"
ENTER = "\ue007"


class RawEditorTest(JourneyCase):
    """Typing into the raw editor, as the user does, on the default vault."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def note_id(self, title):
        return next(note["id"] for note in self.app.call("get_all_notes") if note["title"] == title)

    def show_raw_view(self):
        """Notes open in the rich view; the raw one is a click on the toolbar's switch away."""
        self.click(".toolbar-mode-raw")
        self.shows(".cm-content")

    def type_into_editor(self, text):
        self.click(".cm-content")
        # Keys sent before the editor has the focus go to the page; under load the click's focus can come late.
        self.assertTrue(self.app.wait_for("return document.activeElement?.closest('.cm-editor') != null"), "the raw editor never took the focus")
        keys = [{"type": kind, "value": ENTER if key == "\n" else key} for key in text for kind in ("keyDown", "keyUp")]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})
        self.app.session._call("DELETE", "/actions")

    def stored_text(self, note_id, expected):
        """The note's stored text once it equals `expected`, or as it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while (content := self.app.call("get_note", {"id": note_id})["content"]) != expected and time.monotonic() < deadline:
            time.sleep(0.05)
        return content

    def test_typed_text_is_stored_when_another_note_is_selected_at_once_and_shows_after_a_restart(self):
        self.create("Typed note")
        self.create("Other note")
        self.click_row("Typed note")
        self.show_raw_view()
        self.assertTrue(self.app.wait_for(EDITOR_SHOWS, ""))
        typed = "Groceries: milk, eggs\n- [ ] bread"
        self.type_into_editor(typed)
        # Straight on, well inside the editor's 300 ms wait.
        self.click_row("Other note")
        self.assertTrue(self.app.wait_for(EDITOR_SHOWS, ""))
        self.assertEqual(self.stored_text(self.note_id("Typed note"), typed), typed)

        self.app.close()
        self.app = self.launch()
        self.click_row("Typed note")
        self.show_raw_view()
        self.assertTrue(self.app.wait_for(EDITOR_SHOWS, typed), "the typed text does not show after a restart")


if __name__ == "__main__":
    unittest.main()
