"""The system toolbar in the real window: every button either does what it is for or is disabled
with a tooltip that says its screen is not there yet, and the keys run their commands.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest toolbar_test.ToolbarTest
"""

import os
import unittest

import app
import rich_test
from vault_test import JourneyCase

# The bar's box and its last button's, once the bar is scrolled as far as it goes.
BAR_END = """
const bar = document.querySelector('.system-toolbar'), last = document.querySelector('.toolbar-settings');
bar.scrollLeft = bar.scrollWidth;
const b = bar.getBoundingClientRect(), l = last.getBoundingClientRect();
return {bar: [b.left, b.right], last: [l.left, l.right]};
"""
NOT_BUILT = " — not available yet"
# Whether a button is enabled, and its tooltip.
STATE = (
    "const b = document.querySelector(arguments[0]);"
    "return b && {enabled: !b.disabled, title: b.title}"
)
ACTIVE = "return document.querySelector(arguments[0]).classList.contains('active')"
ESCAPE = "\ue00c"
# Each control of the bar with its box (in the bar's own zoomed pixels) and whether its text runs
# past it; a pixel is left to the rounding of emoji under the zoom.
CONTROLS = """
return [...document.querySelectorAll('.system-toolbar > button, .system-toolbar > div > button, .system-toolbar__end > button')]
  .filter((e) => e.offsetParent !== null && !e.closest('.toolbar-sheet'))
  .map((e) => { const r = e.getBoundingClientRect();
    return {name: e.className, left: r.left, right: r.right, cut: e.scrollWidth > e.clientWidth + 1}; });
"""


class ToolbarTest(JourneyCase):
    """The wide layout's toolbar on the default vault, with its note open."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def state(self, css):
        found = self.app.wait_for(STATE, css)
        self.assertIsNotNone(found, f"no button {css}")
        return found

    def test_each_button_acts_or_is_disabled_saying_so(self):
        # Each button the wide layout shows: its tooltip while it is disabled, None while it acts.
        cases = [
            (".toolbar-search", None),
            (".toolbar-recent", None),
            (".toolbar-action-points", None),
            (".toolbar-history", None),
            (".toolbar-view-calendar", None),
            (".toolbar-tags", None),
            (".toolbar-templates", None),
            (".toolbar-help", None),
            (".toolbar-settings", None),
            (".toolbar-view-notes", None),
            (".toolbar-mode-milkdown", None),
            (".toolbar-mode-raw", None),
            (".db-switcher", None),
        ]
        for css, disabled_label in cases:
            with self.subTest(css):
                state = self.state(css)
                if disabled_label is None:
                    self.assertTrue(state["enabled"])
                    self.assertFalse(state["title"].endswith(NOT_BUILT))
                else:
                    self.assertEqual(state, {"enabled": False, "title": disabled_label + NOT_BUILT})
        path = self.app.session.screenshot(os.path.join(app.artifacts_dir(), "toolbar-disabled.png"))
        self.assertTrue(os.path.getsize(path) > 0)

    def test_the_enabled_buttons_do_what_they_are_for(self):
        self.click_row("Vault Details")
        self.click(".toolbar-mode-raw")
        self.shows(".cm-content")
        self.assertTrue(self.app.session.execute(ACTIVE, ".toolbar-mode-raw"))
        self.click(".toolbar-mode-milkdown")
        self.shows(".milkdown .ProseMirror")
        self.click(".toolbar-view-notes")
        self.assertTrue(self.app.session.execute(ACTIVE, ".toolbar-view-notes"))
        self.shows(".note-editor")
        # The vault menu opens, and Escape, a key of the window, closes it.
        self.click(".db-switcher")
        self.shows(".vault-menu")
        self.app.session._call(
            "POST",
            "/actions",
            {"actions": [{"type": "key", "id": "keyboard", "actions": [
                {"type": "keyDown", "value": ESCAPE}, {"type": "keyUp", "value": ESCAPE}]}]},
        )
        self.app.session._call("DELETE", "/actions")
        self.assertTrue(self.app.wait_for("return document.querySelector('.vault-menu') === null"))

    def test_a_crowded_bar_keeps_every_control_whole_and_in_reach(self):
        # The sync indicator shows while this device listens: with it the bar is at its widest.
        self.app.call("sync_set_listening", {"on": True})
        self.addCleanup(self.app.call, "sync_set_listening", {"on": False})
        self.shows(".sync-indicator")
        settings = "window.__tslAutomation.settings.uiScale = arguments[0]; window.__tslAutomation.settings.toolbarScale = arguments[1]"
        self.addCleanup(self.app.session.execute, settings, 100, 100)
        self.addCleanup(self.app.session.set_window_size, 800, 600)
        for width, ui, bar in ((800, 100, 130), (1400, 150, 130), (800, 100, 100)):
            with self.subTest(width=width, ui=ui, bar=bar):
                self.app.session.set_window_size(width, 600)
                self.app.session.execute(settings, ui, bar)
                self.assertTrue(self.app.wait_for(
                    "return getComputedStyle(document.documentElement).getPropertyValue('--toolbar-scale') === String(arguments[0] / 100)", bar))
                # Both fit the docked layout: its bar is the one with every button.
                self.shows(".layout-desktop")
                controls = self.app.session.execute(CONTROLS)
                self.assertGreater(len(controls), 12, controls)
                self.assertEqual([c["name"] for c in controls if c["cut"]], [], "a control's text runs past its box")
                ordered = sorted(controls, key=lambda c: c["left"])
                for before, after in zip(ordered, ordered[1:]):
                    self.assertLessEqual(before["right"], after["left"] + 0.5, f"{before['name']} runs under {after['name']}")
                self.app.session.screenshot(os.path.join(app.artifacts_dir(), f"toolbar-crowded-{width}-{ui}-{bar}.png"))
                # The bar's end comes into the window: its last button can be reached.
                end = self.app.session.execute(BAR_END)
                self.assertGreaterEqual(end["last"][0], end["bar"][0], end)
                self.assertLessEqual(end["last"][1], end["bar"][1] + 0.5, end)
                self.app.session.execute("document.querySelector('.system-toolbar').scrollLeft = 0")

    def test_typed_help_opens_the_help_panel_and_goes_from_the_text(self):
        self.create("Asking for help")
        self.click_row("Asking for help")
        self.click(rich_test.RICH)
        self.assertTrue(self.app.wait_for(rich_test.CARET_IN_EDITOR, rich_test.RICH))
        rich_test.RichEditorTest.type_keys(self, "see :help now")
        self.shows(".side-panel.help-panel .help-panel")
        self.assertTrue(
            self.app.wait_for("return document.querySelector(arguments[0]).textContent === arguments[1]", rich_test.RICH, "see now"),
            "the typed :help stayed in the text",
        )
        self.click(".help-panel__close")


if __name__ == "__main__":
    unittest.main()
