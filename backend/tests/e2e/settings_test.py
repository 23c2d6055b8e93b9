"""The settings panel in the real window: daily backups turned on stay on after a restart, the
database maintenance opens from it, finds nothing wrong in a fresh vault and verifies every item;
the language switches to Russian and back from its list.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest settings_test.SettingsJourneyTest
"""

import unittest

from look_test import LookCase, opaque
from vault_test import HIDES

TEXT_IS = "const e = document.querySelector(arguments[0]); return e !== null && e.textContent.trim() === arguments[1]"
CHECKED = "const e = document.querySelector(arguments[0]); return e !== null && e.checked === arguments[1]"


class SettingsJourneyTest(LookCase):
    """The default vault's settings, changed through the panel the toolbar opens."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def text_becomes(self, css, text):
        self.assertTrue(self.app.wait_for(TEXT_IS, css, text),
                        f"{css} reads {self.app.session.execute('return document.querySelector(arguments[0])?.textContent', css)!r}")

    def open_settings(self):
        self.click(".toolbar-settings")
        self.shows(".settings-panel")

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


if __name__ == "__main__":
    unittest.main()
