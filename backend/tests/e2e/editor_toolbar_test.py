"""The note editor's toolbar in the real window: bold, the italic key and a symbol menu's block
change the stored text, the text size grows and shrinks the editor's letters and is kept as the
editor font's override (none at 100 %), and a narrow window folds the toolbar into its menus;
a second click on a symbol menu's button closes its menu.
With the touch menu style the ribbon formats the selection and offers the count items only
inside a list item.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest editor_toolbar_test.EditorToolbarTest
"""

import json
import time
import unittest

import webdriver
from editing_tools_test import CONTROL, EditingCase

FONT_SIZE = "return parseFloat(getComputedStyle(document.querySelector(arguments[0])).fontSize)"
OVERRIDES = "return localStorage.getItem('tessaline-css-overrides')"
EXPANDED = "return document.querySelector(arguments[0]).getAttribute('aria-expanded')"
MENU_GONE = "const menu = document.querySelector('.insert-menu'); return !menu || menu.getBoundingClientRect().height === 0"


class EditorToolbarTest(EditingCase):
    """The toolbar over a note of the default vault."""

    def font_size_becomes(self, css, accept):
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while not accept(size := self.app.session.execute(FONT_SIZE, css)) and time.monotonic() < deadline:
            time.sleep(0.05)
        return size

    def stored_text_among(self, note_id, texts):
        """The note's stored text, trimmed, once it is one of `texts`, or as it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while (content := self.app.call("get_note", {"id": note_id})["content"].strip()) not in texts and time.monotonic() < deadline:
            time.sleep(0.05)
        return content

    def overrides(self):
        return json.loads(self.app.session.execute(OVERRIDES) or "{}")

    def test_formatting_a_symbol_menu_and_the_text_size(self):
        # Wide enough for every part of the toolbar in place.
        self.app.session.set_window_size(1400, 800)
        self.create("Toolbar note")
        self.click_row("Toolbar note")
        note_id = self.note_id("Toolbar note")
        self.shows(".editor-toolbar .insert-group-btn .editor-toolbar__label")
        self.screenshot("toolbar")

        self.click(".ProseMirror")
        self.keys("Loud words")
        self.keys("a", held=CONTROL)
        self.click(".editor-toolbar__format--bold")
        self.assertIn("**Loud words**", self.stored_text(note_id, "**Loud words**"))
        # The italic key runs the toolbar's command once, not the editor's own key as well.
        self.keys("i", held=CONTROL)
        italic = {"***Loud words***", "_**Loud words**_", "*__Loud words__*", "**_Loud words_**"}
        self.assertIn(self.stored_text_among(note_id, italic), italic)

        self.click(".insert-group-btn--blocks")
        self.shows(".insert-menu [data-item='h2']")
        self.screenshot("blocks-menu")
        self.click(".insert-menu [data-item='h2']")
        self.keys("Heading words")
        self.assertIn("## Heading words", self.stored_text(note_id, "## Heading words"))

        before = self.app.session.execute(FONT_SIZE, ".ProseMirror")
        self.click(".editor-toolbar__zoom-in")
        self.click(".editor-toolbar__zoom-in")
        larger = self.font_size_becomes(".ProseMirror", lambda size: size > before)
        self.assertGreater(larger, before)
        self.assertEqual(self.app.session.execute("return document.querySelector('.editor-toolbar__size').textContent"), "120%")
        self.assertEqual(self.overrides().get("--font-size-editor"), "1.2rem")
        self.screenshot("zoomed-in")
        for _ in range(3):
            self.click(".editor-toolbar__zoom-out")
        smaller = self.font_size_becomes(".ProseMirror", lambda size: size < before)
        self.assertLess(smaller, before)
        self.click(".editor-toolbar__zoom-in")
        self.assertEqual(self.font_size_becomes(".ProseMirror", lambda size: size == before), before)
        self.assertNotIn("--font-size-editor", self.overrides())

        # Narrow, the labels and the formatting fold away; the Style menu holds the formatting.
        self.app.session.set_window_size(800, 600)
        self.shows(".editor-toolbar__style")
        self.assertFalse(self.app.session.execute("return document.querySelector('.editor-toolbar .insert-group-btn .editor-toolbar__label') !== null"))
        self.click(".editor-toolbar__style")
        self.shows(".tsl-popup.editor-toolbar__menu .editor-toolbar__format--italic")
        self.screenshot("style-menu")

    def test_a_second_click_on_a_symbol_menu_button_closes_its_menu(self):
        self.app.session.set_window_size(1400, 800)
        self.create("Symbol menus")
        self.click_row("Symbol menus")
        self.click(".ProseMirror")
        for group in ("name", "blocks"):
            button = f".insert-group-btn--{group}"
            self.click(button)
            self.shows(".insert-menu .insert-menu-row")
            self.assertEqual(self.app.session.execute(EXPANDED, button), "true")
            self.screenshot(f"{group}-open")
            self.click(button)
            self.assertTrue(self.app.wait_for(MENU_GONE), f"the {group} menu stays open after a second click")
            self.assertEqual(self.app.session.execute(EXPANDED, button), "false")
            self.screenshot(f"{group}-closed")
            self.assertTrue(self.app.session.execute(MENU_GONE), f"the {group} menu opened again")
        # A third click opens it again.
        self.click(".insert-group-btn--name")
        self.shows(".insert-menu .insert-menu-row")

    def test_the_ribbon_formats_and_keeps_list_items_for_lists(self):
        self.app.session.set_window_size(1000, 700)
        self.app.session.execute("window.__tslAutomation.settings.menuStyle = 'ribbon'")
        try:
            self.create("Ribbon note")
            self.click_row("Ribbon note")
            note_id = self.note_id("Ribbon note")
            self.shows(".title-row .editor-toolbar.view-only .editor-toolbar__more")
            self.click(".ProseMirror")
            self.keys("Quiet words")
            self.keys("a", held=CONTROL)
            self.click(".ribbon-magic")
            self.click(".ribbon__format")
            self.click(".ribbon__format--bold")
            self.assertIn("**Quiet words**", self.stored_text(note_id, "**Quiet words**"))
            self.shows(".ribbon__format--italic")
            self.screenshot("ribbon-format")

            self.keys("\ue00c")
            self.click(".ribbon__group--count")
            self.shows(".ribbon__item[data-item='num'][data-disabled]")
            self.screenshot("ribbon-count")
        finally:
            self.app.session.execute("window.__tslAutomation.settings.menuStyle = 'submenus'")


if __name__ == "__main__":
    unittest.main()
