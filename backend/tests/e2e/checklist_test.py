"""Checklist items in the real window: each item with a box shows a drawn box, ticked or not, and
a status chip shows its glyph; a press on an open box ticks it, removing the item's status chip,
and the note's stored text follows. A press beside a task's text places the caret there and
leaves its box as it was, on screen and in the stored text. Bullets, numbers and boxes are drawn
beside their items' first lines, in the default dark theme and in the light one; screenshots of
the lists go to the artifacts folder.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest checklist_test.ChecklistTest
"""

import unittest

import editor_test
import x11
from look_test import ACCENT, BACKGROUND, LookCase

LATTE_ACCENT = "rgb(30, 102, 245)"  # #1e66f5
LATTE_BACKGROUND = "rgb(239, 241, 245)"  # #eff1f5

RICH = ".milkdown .ProseMirror"
TEXT = "- [ ] call !status[in-progress] now\n- [x] paid\n"
ERRANDS = "- [ ] post the letter\n- [x] buy stamps\n"
LISTS = (
    "# Lists\n\n- bread\n  - rye\n    - sliced\n- milk\n\n"
    + "".join(f"{n}. step {n}\n" for n in range(1, 11))
    + "\n- [ ] open task\n- [x] done task\n"
)
SHOW_START = "document.querySelector(arguments[0]).firstElementChild.scrollIntoView({block: 'start'})"
SHOW_END = "document.querySelector(arguments[0]).lastElementChild.scrollIntoView({block: 'end'})"
# Every script below finds its list item by the text its first line starts with.
FIND_ITEM = (
    "const item = [...document.querySelectorAll('.milkdown .ProseMirror .milkdown-list-item-block')]"
    ".find((e) => e.querySelector('.content-dom > p').textContent.startsWith(arguments[0]));"
    "const label = item && item.querySelector(':scope > li > .label-wrapper > .label');"
    "const p = item && item.querySelector('.content-dom > p');"
)
KIND = FIND_ITEM + "return label && label.className.replace('milkdown-icon label ', '')"
LABEL_CENTRE = FIND_ITEM + "const b = label.getBoundingClientRect(); return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)]"
# The point beside the end of the item's text, in its empty space, and whether the page has the
# item's line there.
BESIDE_TEXT = FIND_ITEM + """
const range = document.createRange();
range.selectNodeContents(p);
const text = range.getBoundingClientRect(), line = p.getBoundingClientRect();
const x = Math.round(Math.min(text.right + 60, line.right - 10)), y = Math.round((text.top + text.bottom) / 2);
return {x, y, inLine: document.elementFromPoint(x, y) === p && x > text.right};
"""
# Whether the caret is at the end of the item's first line, with the keys going to the editor.
CARET_AT_END = FIND_ITEM + """
const s = getSelection();
return s.isCollapsed && p.contains(s.anchorNode) && s.anchorOffset === s.anchorNode.textContent.length && document.activeElement.matches('.milkdown .ProseMirror');
"""
# How each marker sits beside its item: its class and text, whether it lies left of the item's
# text and on its first line (their middles within 3 pixels), a dot's shape, and its colours beside the text's.
MARKERS = """
return [...document.querySelectorAll(arguments[0] + ' .milkdown-list-item-block')].map((item) => {
  const label = item.querySelector(':scope > li > .label-wrapper > .label');
  const p = item.querySelector('.content-dom > p');
  const range = document.createRange();
  range.selectNodeContents(p);
  const first = range.getClientRects()[0], box = label.getBoundingClientRect(), style = getComputedStyle(label);
  return {
    kind: label.className.replace('milkdown-icon label ', ''), text: label.textContent, item: p.textContent,
    shape: style.borderTopLeftRadius === '0px' ? 'square' : style.backgroundColor === 'rgba(0, 0, 0, 0)' ? 'hollow' : 'filled',
    beside: box.width > 0 && box.height > 0 && box.right <= first.left && Math.abs((box.top + box.bottom) / 2 - (first.top + first.bottom) / 2) <= 3,
    background: style.backgroundColor, colour: style.color, textColour: getComputedStyle(p).color,
  };
});
"""


class ChecklistTest(LookCase):
    """A checklist with a status, another without, and a note of lists, in the default vault."""

    @classmethod
    def start(cls):
        first = cls.launch()
        for title, text in (("Calls", TEXT), ("Errands", ERRANDS), ("Lists", LISTS)):
            note = first.call("create_note", {"title": title, "parentId": None})
            first.call("update_note", {"id": note, "title": title, "content": text})
        first.call("create_note", {"title": "Other", "parentId": None})
        first.close()
        cls.app = cls.launch()

    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text

    def press(self, x, y):
        x11.left_click(self.headless.display, self.app.session.browser_pid, x, y)

    def press_box(self, text):
        self.assertIsNotNone(self.app.wait_for(KIND, text), f"no list item {text}")
        self.press(*self.app.session.execute(LABEL_CENTRE, text))

    def kind_becomes(self, text, kind):
        if not self.app.wait_for("return (() => {" + KIND + "})() === arguments[1]", text, kind):
            self.assertEqual(self.app.session.execute(KIND, text), kind)

    def assert_stored_on_leaving(self, title, expected):
        """Another note opened saves this one at once: its stored text is then `expected`."""
        self.click_row("Other")
        self.assertEqual(self.stored_text(self.note_id(title), expected), expected)

    def assert_marker_colours(self, markers, accent):
        """Dots and numbers in the text's colour, an open box see-through, a ticked one filled."""
        for marker in markers:
            if marker["kind"] in ("bullet", "ordered"):
                self.assertEqual(marker["colour"], marker["textColour"], marker)
        boxes = {m["kind"]: m["background"] for m in markers if m["kind"] in ("checked", "unchecked")}
        self.assertEqual(boxes, {"unchecked": "rgba(0, 0, 0, 0)", "checked": accent})

    def test_a_pressed_box_ticks_its_item_and_removes_its_status(self):
        self.click_row("Calls")
        self.shows(f"{RICH} .tsl-status-chip[data-status='in-progress']")
        self.assertEqual(self.app.session.execute(f"return document.querySelector('{RICH} .tsl-status-chip').textContent", []), "◐")
        self.screenshot("checklist")
        self.press_box("call")
        self.kind_becomes("call", "checked")
        # Written as the rich editor writes lists.
        self.assert_stored_on_leaving("Calls", "* [x] call now\n* [x] paid\n")

    def test_a_press_beside_a_tasks_text_places_the_caret_and_leaves_its_box(self):
        self.click_row("Errands")
        for text, typed, kind in (("post", " today", "unchecked"), ("buy", " too", "checked")):
            self.assertIsNotNone(self.app.wait_for(KIND, text), f"no list item {text}")
            beside = self.app.session.execute(BESIDE_TEXT, text)
            self.assertTrue(beside["inLine"], f"the press beside {text!r} lands elsewhere: {beside}")
            self.press(beside["x"], beside["y"])
            self.assertTrue(self.app.wait_for(CARET_AT_END, text), f"the caret is not at the end of {text!r}")
            x11.type_text(self.headless.display, self.app.session.browser_pid, typed)
            self.assertTrue(self.app.wait_for(FIND_ITEM + "return p.textContent.endsWith(arguments[1])", text, typed))
            self.assertEqual(self.app.session.execute(KIND, text), kind)
        self.screenshot("checklist-beside-text")
        self.assert_stored_on_leaving("Errands", "* [ ] post the letter today\n* [x] buy stamps too\n")

        self.click_row("Errands")
        self.press_box("post")
        self.kind_becomes("post", "checked")
        self.assert_stored_on_leaving("Errands", "* [x] post the letter today\n* [x] buy stamps too\n")

    def apply_appearance(self, button, background):
        """Presses the appearance panel's button, confirms it, and waits for the page's new ground."""
        self.assertTrue(self.app.session.execute("return window.__tslAutomation.runCommand('edit-appearance')"))
        self.click(button)
        self.confirm()
        self.assertTrue(self.app.wait_for("return getComputedStyle(document.body).backgroundColor === arguments[0]", background))

    def test_bullets_numbers_and_boxes_are_drawn_beside_their_lines_in_both_themes(self):
        expected = (
            [("bullet", "", "bread"), ("bullet", "", "rye"), ("bullet", "", "sliced"), ("bullet", "", "milk")]
            + [("ordered", f"{n}.", f"step {n}") for n in range(1, 11)]
            + [("unchecked", "", "open task"), ("checked", "", "done task")]
        )
        for theme, preset, accent in (("dark", None, ACCENT), ("light", ".appearance-panel__preset-latte", LATTE_ACCENT)):
            if preset:
                self.apply_appearance(preset, LATTE_BACKGROUND)
            self.click_row("Lists")
            self.shows(f"{RICH} h1")
            markers = self.app.session.execute(MARKERS, RICH)
            self.assertEqual([(m["kind"], m["text"], m["item"]) for m in markers], expected)
            # Dots as the browser draws them, one level down and the next.
            self.assertEqual([m["shape"] for m in markers[:4]], ["filled", "hollow", "square", "filled"])
            self.assertEqual([m["item"] for m in markers if not m["beside"]], [], f"markers not beside their first lines, {theme}")
            self.assert_marker_colours(markers, accent)
            self.app.session.execute(SHOW_START, RICH)
            self.screenshot(f"lists-{theme}")
            self.app.session.execute(SHOW_END, RICH)
            self.screenshot(f"lists-{theme}-end")
        self.apply_appearance(".appearance-panel__reset-all", BACKGROUND)


if __name__ == "__main__":
    unittest.main()
