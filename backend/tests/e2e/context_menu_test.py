"""The editor's right-click menu in the real window: a misspelled word right-clicked offers
Hunspell's suggestion, and picking it stores it; "Copy in format of... → Plain text" puts the
whole text on the X clipboard with the chips' sigils gone, in both editors; "Insert…" opens the
insert menu, and the prefills store their lists; each conversion keeps the text before it as a
snapshot; "Paste Image" pastes the clipboard's image as a blob, and says so when it holds none.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest context_menu_test.ContextMenuTest
"""

import base64
import os
import re
import subprocess
import tempfile
import time
import unittest

import note_blocks_test
import webdriver
from editing_tools_test import CONTROL, EditingCase

SELECTED_IN = (
    "const editor = document.querySelector(arguments[0]), at = getSelection();"
    "return !at.isCollapsed && editor.contains(at.anchorNode) && editor.contains(at.focusNode)"
)
from vault_test import HIDES


# The items and separators of the menu frame that holds the named item, as they stand on the
# screen top to bottom: an item by its text, a separator as "—".
MENU_LINES = """
const frame = document.querySelector(`[data-item="${arguments[0]}"]`).closest('.note-context-menu');
const own = [...frame.querySelectorAll('.ncm-item, .ncm-separator')].filter((e) => e.closest('.note-context-menu') === frame);
return own.map((e) => ({top: e.getBoundingClientRect().top, text: e.matches('.ncm-separator') ? '—' : e.textContent.trim()}))
  .sort((a, b) => a.top - b.top).map((e) => e.text);
"""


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

    def paste_image_from_the_menu(self):
        self.click(".ProseMirror")
        self.right_click(".ProseMirror")
        self.click("[data-item='paste-image']")
        self.click("[data-item='paste-image-blob']")

    def toast_messages(self):
        return self.app.session.execute("return [...document.querySelectorAll('.error-toast__message')].map((e) => e.textContent.trim())")

    def test_paste_image_pastes_the_clipboards_image_and_says_when_it_holds_none(self):
        self.create("pasted picture")
        note_id = self.note_id("pasted picture")
        self.click_row("pasted picture")
        self.put_on_clipboard("only words")
        self.paste_image_from_the_menu()
        self.assertTrue(self.app.wait_for("return [...document.querySelectorAll('.error-toast__message')].some((e) => e.textContent.trim() === arguments[0])",
                                          "Clipboard has no image right now."), self.toast_messages())
        self.screenshot("paste-image-none")
        self.assertEqual(self.app.call("get_note", {"id": note_id})["content"].strip(), "")

        with tempfile.NamedTemporaryFile(suffix=".png") as image:
            image.write(note_blocks_test.png(30, 20))
            image.flush()
            subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", image.name],
                           env={**os.environ, "DISPLAY": self.headless.display}, check=True, timeout=10)
        self.paste_image_from_the_menu()
        self.shows(".ProseMirror .tsl-image-block img[src^='data:image/png']")
        self.screenshot("paste-image-pasted")
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while not (found := re.search(r"!\[[^\]]*\]\(tsl-blob:([0-9a-f]{32})\)", self.app.call("get_note", {"id": note_id})["content"])):
            self.assertLess(time.monotonic(), deadline, self.app.call("get_note", {"id": note_id})["content"])
            time.sleep(0.05)
        blob = self.app.call("get_image_blob", {"id": found.group(1)})
        self.assertEqual(blob["mime"], "image/png")
        self.assertEqual(note_blocks_test.png_size(base64.b64decode(blob["bytesBase64"])), (30, 20))

    def select_all_in(self, editor):
        """Ctrl+A once the editor has the focus, until the selection is the editor's own: under load
        keys sent as a dialog closes reach the page before the editor takes the focus back."""
        self.click(editor)
        self.assertTrue(self.app.wait_for("return document.activeElement?.closest(arguments[0]) != null", editor))
        self.keys("a", held=CONTROL)
        self.assertTrue(self.app.wait_for(SELECTED_IN, editor), "Ctrl+A selected nothing in the editor")

    def copy_all_as_plain_text(self, editor, shot):
        self.select_all_in(editor)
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

        self.select_all_in(".ProseMirror")
        self.right_click(".ProseMirror")
        self.click("[data-item='transform']")
        self.click("[data-item='numbers-to-durations']")
        self.assertEqual(self.stored_text(note_id, "+tnum[01:30]"), dated.replace("+num[1.5]", "+tnum[01:30]"))
        self.assertEqual(self.snapshot_texts(note_id), sorted(["", before, dated]))

    def test_transform_and_set_status_list_their_items_in_order_with_the_separator_after_set_status(self):
        self.create("status note")
        note_id = self.note_id("status note")
        self.app.call("update_note", {"id": note_id, "title": "status note", "content": "- [ ] first task\n"})
        self.create("other status note")
        self.click_row("status note")
        # The editor mode is the window's: a journey before may have left the raw view.
        self.click(".toolbar-mode-milkdown")
        self.click(".ProseMirror li p")
        self.right_click(".ProseMirror li p")
        self.shows("[data-item='set-status']:not(:disabled)")
        main = self.app.session.execute(MENU_LINES, "set-status")
        at = main.index("🏷️ Set Status ▸")
        self.assertEqual(main[at - 1:at + 4], ["🔁 Transform ▸", "🏷️ Set Status ▸", "—", "📤 Extract as Subnote", "—"], main)

        self.click("[data-item='transform']")
        self.shows("[data-item='convert-chips']")
        self.assertEqual(self.app.session.execute(MENU_LINES, "convert-chips"),
                         ["🕓 Convert plain text to chips…", "☑️ Turn into checklist", "⏱️ Numbers to durations", "🔢 Durations to numbers"])
        self.screenshot("transform-menu")
        self.click("[data-item='set-status']")
        self.shows("[data-item='status-clear']")
        statuses = self.app.session.execute(MENU_LINES, "status-clear")
        self.assertEqual(statuses[-1], "Clear", statuses)
        self.assertNotIn("—", statuses)
        self.screenshot("set-status-menu")
        self.keys("\ue00c")  # Escape
        self.assertTrue(self.app.wait_for(HIDES, ".note-context-menu"), "the menu stays")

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
