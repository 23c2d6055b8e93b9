"""Value chips in the real window: a list typed with "=sum " and two "+num " children, whose
inputs take the numbers, shows their total on the parent's chip and stores it in the note's
text; a plan typed on a child through "=plan " and its form compares with the child's number.
Screenshots of the list and of the form go to the artifacts folder.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest chips_test.ValueChipsTest
"""

import unittest

import editor_test
import x11
import rich_test
from look_test import LookCase

RICH = rich_test.RICH
ENTER = rich_test.ENTER
TAB = "\ue004"
RIGHT = "\ue014"
ESCAPE = "\ue00c"
INPUT_FOCUSED = "return document.activeElement?.classList.contains('tsl-num-chip__input') === true"
CHIP_TEXT = "const e = document.querySelector(arguments[0]); return e !== null && e.textContent === arguments[1]"
# Each chip input's value and whether its box holds the whole value.
CHIP_INPUT_ROOM = """
return [...document.querySelectorAll(arguments[0] + ' .tsl-num-chip__input')].map((e) =>
  ({value: e.value, scroll: e.scrollWidth, client: e.clientWidth}));
"""


class ValueChipsTest(LookCase):
    """Typing a shopping list with its total and a plan into the rich editor of the default vault."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text

    def type_keys(self, text):
        # With the real keyboard: under load the automation drops the Shift of "+" and capitals.
        x11.type_text(self.headless.display, self.app.session.browser_pid, text)

    def number(self, digits):
        """Types into the chip input that has the focus, then leaves it to the right."""
        self.assertTrue(self.app.wait_for(INPUT_FOCUSED), "the new chip's input did not take the focus")
        self.type_keys(digits + RIGHT)

    def test_a_typed_list_total_shows_and_stores_the_sum_of_its_children(self):
        self.create("Shopping")
        self.create("Other")
        self.click_row("Shopping")
        self.click(RICH)
        self.assertTrue(self.app.wait_for(rich_test.CARET_IN_EDITOR, RICH))
        self.type_keys("- ShoppingList =sum " + ENTER + TAB + "Milk +num ")
        self.number("2")
        self.type_keys(ENTER + "Eggs +num ")
        self.number("12")
        self.assertTrue(self.app.wait_for(CHIP_TEXT, f"{RICH} .tsl-sum-chip", "14"), "the total chip does not show 14")
        self.assertEqual(self.app.session.execute(f"return document.querySelector('{RICH} .tsl-sum-chip').title"),
                         "Sum of every +num value nested below this item (read-only)")
        self.screenshot("chips-list")

        self.type_keys(" =plan ")
        self.shows(".plan-form .plan-form-input")
        self.assert_opaque_with_border(".plan-form")
        self.screenshot("chips-plan-form")
        self.assert_no_boxed_glyphs(".plan-form", expected=("✕", "·"))
        self.assertTrue(self.app.wait_for("return document.activeElement?.classList.contains('plan-form-input') === true"))
        self.type_keys("..20" + ENTER)
        self.assertTrue(self.app.wait_for(CHIP_TEXT, f"{RICH} .tsl-plan-chip[data-state='on']", "◎✓"), "the plan does not show on plan")
        self.screenshot("chips-plan-on")
        self.assert_no_boxed_glyphs(RICH, expected=("◎", "✓"))

        self.click_row("Other")
        # As the editor writes a list that was typed: the first item apart from its nested list.
        expected = "* ShoppingList =sum[14]\n\n  * Milk +num[2]\n  * Eggs +num[12] =plan[..20]\n"
        self.assertEqual(self.stored_text(self.note_id("Shopping"), expected), expected)

    def test_a_chip_input_is_as_wide_as_its_whole_value(self):
        self.create("Measures")
        self.click_row("Measures")
        self.click(RICH)
        self.assertTrue(self.app.wait_for(rich_test.CARET_IN_EDITOR, RICH))
        self.type_keys("- ")
        for trigger, value in (("+num ", "12345.678"), ("+num ", "2.5"), ("+tnum ", "51:15")):
            self.type_keys(f"Value {trigger}")
            self.number(value)
            self.type_keys(ENTER)
        inputs = self.app.session.execute(CHIP_INPUT_ROOM, RICH)
        self.assertEqual([field["value"] for field in inputs], ["12345.678", "2.5", "51:15"])
        for field in inputs:
            self.assertGreater(field["client"], 0, field)
            self.assertLessEqual(field["scroll"], field["client"], f"the chip cuts off {field['value']}")
        self.screenshot("chips-wide-values")

        # The deadline form's precision list is drawn by the theme, readable closed and open.
        self.type_keys("!deadline ")
        self.shows(".deadline-form .deadline-form__precision")
        self.assert_themed_drop_downs(".deadline-form", 1)
        self.screenshot("chips-deadline-form")
        self.type_keys(ESCAPE)


if __name__ == "__main__":
    unittest.main()
