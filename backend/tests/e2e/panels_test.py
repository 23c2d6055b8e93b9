"""The sync and pairing panels through the real window, as two users on one machine use them: two
instances on loopback pair by code through the panels, both edit a note (one with the note open
and keys typed that are not yet stored), "Sync now", and both show every edit.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest panels_test.SyncPanelsTest
"""

import os
import time
import unittest

import app
import webdriver
from vault_test import JourneyCase
from sync_test import TwoWindows

BASE = "first line\nmiddle line\nlast line"
ENTER = "\ue007"
TEXT = "const e = document.querySelector(arguments[0]); return e && e.textContent.trim()"
HAS_ROW = "return [...document.querySelectorAll('.tree-row .tree-row__title')].some((e) => e.textContent === arguments[0])"
EDITOR_TEXT = "const e = document.querySelector('.cm-content'); return e && e.innerText.replace(/\\n$/, '')"
UNCOVERED = (
    "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
    "const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);"
    "return at !== null && at.closest(arguments[0]) !== null"
)
EDITOR_SHOWS = "const e = document.querySelector('.cm-content'); return e !== null && e.innerText.replace(/\\n$/, '') === arguments[0]"


class Side(JourneyCase):
    """One window, driven with the journeys' clicks and typing."""

    def __init__(self, window):
        super().__init__()
        self.app = window

    def text(self, css):
        self.shows(css)
        return self.app.session.execute(TEXT, css)

    def open_sync_panel(self):
        # The indicator shows once this device listens; the settings panel's entry is not built.
        self.app.call("sync_set_listening", {"on": True})
        self.click(".sync-indicator")
        self.shows(".sync-panel")

    def uncovered(self, css):
        """Whether a pointer aimed at the middle of the element reaches it, not a layer above."""
        self.shows(css)
        return self.app.session.execute(UNCOVERED, css)

    def type_keys(self, text):
        keys = [{"type": kind, "value": ENTER if key == "\n" else key} for key in text for kind in ("keyDown", "keyUp")]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})
        self.app.session._call("DELETE", "/actions")


class SyncPanelsTest(TwoWindows):
    sides = ("holder", "joiner")

    def screenshot(self, side, name):
        side.app.session.screenshot(os.path.join(app.artifacts_dir(), f"SyncPanelsTest-{name}.png"))

    def test_two_devices_pair_by_code_and_sync_every_edit_of_both(self):
        holder = Side(app.App(self.first, os.path.join(self.first.home, "tessaline-data")))
        joiner = Side(app.App(self.second, os.path.join(self.second.home, "tessaline-data")))
        created = holder.app.call("create_note", {"title": "Shared"})
        note_id = created if isinstance(created, str) else created["id"]
        holder.app.call("update_note", {"id": note_id, "title": "Shared", "content": BASE})

        # The holder shows a code.
        holder.open_sync_panel()
        self.screenshot(holder, "sync-panel")
        holder.click(".sync-pair")
        holder.type_into(".pairing-name__input", "Desktop")
        holder.click(".pairing-choose__hold")
        code = holder.text(".pairing-hold__code")
        self.assertRegex(code, r"^[0-9]{3} [0-9]{3}$")
        link = holder.app.session.execute("return document.querySelector('.pairing-hold__link-field').value")
        port = holder.app.call("sync_read_link", {"link": link})["address"].rsplit(":", 1)[1]
        self.screenshot(holder, "pairing-hold")

        # The joiner enters it.
        joiner.open_sync_panel()
        joiner.click(".sync-pair")
        joiner.type_into(".pairing-name__input", "Laptop")
        joiner.click(".pairing-choose__join")
        joiner.type_into(".pairing-join__address", f"127.0.0.1:{port}")
        joiner.type_into(".pairing-join__code", code.replace(" ", ""))
        self.screenshot(joiner, "pairing-join")
        joiner.click(".pairing-join__join")
        self.assertTrue(joiner.app.wait_for("return document.querySelector('.pair-device-panel') === null"), "the join never ended")
        self.assertTrue(holder.app.wait_for("return document.querySelector('.pair-device-panel') === null"), "the holder never heard")
        # The joined vault fills with the first run; the sync panel stayed open below the pairing,
        # and the notice of the join leaves its buttons within reach.
        joiner.shows(".error-toast--info")
        self.assertTrue(joiner.uncovered(".sync-reconcile"), "the join's notice lies over Sync now")
        self.assertTrue(joiner.uncovered(".sync-pair"), "the join's notice lies over Pair a device")
        self.screenshot(joiner, "sync-panel-joined")
        joiner.click(".sync-reconcile")
        self.assertTrue(joiner.app.wait_for(HAS_ROW, "Shared"), "the joined vault's note does not show")

        # Both edit: the joiner stores a change of the last line; the holder types into the first
        # line of the open note and syncs at once, before its editor stores what was typed.
        joiner.app.call("update_note", {"id": note_id, "title": "Shared", "content": BASE.replace("last line", "last line, joiner")})
        holder.click(".sync-panel .tsl-modal__close")
        self.assertTrue(holder.app.wait_for(HAS_ROW, "Shared"))
        holder.click_row("Shared")
        holder.click(".toolbar-mode-raw")
        holder.shows(".cm-content")
        holder.click(".cm-content")
        holder.app.session.execute(
            "const line = document.querySelector('.cm-content .cm-line'); const range = document.createRange();"
            "range.selectNodeContents(line); range.collapse(false); const s = getSelection(); s.removeAllRanges(); s.addRange(range);")
        holder.type_keys(", holder")
        joiner.click(".sync-reconcile")

        merged = BASE.replace("first line", "first line, holder").replace("last line", "last line, joiner")
        # The holder merges what it received into the keys it holds and stores the merge; the
        # next run takes that to the joiner.
        self.assertEqual(self.stored(holder, merged), merged)
        self.assertTrue(holder.app.wait_for(EDITOR_SHOWS, merged), holder.app.session.execute(EDITOR_TEXT))
        joiner.click(".sync-reconcile")
        self.assertEqual(self.stored(joiner, merged), merged)
        self.assertIn("Desktop", joiner.text(".sync-result"))
        self.screenshot(joiner, "sync-results")

    def stored(self, side, expected):
        """The shared note's stored text once it equals `expected`, or as it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        content = None
        while content != expected and time.monotonic() < deadline:
            try:
                content = next(n["content"] for n in side.app.call("get_all_notes") if n["title"] == "Shared")
            except app.CommandError:
                pass  # a sync run holds the vault
            time.sleep(0.1)
        return content


if __name__ == "__main__":
    unittest.main()
