"""A sync run that changes the note open on this device, through two real windows: keys typed
steadily while the other device's edit comes in all land in the living editor and in the vault,
in the rich and the raw view, with the focus and the caret kept; and an edit not yet stored here,
of a line the other device changed too, ends as a conflict both devices keep and tell of.

  TSL_BINARY=<tessaline> TSL_SYNC_PAIR_TOOL=<sync_pair_tool> /usr/bin/python3 -m unittest live_sync_test
"""

import os
import subprocess
import threading
import time
import unittest

import app
import webdriver
from panels_test import HAS_ROW, Side
from sync_test import TwoWindows

# As the rich view writes it, with its closing line feed: the merge then sees only the keys typed.
RICH_BASE = "first line\n\nmiddle line\n\nlast line\n"
RAW_BASE = "first line\nmiddle line\nlast line"
EDITORS = {"rich": ".milkdown-host .ProseMirror", "raw": ".cm-content"}
FIRST_LINES = {"rich": ".milkdown-host .ProseMirror > p", "raw": ".cm-content .cm-line"}
# Keys one at a time, 60 ms apart, in batches between which the test looks at the window.
KEY_GAP_MS = 60
BATCH = 5
LETTERS = "abcdefghijklmnopqrstuvwxyz"
SYNC_IN_BACKGROUND = "window.__tsl.invoke('sync_reconcile', {}).catch(() => {}); return null;"
CARET_AT_END = (
    "const line = document.querySelector(arguments[0]); const s = getSelection();"
    "if (!line || !s.focusNode || !line.contains(s.focusNode)) return null;"
    "const r = document.createRange(); r.setStart(line, 0); r.setEnd(s.focusNode, s.focusOffset);"
    "return r.toString();"
)
FOCUS_IN = "return document.activeElement !== null && document.activeElement.closest(arguments[0]) !== null"
# The quick filter's Add button, marked so that the click is the user's, through WebDriver.
MARK_CONFLICTS_ADD = (
    "const row = [...document.querySelectorAll('.search-panel__filter')].find((r) => r.textContent.includes('Conflicts'));"
    "[...row.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Add').setAttribute('data-test-conflicts-add', '');"
)
EDITOR_TEXT = "const e = document.querySelector(arguments[0]); return e ? e.textContent : ''"


class Device(Side):
    def put_caret_after_first_line(self, view):
        self.click(FIRST_LINES[view])
        self.app.session.execute(
            "const line = document.querySelector(arguments[0]); const range = document.createRange();"
            "range.selectNodeContents(line); range.collapse(false); const s = getSelection(); s.removeAllRanges(); s.addRange(range);",
            FIRST_LINES[view])

    def type_steadily(self, text):
        """Each key down and up, then a pause, as a steady typist's."""
        keys = []
        for key in text:
            keys += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}, {"type": "pause", "duration": KEY_GAP_MS}]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})
        self.app.session._call("DELETE", "/actions")

    def stored(self, note_id, expected):
        """The note's stored text once it equals `expected` (trailing line feeds aside), or as it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        content = None
        while time.monotonic() < deadline:
            try:
                content = self.app.call("get_note", {"id": note_id})["content"].rstrip("\n")
            except app.CommandError:
                pass  # a sync run holds the vault
            if content == expected:
                break
            time.sleep(0.1)
        return content

    def eventually(self, condition):
        """Whether `condition()` comes true within one step's time; a run holding the vault is waited out."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while time.monotonic() < deadline:
            try:
                if condition():
                    return True
            except app.CommandError:
                pass
            time.sleep(0.1)
        return False

    def snapshots(self, note_id):
        history = self.app.call("get_note", {"id": note_id})["history_id"]
        return self.app.call("get_note_snapshots", {"historyId": history})


class LiveSyncWindows(TwoWindows):
    sides = ("holder", "joiner")

    def screenshot(self, side, name):
        side.app.session.screenshot(os.path.join(app.artifacts_dir(), f"{type(self).__name__}-{name}.png"))

    def paired_with_note(self, base):
        """The listening holder and the dialling joiner, paired, both holding the note "Shared"."""
        holder_dir = os.path.join(self.first.home, "tessaline-data")
        joiner_dir = os.path.join(self.second.home, "tessaline-data")
        port = webdriver.free_port()
        subprocess.run([os.environ["TSL_SYNC_PAIR_TOOL"], holder_dir, joiner_dir, str(port)], check=True)
        holder = Device(app.App(self.first, holder_dir))
        listened = holder.app.call("sync_set_listening", {"on": True})
        joiner = Device(app.App(self.second, joiner_dir))
        self.point_at_listener(joiner.app, port, listened)
        created = joiner.app.call("create_note", {"title": "Shared"})
        note_id = created if isinstance(created, str) else created["id"]
        joiner.app.call("update_note", {"id": note_id, "title": "Shared", "content": base})
        joiner.app.call("sync_reconcile")
        self.assertTrue(holder.app.wait_for(HAS_ROW, "Shared"), "the joiner's note never reached the holder")
        return holder, joiner, note_id

    def open_at_first_line(self, holder, view):
        holder.click_row("Shared")
        if view == "raw":
            holder.click(".toolbar-mode-raw")
        holder.shows(EDITORS[view])
        holder.put_caret_after_first_line(view)

    def type_through_sync(self, holder, joiner, arrived):
        """Types steadily on the holder; the joiner syncs after the first batch; typing goes on until
        `arrived()` says the run reached the holder's window, and three batches past it."""
        typed = ""
        after = None
        for batch in range(80):
            chunk = "".join(LETTERS[(len(typed) + i) % len(LETTERS)] for i in range(BATCH))
            holder.type_steadily(chunk)
            typed += chunk
            if batch == 0:
                joiner.app.session.execute(SYNC_IN_BACKGROUND)
            if after is None and arrived():
                after = batch
            if after is not None and batch >= after + 3:
                return typed
        self.fail("the joiner's run never reached the holder's open note")


class LiveSyncTest(LiveSyncWindows):
    def keys_typed_while_the_other_devices_edit_comes_in_are_all_stored(self, view, base):
        holder, joiner, note_id = self.paired_with_note(base)
        self.open_at_first_line(holder, view)
        joiner.app.call("update_note", {"id": note_id, "title": "Shared", "content": base.replace("last line", "last line, joiner")})
        shows_joiner = lambda: "last line, joiner" in holder.app.session.execute(EDITOR_TEXT, EDITORS[view])
        typed = self.type_through_sync(holder, joiner, shows_joiner)

        expected = base.replace("first line", "first line" + typed).replace("last line", "last line, joiner").rstrip("\n")
        self.assertEqual(holder.stored(note_id, expected), expected)
        self.assertTrue(holder.app.session.execute(FOCUS_IN, EDITORS[view]), "the focus left the editor")
        self.assertEqual(holder.app.session.execute(CARET_AT_END, FIRST_LINES[view]), "first line" + typed)
        self.screenshot(holder, f"{view}-after-sync")
        joiner.app.call("sync_reconcile")
        self.assertEqual(joiner.stored(note_id, expected), expected)

    def test_keys_typed_in_the_rich_view_while_the_other_devices_edit_comes_in_are_all_stored(self):
        self.keys_typed_while_the_other_devices_edit_comes_in_are_all_stored("rich", RICH_BASE)

    def test_keys_typed_in_the_raw_view_while_the_other_devices_edit_comes_in_are_all_stored(self):
        self.keys_typed_while_the_other_devices_edit_comes_in_are_all_stored("raw", RAW_BASE)


class SyncConflictTest(LiveSyncWindows):
    def test_an_unsaved_edit_of_a_line_the_other_device_changed_ends_as_a_conflict_both_tell(self):
        holder, joiner, note_id = self.paired_with_note(RAW_BASE)
        self.open_at_first_line(holder, "raw")
        theirs = RAW_BASE.replace("first line", "first line, joiner")
        joiner.app.call("update_note", {"id": note_id, "title": "Shared", "content": theirs})
        # Typed in one go, 60 ms apart, the keys leave the raw editor's save no pause to store them
        # before the run: the race is lost with the holder's edit unsaved.
        typed = "".join(LETTERS[i % len(LETTERS)] for i in range(120))
        sync = threading.Timer(0.5, lambda: joiner.app.session.execute(SYNC_IN_BACKGROUND))
        sync.start()
        holder.type_steadily(typed)
        sync.join()
        self.assertTrue(holder.eventually(lambda: note_id in holder.app.call("notes_with_conflicts")), "the holder kept no conflict")

        mine = RAW_BASE.replace("first line", "first line" + typed)
        self.assertEqual(holder.stored(note_id, mine), mine)
        self.assertEqual(holder.app.session.execute(CARET_AT_END, FIRST_LINES["raw"]), "first line" + typed)
        conflicts = [s for s in holder.snapshots(note_id) if s["kind"] == "conflict"]
        self.assertEqual([(s["label"], s["content"]) for s in conflicts], [("conflict · dialling device", theirs)])

        # The joiner looks for conflicts, and has none yet.
        joiner.click(".toolbar-search")
        joiner.click(".search-panel__custom")
        joiner.app.session.execute(MARK_CONFLICTS_ADD)
        joiner.click("[data-test-conflicts-add]")
        joiner.shows(".search-chip")
        self.assertFalse(joiner.app.session.execute(HAS_ROW, "Shared"), "a note with no conflict is listed")

        # The next run takes the text and the conflict to the joiner; both count it, and the
        # joiner's open conflicts step lists the note once the run's reload is in.
        results = joiner.app.call("sync_reconcile")
        self.assertEqual([r["conflicted"] for r in results], [1])
        self.assertEqual(joiner.stored(note_id, mine), mine)
        self.assertEqual([s["content"] for s in joiner.snapshots(note_id) if s["kind"] == "conflict"], [theirs])
        self.assertIn(note_id, joiner.app.call("notes_with_conflicts"))
        self.assertTrue(joiner.app.wait_for(HAS_ROW, "Shared"), "the conflicts step does not list the note the run brought")
        self.screenshot(joiner, "conflicts-step")
        for side, name in ((holder, "holder"), (joiner, "joiner")):
            side.open_sync_panel()
            self.assertTrue(side.app.wait_for(
                "return [...document.querySelectorAll('.sync-result')].some((e) => e.textContent.includes('1 need attention'))"),
                f"the {name}'s panel does not tell of the conflict: {side.text('.sync-results')}")
            self.screenshot(side, f"conflict-{name}")


if __name__ == "__main__":
    unittest.main()
