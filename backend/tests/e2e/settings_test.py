"""The settings panel in the real window: daily backups turned on stay on after a restart, the
database maintenance opens from it, finds nothing wrong in a fresh vault and verifies every item;
the language switches to Russian and back from its list. The maintenance repairs rewrite only the
markers outside code, each on its line, and keep every rewritten note's text before as a snapshot.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest settings_test.SettingsJourneyTest
  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest settings_test.MaintenanceRepairTest
"""

import unittest

from look_test import LookCase, opaque
from vault_test import HIDES

TEXT_IS = "const e = document.querySelector(arguments[0]); return e !== null && e.textContent.trim() === arguments[1]"
CHECKED = "const e = document.querySelector(arguments[0]); return e !== null && e.checked === arguments[1]"


class SettingsCase(LookCase):
    """The settings panel the toolbar opens, and what opens from it."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def text_becomes(self, css, text):
        self.assertTrue(self.app.wait_for(TEXT_IS, css, text),
                        f"{css} reads {self.app.session.execute('return document.querySelector(arguments[0])?.textContent', css)!r}")

    def open_settings(self):
        self.click(".toolbar-settings")
        self.shows(".settings-panel")


class SettingsJourneyTest(SettingsCase):
    """The default vault's settings, changed through the panel the toolbar opens."""

    def test_daily_backups_stay_on_and_maintenance_verifies_the_vault(self):
        self.open_settings()
        self.assertTrue(self.app.wait_for(CHECKED, ".settings-backups input", False))
        self.click(".settings-backups .toggle-switch__track")
        self.assertTrue(self.app.wait_for(CHECKED, ".settings-backups input", True))
        self.assertTrue(self.app.call("get_backup_settings")["enabled"])
        self.shows(".settings-backup-folder")
        self.assertTrue(opaque(self.style(".settings-panel")["background"]), "the settings panel is see-through")
        self.assert_no_boxed_glyphs(".settings-panel", ("🎨", "🧹", "🔄", "✕"))
        self.screenshot("settings-panel")

        self.app.close()
        type(self).app = self.launch()
        self.open_settings()
        self.assertTrue(self.app.wait_for(CHECKED, ".settings-backups input", True), "daily backups are off after a restart")

        self.click(".settings-open-maintenance")
        self.shows(".maintenance-panel")
        self.assertTrue(self.app.wait_for(HIDES, ".settings-panel"), "the settings stay open under the maintenance")
        self.text_becomes(".maintenance-blobs", "✓ No orphaned blobs found.")
        self.text_becomes(".maintenance-escaped", "✓ No corrupted tokens found.")
        self.text_becomes(".maintenance-legacy", "✓ No chips in the old format.")
        self.click(".maintenance-verify__run")
        self.assertTrue(self.app.wait_for(
            "const e = document.querySelector('.maintenance-verify__clean');"
            "return e !== null && /^Checked \\d+ items? — nothing wrong$/.test(e.textContent.trim())"),
            "the verification does not report a clean vault")
        self.assertTrue(opaque(self.style(".maintenance-panel")["background"]), "the maintenance panel is see-through")
        self.assert_no_boxed_glyphs(".maintenance-panel", ("✓", "✕"))
        self.screenshot("maintenance-panel")
        self.click(".maintenance-panel .tsl-modal__close")
        self.assertTrue(self.app.wait_for(HIDES, ".maintenance-panel"))

    def test_the_language_switches_to_russian_and_back(self):
        self.open_settings()
        self.click(".settings-language option[value='ru']")
        self.text_becomes(".settings-panel .tsl-modal__title", "⚙️ Настройки")
        self.text_becomes(".settings-open-maintenance", "🧹 Обслуживание базы…")
        self.screenshot("settings-panel-ru")
        self.click(".settings-language option[value='en']")
        self.text_becomes(".settings-panel .tsl-modal__title", "⚙️ Settings")
        self.assertEqual(self.app.session.execute("return JSON.parse(localStorage.getItem('tessaline-settings')).language"), "en")
        self.click(".settings-panel .tsl-modal__close")
        self.assertTrue(self.app.wait_for(HIDES, ".settings-panel"))


class MaintenanceRepairTest(SettingsCase):
    """Notes stored with escaped markers and older names beside code and prose, repaired from the
    maintenance panel after the session's automatic checkpoint of each is used up."""

    # Stored text, and what the repair leaves.
    ESCAPED = (
        "Wide #tag\\[open\n\n1\\. not a list \\*x\\* C:\\\\dir\n\nclose] after. #tag\\[Ops]\n\n"
        "    #tag\\[indented]\n\n`span\n#tag\\[over lines]` [a link](x) #tag\\[b]\n"
    )
    ESCAPED_REPAIRED = (
        "Wide #tag\\[open\n\n1\\. not a list \\*x\\* C:\\\\dir\n\nclose] after. #tag[Ops]\n\n"
        "    #tag\\[indented]\n\n`span\n#tag\\[over lines]` [a link](x) #tag[b]\n"
    )
    OLDER = "Due @deadline[2024-01-02]\n\n    @deadline[2024-01-01]\n\n```\n@num[1]\n```\n\n`a\n@num[2]` @num[3]\n"
    OLDER_REPAIRED = "Due !deadline[2024-01-02]\n\n    @deadline[2024-01-01]\n\n```\n@num[1]\n```\n\n`a\n@num[2]` +num[3]\n"

    def stored(self, title, text):
        note_id = self.app.call("create_note", {"title": title, "parentId": None})
        # The first change of the session takes the note's automatic checkpoint, of its empty text.
        self.assertTrue(self.app.call("update_note", {"id": note_id, "title": title, "content": text}))
        return note_id

    def repair(self, finding, summary):
        self.text_becomes(f".maintenance-{finding} .maintenance-finding__summary", summary)
        self.click(f".maintenance-{finding} .maintenance-finding__review")
        self.click(f".maintenance-{finding} .maintenance-finding__act")

    def snapshot_texts(self, note_id):
        history = self.app.call("get_note", {"id": note_id})["history_id"]
        return [snapshot["content"] for snapshot in self.app.call("get_note_snapshots", {"historyId": history})]

    def test_the_repairs_change_only_markers_outside_code_and_keep_the_text_before(self):
        escaped = self.stored("Escaped", self.ESCAPED)
        older = self.stored("Older", self.OLDER)
        self.open_settings()
        self.click(".settings-open-maintenance")
        self.shows(".maintenance-panel")
        self.repair("escaped", "1 note has a corrupted token from a bug (now fixed) that once stored #tag[Name] as "
                               "#tag\\[Name] — 2 in total.")
        self.text_becomes(".maintenance-escaped", "✓ No corrupted tokens found.")
        self.assertEqual(self.app.call("get_note", {"id": escaped})["content"], self.ESCAPED_REPAIRED)
        self.assertEqual(sorted(self.snapshot_texts(escaped)), ["", self.ESCAPED])

        self.repair("legacy", "1 note has chips written in the old format (@deadline, @status, @num, @sum), which "
                              "now show as plain text — 2 in total.")
        self.text_becomes(".maintenance-legacy", "✓ No chips in the old format.")
        self.assertEqual(self.app.call("get_note", {"id": older})["content"], self.OLDER_REPAIRED)
        self.assertEqual(sorted(self.snapshot_texts(older)), ["", self.OLDER])
        self.screenshot("maintenance-repaired")


if __name__ == "__main__":
    unittest.main()
