"""The editor's right-click menu in the real window: a misspelled word right-clicked offers
Hunspell's suggestion, and picking it stores it; "Copy in format of... → Plain text" puts the
whole text on the X clipboard with the chips' sigils gone, in both editors; "Insert…" opens the
insert menu, and the prefills store their lists; each conversion keeps the text before it as a
snapshot.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest context_menu_test.ContextMenuTest
"""

import os
import subprocess
import time
import unittest

import webdriver
from editing_tools_test import CONTROL, EditingCase
from vault_test import HIDES


class ContextMenuTest(EditingCase):
    """The note context menu on the default vault. The titles are typed in lower case: after a
    right click the automation drops Shift from the text it types."""

    def clipboard_text(self, expected):
        """The X clipboard's text once it is `expected`, or as it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while True:
            done = subprocess.run(
                ["xclip", "-o", "-selection", "clipboard"],
                env={**os.environ, "DISPLAY": self.headless.display},
                capture_output=True,
                timeout=10,
            )
            text = done.stdout.decode() if done.returncode == 0 else ""
            if text.strip() == expected or time.monotonic() >= deadline:
                return text.strip()
            time.sleep(0.1)

    def put_on_clipboard(self, text):
        # xclip serves the clipboard until another program takes it; it ends with the display.
        subprocess.run(
            ["xclip", "-selection", "clipboard", "-i"],
            input=text.encode(),
            env={**os.environ, "DISPLAY": self.headless.display},
            timeout=10,
            check=True,
        )
        self.assertEqual(self.clipboard_text(text), text)

    def copy_all_as_plain_text(self, editor, shot):
        self.click(editor)
        self.keys("a", held=CONTROL)
        self.right_click(editor)
        self.click("[data-item='copy-format']")
        self.shows("[data-item='format-plain-text']")
        self.screenshot(shot)
        self.click("[data-item='format-plain-text']")

    def test_suggestion_picked_from_the_menu_and_copy_as_plain_text(self):
        self.create("menu note")
        note_id = self.note_id("menu note")
        self.app.call("update_note", {"id": note_id, "title": "menu note", "content": "Buy milk #tag[shop] +num[2]\n\nA wrold apart\n"})
        # The list's copy is reloaded by opening another note and coming back.
        self.create("other note")
        self.click_row("menu note")
        self.click(".ProseMirror")
        self.assertIn("wrold", self.marked_words("wrold"), "wrold is not marked")

        self.right_click(".tsl-misspelled")
        self.shows(".ncm-suggestion")
        self.screenshot("spelling-menu")
        suggestion = self.text_of(".ncm-suggestion")
        self.click(".ncm-suggestion")
        self.assertIn(f"A {suggestion} apart", self.stored_text(note_id, suggestion))

        plain = f"Buy milk [shop] [2]\n\nA {suggestion} apart"
        self.copy_all_as_plain_text(".ProseMirror", "copy-format-rich")
        self.assertEqual(self.clipboard_text(plain), plain)

        self.click(".toolbar-mode-raw")
        self.shows(".cm-content")
        self.put_on_clipboard("not copied yet")
        self.copy_all_as_plain_text(".cm-content", "copy-format-raw")
        self.assertEqual(self.clipboard_text(plain), plain)

    def snapshot_texts(self, note_id):
        history = self.app.call("get_note", {"id": note_id})["history_id"]
        return sorted(snapshot["content"] for snapshot in self.app.call("get_note_snapshots", {"historyId": history}))

    def test_each_conversion_keeps_the_text_before_as_a_snapshot(self):
        self.create("dates note")
        note_id = self.note_id("dates note")
        before = "Due 31.12.2025 costs +num[1.5]\n\n`31.12.2025`\n"
        # The first change of the session takes the note's automatic checkpoint, of its empty text.
        self.app.call("update_note", {"id": note_id, "title": "dates note", "content": before})
        self.create("other dates note")
        self.click_row("dates note")
        self.click(".ProseMirror")
        self.right_click(".ProseMirror")
        self.click("[data-item='transform']")
        self.click("[data-item='convert-chips']")
        self.shows(".convert-chips__row")
        self.assertEqual(len(self.app.session.execute("return [...document.querySelectorAll('.convert-chips__row')]")), 1)
        self.click(".convert-chips__convert")
        dated = "Due !when[2025-12-31] costs +num[1.5]\n\n`31.12.2025`\n"
        self.assertEqual(self.stored_text(note_id, "!when[2025-12-31]"), dated)
        self.assertEqual(self.snapshot_texts(note_id), sorted(["", before]))

        self.keys("a", held=CONTROL)
        self.right_click(".ProseMirror")
        self.click("[data-item='transform']")
        self.click("[data-item='numbers-to-durations']")
        self.assertEqual(self.stored_text(note_id, "+tnum[01:30]"), dated.replace("+num[1.5]", "+tnum[01:30]"))
        self.assertEqual(self.snapshot_texts(note_id), sorted(["", before, dated]))

    def test_insert_and_prefills(self):
        self.create("prefill note")
        note_id = self.note_id("prefill note")
        self.click_row("prefill note")
        self.click(".ProseMirror")
        self.right_click(".ProseMirror")
        self.click("[data-item='insert-block']")
        self.shows(".insert-menu .insert-menu-row")
        self.screenshot("insert-menu")
        self.keys("\ue00c")  # Escape
        self.assertTrue(self.app.wait_for(HIDES, ".insert-menu"), "the insert menu stays")

        self.right_click(".ProseMirror")
        self.click("[data-item='prefill']")
        self.shows("[data-item='prefill-shopping-list']")
        self.screenshot("prefill-menu")
        self.click("[data-item='prefill-shopping-list']")
        self.assertIn("Product10 +num[0]", self.stored_text(note_id, "Product10 +num[0]"))

        self.click(".toolbar-mode-raw")
        self.shows(".cm-content")
        self.click(".cm-content")
        # On the first line, so that the whole menu fits below the pointer.
        self.right_click(".cm-line")
        self.click("[data-item='prefill']")
        self.click("[data-item='prefill-work-week']")
        self.shows(".week-calendar__day.today")
        self.screenshot("week-picker")
        today = self.app.session.execute("return document.querySelector('.week-calendar__day.today').dataset.date")
        self.click(".week-calendar__day.today")
        self.assertIn(f"!when[{today}] =tsum[00:00]", self.stored_text(note_id, f"!when[{today}]"))
        # The editor mode is the window's: the next journey starts in the rich view.
        self.click(".toolbar-mode-milkdown")


if __name__ == "__main__":
    unittest.main()
