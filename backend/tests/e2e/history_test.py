"""The open note's history in the real window: typed text, a checkpoint, more typing, then the
checkpoint brought back through the history panel; the text it replaced stays in the history.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest history_test.HistoryJourneyTest
"""

import unittest

import editor_test
from editor_test import EDITOR_SHOWS
from look_test import LookCase, opaque

# The snapshot kinds' glyphs of the legend, which the default fonts must draw.
GLYPHS = ("◆", "↶", "×", "⚠")


class HistoryJourneyTest(LookCase):
    """Edits in the raw editor of the default vault, checkpointed and restored."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    # The raw editor's steps, as its own journey takes them.
    note_id = editor_test.RawEditorTest.note_id
    show_raw_view = editor_test.RawEditorTest.show_raw_view
    type_into_editor = editor_test.RawEditorTest.type_into_editor
    stored_text = editor_test.RawEditorTest.stored_text

    def snapshot_texts(self, note_id):
        history_id = next(n["history_id"] for n in self.app.call("get_all_notes") if n["id"] == note_id)
        return [snapshot["content"] for snapshot in self.app.call("get_note_snapshots", {"historyId": history_id})]

    def test_restoring_a_checkpoint_brings_its_text_back_and_keeps_the_replaced_text(self):
        self.create("Diary")
        self.click_row("Diary")
        note_id = self.note_id("Diary")
        self.show_raw_view()
        self.assertTrue(self.app.wait_for(EDITOR_SHOWS, ""))
        self.type_into_editor("first line\nsecond line")
        self.assertEqual(self.stored_text(note_id, "first line\nsecond line"), "first line\nsecond line")
        self.click(".checkpoint-btn")
        self.assertTrue(self.app.wait_for("return document.querySelector('.checkpoint-btn').disabled === false"))
        self.type_into_editor("\nthird line")
        edited = "first line\nsecond line\nthird line"
        self.assertEqual(self.stored_text(note_id, edited), edited)

        self.click(".toolbar-history")
        self.shows(".history-panel .history-browser__select")
        # The newest snapshot is the checkpoint: the line typed after it is what the note gained.
        self.assertTrue(self.app.wait_for(
            "return [...document.querySelectorAll('.history-panel .history-line')].map((e) => e.textContent).join('')"
            " === arguments[0]", "first line\nsecond line"))
        self.assertIn("1 current line not present here.", self.app.session.execute(
            "return document.querySelector('.history-browser__legends').textContent"))
        self.assert_no_boxed_glyphs(".history-panel", GLYPHS)
        self.assertTrue(opaque(self.style(".history-panel .history-panel")["background"]), "the history panel is see-through")
        self.screenshot("history-panel")

        self.click(".history-browser__restore")
        restored = "first line\nsecond line"
        self.assertEqual(self.stored_text(note_id, restored), restored)
        self.assertTrue(self.app.wait_for(EDITOR_SHOWS, restored), "the editor does not show the restored text")
        self.assertTrue(self.app.wait_for(
            "return document.querySelector('.history-browser__select').options.length >= 2"))
        self.assertIn(edited, self.snapshot_texts(note_id))
        self.assertIn(restored, self.snapshot_texts(note_id))


if __name__ == "__main__":
    unittest.main()
