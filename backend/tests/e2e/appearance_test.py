"""The appearance panel in the real window: opened through its command, the accent colour
changed in the variable picker reaches the root's computed style and survives a restart, and its
reset brings the default back; the light preset, applied and kept over a restart, is undone by
"Reset all". The default theme is unchanged while nothing is overridden.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest appearance_test.AppearanceJourneyTest
"""

import unittest

from look_test import BACKGROUND, ROOT_VARIABLE, LookCase

OVERRIDES = "return localStorage.getItem('tessaline-css-overrides')"
STYLE_TEXT = "const e = document.querySelector('head style#custom-css'); return e && e.textContent"
BODY_BACKGROUND = "return getComputedStyle(document.body).backgroundColor"
# True once the root's value of the variable is the one expected.
ROOT_VARIABLE_IS = "return getComputedStyle(document.documentElement).getPropertyValue(arguments[0]).trim() === arguments[1]"
BODY_BACKGROUND_IS = "return getComputedStyle(document.body).backgroundColor === arguments[0]"
ACCENT_ROW = ".css-var-row[data-name='--color-accent']"
# A colour well takes its value from the system's colour chooser; the page sees the same input event.
PICK_COLOUR = """
const input = document.querySelector(arguments[0]);
input.value = arguments[1];
input.dispatchEvent(new Event('input', {bubbles: true}));
"""
# The picker's group of that title, by its place among the groups.
GROUP_SUMMARY = """
const groups = [...document.querySelectorAll('.css-var-picker__group')];
const place = groups.findIndex((g) => g.querySelector(':scope > summary').textContent.trim() === arguments[0]);
return place < 0 ? null : `.css-var-picker__group:nth-of-type(${place + 1}) > summary`;
"""
LATTE_BACKGROUND = "rgb(239, 241, 245)"  # #eff1f5
LATTE_GUTTER = "rgb(230, 233, 239)"  # #e6e9ef
CODE_NOTE = "# Code\n\n```js\nconst shown = 'light';\n// and read\n```\n"
COLOUR_OF_ROW = "return document.querySelector(`.css-var-row[data-name='${arguments[0]}'] input[type=color]`).value"


class AppearanceJourneyTest(LookCase):
    """The default vault; each test leaves the appearance as it found it, the default."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def restart(self):
        self.app.close()
        type(self).app = self.launch()

    def open_panel(self):
        self.assertTrue(self.app.session.execute("return window.__tslAutomation.runCommand('edit-appearance')"))
        self.shows(".appearance-panel")

    def open_group(self, title):
        summary = self.app.wait_for(GROUP_SUMMARY, title)
        self.assertIsNotNone(summary, f"no group {title}")
        self.click(summary)

    def root_variable_becomes(self, name, value):
        if not self.app.wait_for(ROOT_VARIABLE_IS, name, value):
            self.assertEqual(self.app.session.execute(ROOT_VARIABLE, name), value)

    def body_background_becomes(self, colour):
        if not self.app.wait_for(BODY_BACKGROUND_IS, colour):
            self.assertEqual(self.app.session.execute(BODY_BACKGROUND), colour)

    def assert_default_theme(self):
        # The root puts the style element in as it mounts.
        self.shows("head style#custom-css")
        self.assertEqual(self.app.session.execute(STYLE_TEXT), "")
        self.root_variable_becomes("--color-accent", "#89b4fa")
        self.body_background_becomes(BACKGROUND)

    def test_the_accent_colour_is_picked_kept_over_a_restart_and_reset(self):
        self.assert_default_theme()
        self.open_panel()
        self.screenshot("appearance-panel")
        self.assert_no_boxed_glyphs(".appearance-panel", ["🎨", "↺"])
        self.open_group("Accent / interactive")
        self.shows(f"{ACCENT_ROW} input[type=color]")
        self.app.session.execute(PICK_COLOUR, f"{ACCENT_ROW} input[type=color]", "#ff8800")
        self.root_variable_becomes("--color-accent", "#ff8800")
        self.shows(f"{ACCENT_ROW} .css-var-row__reset")
        self.app.session.execute(f"document.querySelector(\"{ACCENT_ROW}\").scrollIntoView({{block: 'center'}})")
        self.screenshot("appearance-accent")

        self.restart()
        self.root_variable_becomes("--color-accent", "#ff8800")
        self.assertEqual(self.app.session.execute(OVERRIDES), '{"--color-accent":"#ff8800"}')
        self.open_panel()
        self.open_group("Accent / interactive")
        self.assertEqual(self.app.session.execute(f"return document.querySelector(\"{ACCENT_ROW} input[type=color]\").value"), "#ff8800")
        self.click(f"{ACCENT_ROW} .css-var-row__reset")
        self.root_variable_becomes("--color-accent", "#89b4fa")
        self.assertEqual(self.app.session.execute(OVERRIDES), "{}")
        self.assert_default_theme()

    def test_the_light_preset_is_kept_over_a_restart_and_reset_all_restores_the_default(self):
        self.open_panel()
        self.click(".appearance-panel__preset-latte")
        self.confirm()
        self.body_background_becomes(LATTE_BACKGROUND)
        self.root_variable_becomes("--color-accent", "#1e66f5")
        self.screenshot("appearance-latte")
        # The tree is read when the vault opens: the note is there after the restart.
        note = self.app.call("create_note", {"title": "Code", "parentId": None})
        self.app.call("update_note", {"id": note, "title": "Code", "content": CODE_NOTE})

        self.restart()
        self.body_background_becomes(LATTE_BACKGROUND)
        # The code block is drawn light as well: its gutter and text in the light theme's colours.
        self.click_row("Code")
        self.shows(".milkdown .milkdown-code-block .cm-gutters")
        gutter = self.style(".milkdown .milkdown-code-block .cm-gutters")
        self.assertEqual(gutter["background"], LATTE_GUTTER)
        block = self.style(".milkdown .milkdown-code-block .cm-editor")
        for line in (".cm-line", ".cm-line span", ".cm-lineNumbers .cm-gutterElement"):
            look = self.style(f".milkdown .milkdown-code-block {line}")
            self.assertGreaterEqual(self.contrast(look["color"], block["background"]), 4.5, line)
        self.screenshot("appearance-latte-code")
        self.open_panel()
        # A mixed colour and a see-through one show as drawn, not black.
        self.open_group("Buttons & toggles")
        self.assertNotIn(self.app.session.execute(COLOUR_OF_ROW, "--color-button-bg-pressed"), ("#000000", ""))
        self.open_group("Notes Tree")
        self.assertEqual(self.app.session.execute(COLOUR_OF_ROW, "--color-tree-leaf-outline"), "#eff1f5")
        self.click(".appearance-panel__scale-ui .appearance-panel__larger")
        self.assertTrue(self.app.wait_for("return document.documentElement.style.zoom === '1.25'"))
        # Under a page zoom the driver places its pointer without the zoom, beside the buttons at
        # the window's right; the step back is the button's own click.
        self.app.session.execute("document.querySelector('.appearance-panel__scale-ui .appearance-panel__smaller').click()")
        self.assertTrue(self.app.wait_for("return document.documentElement.style.zoom === '1'"))
        self.click(".appearance-panel__reset-all")
        self.confirm()
        self.assert_default_theme()
        self.screenshot("appearance-reset")


if __name__ == "__main__":
    unittest.main()
