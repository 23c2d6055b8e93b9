"""Entry cards, mentions and relations in the real window, as a user makes them: an entry card
made through "#ref " and its form, mentioned from another note through "@ref " and its picker,
its card shown on hover and reached by a click; a relation to another note's section made
through "@rel " and its picker, shown as drifted once that section is renamed.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest reference_chips_test.ChipsJourneyTest
"""

import os
import time
import unittest

import app
import editor_test
import x11
from rich_test import CARET_IN_EDITOR, RICH
from look_test import FRAMES, LookCase

ENTER = "\ue007"
TAB = "\ue004"
END = "\ue010"
ARROW_DOWN = "\ue015"
KEYS = {"\n": ENTER, "\t": TAB}
STYLE_IS = "return document.querySelector(arguments[0])?.style[arguments[1]] === arguments[2]"
TEXT_OF = "const e = document.querySelector(arguments[0]); return e !== null && e.textContent.includes(arguments[1])"
HAS_CLASS = "return document.querySelector(arguments[0])?.classList.contains(arguments[1]) === true"
# The picker's box, the hovered row's and the entry card's, in the window's pixels.
PICKER_AND_CARD = """
const box = (css) => { const e = document.querySelector(css); if (!e) return null; const r = e.getBoundingClientRect();
  return {left: r.left, right: r.right, top: r.top, bottom: r.bottom}; };
return {picker: box('.ref-picker'), card: box('.ref-info-card'), window: innerWidth};
"""
SELECTED_TITLE = "return document.querySelector('.tree-row.selected .tree-row__title')?.textContent === arguments[0]"
ARROW_UP = "\ue013"
# Makes the notes "<prefix> <first>"… "<prefix> <last>" (four digits) under the note arguments[0],
# one after another through the page's bridge, as an import would bring them.
MAKE_NOTES = """
const [parent, prefix, first, last, done] = arguments;
(async () => {
  for (let i = first; i <= last; i += 1)
    await window.__tsl.invoke('create_note', {title: `${prefix} ${String(i).padStart(4, '0')}`, parentId: parent});
  done(true);
})().catch((error) => done(String(error)));
"""
# The picker's drawn rows, the active row's title and whether that row lies whole in the rows' box.
PICKER_ROWS = """
const box = document.querySelector('.rel-picker__rows');
const active = document.querySelector('.rel-picker__row.tsl-chip-picker__row--active');
if (!box || !active) return null;
const b = box.getBoundingClientRect(), r = active.getBoundingClientRect();
return {drawn: document.querySelectorAll('.rel-picker__row').length,
        active: active.querySelector('.rel-picker__title').textContent,
        inSight: r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5};
"""

# The rows box in the window's whole pixels, the point at its middle and the title of the row the
# page hits there.
ROWS_BOX = """
const box = document.querySelector('.rel-picker__rows');
if (!box) return null;
const r = box.getBoundingClientRect();
const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
return {left: Math.ceil(r.left), top: Math.ceil(r.top), width: Math.floor(r.width) - 2, height: Math.floor(r.height) - 2,
        x, y, scrollTop: box.scrollTop, hit: document.elementFromPoint(x, y)?.closest('.rel-picker__row')?.querySelector('.rel-picker__title')?.textContent};
"""
# Answers once the rows box has held its scroll through ten frames: a wheel's scroll may glide.
SCROLL_SETTLED = """
const done = arguments[0], box = document.querySelector('.rel-picker__rows');
let last = -1, still = 0;
const step = () => { const top = box.scrollTop; still = top === last ? still + 1 : 0; last = top;
  if (still >= 10) done(top); else requestAnimationFrame(step); };
requestAnimationFrame(step);
"""


class ChipsJourneyTest(LookCase):
    """The entry and relation chips on a fresh vault, one window for the class."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text

    def type_keys(self, text, *special):
        keys = [{"type": kind, "value": KEYS.get(key, key)} for key in text for kind in ("keyDown", "keyUp")]
        keys += [{"type": kind, "value": key} for key in special for kind in ("keyDown", "keyUp")]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})
        self.app.session._call("DELETE", "/actions")

    def open_in_editor(self, title):
        self.click_row(title)
        self.click(RICH)
        self.assertTrue(self.app.wait_for(CARET_IN_EDITOR, RICH))

    def screenshot(self, name):
        self.app.session.screenshot(os.path.join(app.artifacts_dir(), f"chips-{name}.png"))

    def painted_rows(self):
        """The relation picker's rows box as the display shows it, read from the screen rather
        than from the page, with the box's place and scroll, once two readings agree."""
        deadline = time.monotonic() + 20
        last = None
        while True:
            self.app.session.execute_async(FRAMES)
            box = self.app.session.execute(ROWS_BOX)
            pixels = x11.capture(self.headless.display, self.app.session.browser_pid, box["left"], box["top"], box["width"], box["height"])
            if pixels == last:
                return box, pixels
            self.assertLess(time.monotonic(), deadline, "the box's picture does not settle")
            last = pixels

    def repainted(self, before):
        """The box once the display shows it changed from `before` in most of its lines, as rows
        scrolled in do (a marked or hovered row changes a line of rows): the screen trails the page."""
        deadline = time.monotonic() + 20
        while True:
            box, after = self.painted_rows()
            changed = sum(a != b for a, b in zip(before, after))
            if changed > len(before) // 2:
                return box
            self.assertLess(time.monotonic(), deadline, f"the box's scrolled rows are not painted: {changed} lines changed, {box}")
            time.sleep(0.2)

    def test_an_entry_is_mentioned_from_another_note_shows_its_card_on_hover_and_a_click_jumps_to_it(self):
        self.create("People")
        self.create("Meeting")
        self.open_in_editor("People")
        self.type_keys("#ref ")
        self.shows(".ref-entry-form .ref-entry-form__name")
        self.type_into(".ref-entry-form__name", "Ada Lovelace")
        # The alias follows the name until it is typed.
        self.assertTrue(self.app.wait_for("return document.querySelector('.ref-entry-form__alias').value === 'A.L.'"))
        self.type_into(".ref-entry-form input[placeholder='Short summary']", "Analyst")
        self.assert_themed_drop_downs(".ref-entry-form", 1)
        self.screenshot("entry-form")
        # An alias the marker cannot hold is refused with the whole reason.
        self.type_into(".ref-entry-form__alias", "|")
        self.click(".ref-entry-form__confirm")
        self.assertTrue(self.app.wait_for(TEXT_OF, ".ref-entry-form__error",
                                          "An alias cannot hold “|”, “]” or a line break: the card's #ref[…] marker would break."))
        self.type_into(".ref-entry-form__alias", "A.L.")
        self.assertTrue(self.app.wait_for("return document.querySelector('.ref-entry-form__alias').value === 'A.L.'"))
        self.click(".ref-entry-form__confirm")
        self.shows(f"{RICH} .tsl-ref-entry")
        self.assertTrue(self.app.wait_for(TEXT_OF, f"{RICH} .tsl-ref-entry__alias", "(A.L.)"))

        self.open_in_editor("Meeting")
        stored = self.app.call("get_note", {"id": self.note_id("People")})["content"]
        self.assertIn("### Ada Lovelace #ref[alias=A.L.|color=#89b4fa]", stored)
        self.type_keys("Met @ref ")
        self.shows(".ref-picker")
        # People is no ancestor of Meeting: its entry is one more outside this note's tree.
        self.assertTrue(self.app.wait_for(TEXT_OF, ".ref-picker__more", "+1 more outside this note's tree"))
        self.type_keys("", TAB)
        self.assertTrue(self.app.wait_for(TEXT_OF, ".ref-picker__row", "Ada Lovelace"))
        self.screenshot("mention-picker")
        self.type_keys("", ENTER)
        chip = f"{RICH} .tsl-ref-chip"
        self.shows(chip)
        self.assertTrue(self.app.wait_for(STYLE_IS, chip, "color", "rgb(137, 180, 250)"))

        self.hover(chip)
        self.assertTrue(self.app.wait_for(TEXT_OF, ".ref-info-card", "Ada Lovelace"))
        self.assertTrue(self.app.wait_for(TEXT_OF, ".ref-info-card", "Analyst"))
        self.screenshot("mention-card")

        self.click(chip)
        self.assertTrue(self.app.wait_for(SELECTED_TITLE, "People"))
        self.shows(f"{RICH} .tsl-ref-entry")
        self.screenshot("entry-card")
        self.assertEqual(self.stored_text(self.note_id("Meeting"), "Met @ref[A.L.]\n"), "Met @ref[A.L.]\n")

    def test_a_relation_to_a_section_shows_the_drift_once_that_section_is_renamed(self):
        self.create("Budget note")
        self.create("Source note")
        self.open_in_editor("Budget note")
        self.type_keys("# Budget\nFirst line")
        # The heading is what the picker offers next: the keys must have made it before the note is left.
        self.assertTrue(self.app.wait_for(TEXT_OF, f"{RICH} h1", "Budget"))
        self.open_in_editor("Source note")
        self.type_keys("See @rel ")
        self.shows(".rel-picker")
        # Placed, the picker's search field takes the focus, and typing goes there.
        self.assertTrue(self.app.wait_for("return document.activeElement?.classList.contains('rel-picker__search') === true"))
        self.type_keys("Budget note")
        self.assertTrue(self.app.wait_for(TEXT_OF, ".rel-picker__row", "Budget note"))
        self.type_keys("", ENTER)
        # The note has a heading: its sections come next.
        self.assertTrue(self.app.wait_for(TEXT_OF, ".rel-picker", "Whole note"))
        self.screenshot("relation-sections")
        self.type_keys("", ARROW_DOWN, ENTER)
        chip = f"{RICH} .tsl-rel-chip[data-heading='Budget']"
        self.shows(chip)
        self.assertTrue(self.app.wait_for("return document.querySelector(arguments[0])?.dataset.relStatus === 'ok'", chip))
        self.assertFalse(self.app.session.execute(HAS_CLASS, chip, "tsl-rel-chip--drifted"))

        self.click_row("Budget note")
        self.click(f"{RICH} h1")
        self.assertTrue(self.app.wait_for("return document.activeElement === document.querySelector(arguments[0])", RICH))
        self.type_keys("", END)
        self.type_keys(" plan")
        self.click_row("Source note")
        self.assertTrue(self.app.wait_for(HAS_CLASS, chip, "tsl-rel-chip--drifted"))
        self.assertEqual(self.app.session.execute("return document.querySelector(arguments[0]).dataset.relStatus", chip), "ok")
        self.hover(chip)
        self.assertTrue(self.app.wait_for(TEXT_OF, ".rel-info-card", "Section renamed or removed"))
        self.screenshot("relation-drift")


    def test_the_mention_picker_at_the_windows_right_edge_shows_a_rows_card_beside_it(self):
        self.create("crew")
        self.create("standup notes")
        self.open_in_editor("crew")
        self.type_keys("#ref ")
        self.type_into(".ref-entry-form__name", "grace hopper")
        self.type_into(".ref-entry-form input[placeholder='Short summary']", "compiler pioneer")
        self.click(".ref-entry-form__confirm")
        self.shows(f"{RICH} .tsl-ref-entry")

        # A line long enough that the caret, and the picker it opens, reach the window's right edge.
        self.open_in_editor("standup notes")
        # In lower case: after the other journeys' typing the automation may drop Shift.
        self.type_keys("talked through the release plan with @ref ")
        self.shows(".ref-picker")
        self.type_keys("", TAB)
        # The row of this entry, among the other journeys' entries, marked for the pointer.
        row = self.app.wait_for(
            "const row = [...document.querySelectorAll('.ref-picker__row')].find((e) => e.textContent.includes('grace hopper'));"
            "if (!row) return null; row.dataset.hovered = '1'; return true")
        self.assertTrue(row, "the picker does not list the entry")
        self.hover(".ref-picker__row[data-hovered]")
        self.assertTrue(self.app.wait_for(TEXT_OF, ".ref-info-card", "compiler pioneer"))
        boxes = self.app.session.execute(PICKER_AND_CARD)
        picker, card = boxes["picker"], boxes["card"]
        self.assertGreater(picker["right"], boxes["window"] - 40, f"the picker is not at the right edge: {boxes}")
        # No room right of the picker: the card sits on its left, clear of its rows, inside the window.
        self.assertLessEqual(card["right"], picker["left"], boxes)
        self.assertGreaterEqual(card["left"], 0, boxes)
        self.assertGreater(card["bottom"], picker["top"], "the card is not beside the picker")
        self.screenshot("mention-picker-card-at-the-edge")
        self.type_keys("", "\ue00c")  # Escape
        self.assertTrue(self.app.wait_for("return document.querySelector('.ref-picker') === null"))

    def test_the_relation_picker_over_thousands_of_notes_reaches_the_last_rows_by_keys_and_stores_the_pick(self):
        # Made through the bridge and shown after a reload, as a vault opened with them would be.
        archive = self.app.call("create_note", {"title": "Archive", "parentId": None})
        # In batches that each answer well within a step's time on a loaded machine.
        for first in range(1, 3001, 200):
            self.assertIs(self.app.session.execute_async(MAKE_NOTES, archive, "archived", first, first + 199), True)
        self.app.session.execute("location.reload()")
        self.assertIsNotNone(self.row("Archive"))
        # A root of its own without children: the picker searches everywhere.
        self.create("linker")
        self.open_in_editor("linker")
        self.type_keys("see @rel ")
        self.shows(".rel-picker__row")
        self.assertTrue(self.app.wait_for(TEXT_OF, ".rel-picker__scope", "Searching everywhere"))
        self.assertTrue(self.app.wait_for("return document.activeElement?.classList.contains('rel-picker__search') === true"))
        _, opening = self.painted_rows()
        # ArrowUp wraps from the first row to the last, and on up: the archive's last notes.
        self.type_keys("", ARROW_UP, ARROW_UP, ARROW_UP)
        shown = self.app.wait_for(f"const s = (() => {{ {PICKER_ROWS} }})(); return s?.active === 'archived 2998' && s")
        self.assertTrue(shown, self.app.session.execute(PICKER_ROWS))
        self.assertTrue(shown["inSight"], shown)
        # Some 3,000 rows, of which the box draws about a screen.
        self.assertLess(shown["drawn"], 100, shown)
        box = self.repainted(opening)
        self.assertGreater(box["scrollTop"], 70_000, box)
        # Placed again in a resized window, the picker keeps its list where it was.
        self.addCleanup(self.app.session.set_window_size, 800, 600)
        self.app.session.set_window_size(820, 620)
        self.assertTrue(self.app.wait_for("return innerWidth === 820"))
        self.app.session.execute_async(FRAMES)
        kept = self.app.session.execute(PICKER_ROWS)
        self.assertEqual([kept["active"], kept["inSight"]], ["archived 2998", True], kept)
        self.screenshot("relation-picker-far-row")
        self.type_keys("", ENTER)
        self.shows(f"{RICH} .tsl-rel-chip")
        notes = {n["title"]: n["history_id"] for n in self.app.call("get_all_notes")}
        expected = f"see @rel[id={notes['archived 2998']}|title=archived 2998]\n"
        self.assertEqual(self.stored_text(self.note_id("linker"), expected), expected)
        # The real wheel over the box scrolls the rows that show, and the real pointer's press
        # picks the row painted under it.
        self.type_keys(" and @rel ")
        self.shows(".rel-picker__row")
        self.assertTrue(self.app.wait_for("return document.activeElement?.classList.contains('rel-picker__search') === true"))
        box, opening = self.painted_rows()
        x11.turn_wheel_down(self.headless.display, self.app.session.browser_pid, box["x"], box["y"], 10)
        self.assertTrue(self.app.wait_for("return document.querySelector('.rel-picker__rows')?.scrollTop > 240"))
        self.app.session.execute_async(SCROLL_SETTLED)
        box = self.repainted(opening)
        self.screenshot("relation-picker-wheeled")
        picked = box["hit"]
        self.assertRegex(picked, r"^archived \d{4}$", box)
        x11.left_click(self.headless.display, self.app.session.browser_pid, box["x"], box["y"])
        self.assertTrue(self.app.wait_for(f"return document.querySelectorAll('{RICH} .tsl-rel-chip').length === 2"))
        expected = f"see @rel[id={notes['archived 2998']}|title=archived 2998] and @rel[id={notes[picked]}|title={picked}]\n"
        self.assertEqual(self.stored_text(self.note_id("linker"), expected), expected)


if __name__ == "__main__":
    unittest.main()
