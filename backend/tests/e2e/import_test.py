"""Markdown import through the real window: the folder picked in the real GTK folder dialog by
typing its path, previewed, committed, and the imported tree read back through the bridge.

  TSL_BINARY=<tessaline> /usr/bin/python3 import_test.py ImportTest ImportWizardTest
"""

import os
import subprocess
import threading
import time
import unittest

import app
import webdriver
import x11
from vault_test import JourneyCase
from window_test import DriverTestCase

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "import", "fixtures.py")
DEFAULTS = {"stripNumericPrefixes": False, "dropComments": True, "frontmatterTitle": True}


class ImportTest(DriverTestCase):
    """One window; the Obsidian vault fixture is written into the private home."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()
        cls.folder = os.path.join(cls.headless.home, "Research Vault")
        subprocess.run(["/usr/bin/python3", FIXTURES, "obsidian", cls.folder], check=True)

    def pick(self, fmt):
        """import_pick_source answered in the dialog with the fixture's folder."""
        outcome = {}

        def ask():
            try:
                outcome["value"] = self.app.call("import_pick_source", {"format": fmt})
            except (app.CommandError, webdriver.WebDriverError) as error:
                outcome["error"] = error

        asking = threading.Thread(target=ask)
        asking.start()
        try:
            chosen = x11.choose_folder(self.headless.display, self.app.session.browser_pid, self.folder)
        finally:
            asking.join(timeout=webdriver.STEP_SECONDS)
        self.assertTrue(chosen)
        self.assertNotIn("error", outcome, outcome.get("error"))
        return outcome["value"]

    def test_a_vault_picked_in_the_dialog_is_previewed_committed_and_read_back(self):
        with self.assertRaises(app.CommandError) as caught:
            self.app.call("import_pick_source", {"format": "Obsidian"})
        self.assertEqual(caught.exception.text, "Unknown import format: Obsidian")

        preview = self.pick("obsidian")
        self.assertEqual(preview["sourceName"], "Research Vault")
        self.assertEqual(preview["sourceDisplay"], self.folder)
        self.assertEqual(preview["profile"], "obsidian")
        self.assertIsNone(preview["hint"])
        self.assertEqual(
            [root["title"] for root in preview["roots"]],
            ["Areas", "Daily", "Dir", "All projects", "My Note", "Other", "Welcome home"],
        )
        self.assertEqual(preview["counts"]["notes"], 13)
        self.assertEqual(preview["counts"]["images"], 3)

        stripped = self.app.call("import_preview", {"options": {**DEFAULTS, "frontmatterTitle": False}})
        self.assertEqual(stripped["roots"][3]["title"], "Projects")
        self.assertEqual([r["key"] for r in stripped["roots"]], [r["key"] for r in preview["roots"]])

        plan = {
            "options": DEFAULTS,
            "excluded": [],
            "overrides": [],
            "defaultTarget": None,
            "createImportRoot": "Research Vault",
            "whenLocal": "05.01.2024 14:30",
        }
        result = self.app.call("import_commit", {"plan": plan})
        self.assertEqual(result["notes"], 13)
        self.assertEqual(result["images"], 3)
        self.assertEqual(self.app.call("import_progress"), {"phase": "", "done": 0, "total": 0})
        with self.assertRaises(app.CommandError) as caught:
            self.app.call("import_preview", {"options": DEFAULTS})
        self.assertEqual(caught.exception.text, "No import in progress")

        notes = {note["id"]: note for note in self.app.call("get_all_notes")}
        root = notes[result["primaryNoteId"]]
        self.assertEqual(root["title"], "Research Vault")
        self.assertIsNone(root["parent_id"])
        under_root = sorted(
            (note for note in notes.values() if note["parent_id"] == root["id"]), key=lambda n: n["sort_order"]
        )
        self.assertEqual([note["title"] for note in under_root], [r["title"] for r in preview["roots"]])
        report = notes[result["reportNoteId"]]
        self.assertEqual(report["title"], "Report: import of Research Vault \u00b7 05.01.2024 14:30")
        self.assertIn("| Welcome home | Research Vault |", report["content"])
        welcome = next(note for note in under_root if note["title"] == "Welcome home")
        self.assertIn("#tag[start] #tag[inbox]", welcome["content"])
        self.assertIn("](tsl-blob:", welcome["content"])
        for id in result["createdIds"]:
            self.assertIn(id, notes)


# The error toasts' texts as they read on the screen, once there is one.
ERROR_TOASTS = """
const toasts = [...document.querySelectorAll('.error-toast:not(.error-toast--info) .error-toast__text')];
return toasts.length > 0 && toasts.map((e) => e.innerText.trim());
"""
HAS_ROW = "return [...document.querySelectorAll('.tree-row .tree-row__title')].some((e) => e.textContent === arguments[0])"


class ImportWizardTest(JourneyCase):
    """The import wizard and the export as the user reaches them: the vault menu, the dialog's
    buttons and the GTK folder chooser answered by typing a path."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()
        cls.folder = os.path.join(cls.headless.home, "Research Vault")
        subprocess.run(["/usr/bin/python3", FIXTURES, "obsidian", cls.folder], check=True)

    def answer_chooser(self, path):
        self.assertTrue(x11.choose_folder(self.headless.display, self.app.session.browser_pid, path))

    def test_a_folder_imported_through_the_wizard_shows_in_the_tree_and_the_export_writes_the_notes(self):
        created = self.app.call("create_note", {"title": "Inbox"})
        inbox = created if isinstance(created, str) else created["id"]
        self.click(".db-switcher")
        self.click(".vault-menu__import")
        self.click(".import-choose")
        self.answer_chooser(self.folder)
        self.shows(".import-row")
        self.app.session.screenshot(os.path.join(app.artifacts_dir(), "ImportWizardTest-preview.png"))
        # The first branch goes under a note picked by its title; the rest into an import root.
        self.click(".import-row__target")
        self.click(".import-menu-note")
        self.type_into(".rel-picker__search", "inb")
        self.assertTrue(self.app.wait_for(
            "return [...document.querySelectorAll('.rel-picker__title')].map((e) => e.textContent).join() === 'Inbox'"),
            "the search does not narrow the picker to the note")
        self.app.session.screenshot(os.path.join(app.artifacts_dir(), "ImportWizardTest-note-picker.png"))
        self.click(f'.rel-picker__row[data-note-id="{inbox}"]')
        self.assertTrue(self.app.wait_for(
            "const e = document.querySelector('.import-row__dest--explicit'); return e !== null && e.textContent.trim() === 'Inbox'"),
            "the branch does not name the picked note")
        self.click(".import-create-root")
        self.click(".import-confirm")
        self.assertTrue(self.app.wait_for("return document.querySelector('.import-dialog') === null"), "the import never ended")
        self.assertTrue(self.app.wait_for(HAS_ROW, "Research Vault"), "the imported folder does not show in the tree")
        notes = self.app.call("get_all_notes")
        first = next(note for note in notes if note["title"] == "Areas")
        self.assertEqual(first["parent_id"], inbox)

        target = os.path.join(self.headless.home, "Exported")
        os.makedirs(target)
        self.click(".db-switcher")
        self.click(".vault-menu__export")
        self.click(".confirm-btn--confirm")
        self.answer_chooser(target)
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        # The export writes note by note: wait for the whole set, not the first file.
        written = []
        while "Welcome home.md" not in written and time.monotonic() < deadline:
            written = [name for _, _, names in os.walk(target) for name in names if name.endswith(".md")]
            time.sleep(0.1)
        self.assertIn("Welcome home.md", written)

    def test_an_export_into_a_folder_with_files_says_why_once(self):
        target = os.path.join(self.headless.home, "Not empty")
        os.makedirs(target)
        with open(os.path.join(target, "kept.txt"), "w", encoding="utf-8") as kept:
            kept.write("kept\n")
        self.click(".db-switcher")
        self.click(".vault-menu__export")
        self.click(".confirm-btn--confirm")
        self.answer_chooser(target)
        toasts = self.app.wait_for(ERROR_TOASTS)
        self.assertEqual(toasts, ["Could not export notes:\nThe chosen folder is not empty — pick or create an empty one."])
        self.app.session.screenshot(os.path.join(app.artifacts_dir(), "ImportWizardTest-export-failed.png"))
        self.assertEqual(os.listdir(target), ["kept.txt"])


if __name__ == "__main__":
    unittest.main()
