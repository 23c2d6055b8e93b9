"""Closing the window as a window manager's close button does, right after typing: the words
still waiting for the editor's save delay are stored before the window goes.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest close_test.CloseWindowTest
"""

import time
import unittest

import editor_test
import rich_test
from vault_test import JourneyCase


class CloseWindowTest(JourneyCase):
    """A sentence typed into the rich editor, the window closed at once, the program started again."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text
    type_keys = rich_test.RichEditorTest.type_keys

    def test_a_page_that_never_finishes_writing_still_lets_the_window_close(self):
        # A promise the page keeps (one nobody holds is dropped, and the shell hears so at once).
        self.app.session.execute(
            "window.__tslE2eHang = new Promise((resolve) => { window.__tslE2eResolve = resolve; });"
            "window.__tsl.beforeClose(() => window.__tslE2eHang);"
        )
        started = time.monotonic()
        self.app.close()
        # The shell waits 3 s for the page, then closes anyway.
        self.assertLess(time.monotonic() - started, 20)
        self.assertIn("The page took too long to write its notes", self.app.log_text())
        type(self).app = self.launch()

    def test_a_sentence_typed_just_before_the_window_closes_is_stored(self):
        self.create("Last words")
        self.click_row("Last words")
        self.click(rich_test.RICH)
        self.assertTrue(self.app.wait_for(rich_test.CARET_IN_EDITOR, rich_test.RICH))
        sentence = "Typed a moment before the window closed"
        self.type_keys(sentence)
        # At once: well inside the rich editor's wait before it reports and saves.
        self.app.close()

        type(self).app = self.launch()
        expected = sentence + "\n"
        self.assertEqual(self.stored_text(self.note_id("Last words"), expected), expected)


if __name__ == "__main__":
    unittest.main()
