"""The calendar in the real window: a note with two timed lines shows both on today's week; one
is dragged three hours later, and the note's line, in the vault and in the open editor, holds the
new window afterwards. A press that moves 2 px is a click; the item menu and the tags pop-over
are opaque; a double click opens the line; "Open at line" selects the line's when in the raw
editor. Two blocks of one note dragged in the same moment, and then one quickly after the other,
both keep their new windows.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest calendar_test.CalendarJourneyTest
"""

import datetime
import json
import time
import unittest

import x11
from look_test import LookCase
from vault_test import CENTRE, ELEMENT

TODAY = datetime.date.today().isoformat()
TEXT = f"# Plan\n\n- Standup !when[{TODAY}T09:00-09:30]\n- Review !when[{TODAY}T11:00-12:00]\n"
# A duration under today's bare day item: it waits in the unplaced lane.
CALLS = f"# Calls\n\n- !when[{TODAY}]\n  - Call back +tnum[00:45]\n"
MOVED = f"- Standup !when[{TODAY}T12:00-12:30]"
# The titles of the blocks in today's column, top to bottom, as JSON.
BLOCK_TITLES = f"""(() => {{
  const blocks = [...document.querySelectorAll('.cal-column[data-day="{TODAY}"] .cal-block')];
  blocks.sort((a, b) => a.offsetTop - b.offsetTop);
  return JSON.stringify(blocks.map((b) => b.querySelector('.cal-block-title').textContent.trim()));
}})()"""
MENU_ITEMS = "return [...document.querySelectorAll('.cal-menu .cal-menu-item')].map((e) => e.textContent.trim())"
# The raw editor's selected text once it is arguments[0], else false.
RAW_SELECTION = "const s = String(getSelection()); return s === arguments[0] ? s : (arguments[0] === '' && s)"
CONTENT = "const done = arguments[1]; window.__tsl.invoke('get_note', {id: arguments[0]}).then((n) => done(n.content));"


class CalendarJourneyTest(LookCase):
    """The default vault with the note "Plan" open in the editor."""

    @classmethod
    def start(cls):
        # The lists are read when the vault opens, so the note is made before.
        first = cls.launch()
        cls.note_id = first.call("create_note", {"title": "Plan", "parentId": None})
        first.call("update_note", {"id": cls.note_id, "title": "Plan", "content": TEXT})
        calls = first.call("create_note", {"title": "Calls", "parentId": None})
        first.call("update_note", {"id": calls, "title": "Calls", "content": CALLS})
        first.close()
        cls.app = cls.launch()

    def content(self):
        return self.app.session.execute_async(CONTENT, self.note_id)

    def blocks_become(self, titles):
        expected = json.dumps(titles, separators=(",", ":"))
        if not self.app.wait_for(f"return {BLOCK_TITLES} === arguments[0]", expected):
            self.assertEqual(self.app.session.execute(f"return {BLOCK_TITLES}"), expected)

    def press_escape(self):
        keys = [{"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})
        self.app.session._call("DELETE", "/actions")

    def double_click(self, css):
        element = self.app.session.find(css)
        press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        steps = [{"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": 0}, *press, *press]
        actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]
        self.app.session._call("POST", "/actions", {"actions": actions})
        self.app.session._call("DELETE", "/actions")

    def drag_by(self, css, dy, nudge=8):
        element = self.app.session.find(css)
        steps = [
            {"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": 0},
            {"type": "pointerDown", "button": 0},
            {"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": nudge, "duration": 50},
            {"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": dy, "duration": 200},
            {"type": "pointerUp", "button": 0},
        ]
        actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]
        self.app.session._call("POST", "/actions", {"actions": actions})
        self.app.session._call("DELETE", "/actions")

    def back_to_the_notes(self):
        """Closes what a test left open, so that a failure in one does not cover the next one's controls."""
        for _ in range(3):
            if not self.app.session.execute("return document.querySelector('.cal-popover, .when-form') !== null"):
                break
            self.press_escape()
        self.app.session.execute("document.querySelector('.calendar-view .cal-close, .toolbar-view-notes')?.click()")
        self.assertTrue(self.app.wait_for("return document.querySelector('.calendar-view') === null"))

    def test_a_block_dragged_to_another_hour_rewrites_its_line(self):
        self.click_row("Plan")
        self.click(".toolbar-view-calendar")
        self.addCleanup(self.back_to_the_notes)
        self.shows(".calendar-view")
        self.blocks_become(["Standup", "Review"])
        self.assertIn("Week", self.app.session.execute("return document.querySelector('.cal-range').textContent"))
        self.screenshot("calendar-week")
        self.shows(".cal-lane[data-lane='unplaced'] .cal-chip")
        self.assert_texts_fit(".cal-lane-label")
        self.assert_no_boxed_glyphs(".cal-header", ["◀", "▶", "▾"])

        # A press that moves 2 px is a click: nothing moves, the when form opens with the line's value.
        before = self.content()
        self.drag_by(f'.cal-column[data-day="{TODAY}"] .cal-block[data-line="3"]', 2, nudge=1)
        self.shows(".when-form")
        self.assertEqual(self.app.session.execute("return document.querySelector('.when-form__date').value"), TODAY)
        self.press_escape()
        self.assertTrue(self.app.wait_for("return document.querySelector('.when-form') === null"))
        self.assertEqual(self.content(), before)

        # 48 px an hour: three hours down, from the block's middle.
        standup = f'.cal-column[data-day="{TODAY}"] .cal-block[data-line="2"]'
        self.drag_by(standup, 3 * 48)
        deadline = time.monotonic() + 10
        while MOVED not in self.content() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertIn(MOVED, self.content())
        self.assertIn(f"- Review !when[{TODAY}T11:00-12:00]", self.content())
        self.blocks_become(["Review", "Standup"])
        self.screenshot("calendar-moved")

        # The item menu: the note's path and the actions that apply, opaque over the grid.
        self.right_click(f'.cal-column[data-day="{TODAY}"] .cal-block[data-line="3"]')
        self.shows(".cal-menu .cal-popover")
        self.assertEqual(self.app.session.execute(MENU_ITEMS), ["Open at line", "Set when…", "Remove the when"])
        self.assert_opaque_with_border(".cal-menu .cal-popover")
        self.assert_no_boxed_glyphs(".cal-menu .cal-popover", ["…"])
        self.screenshot("calendar-menu")
        self.press_escape()
        self.assertTrue(self.app.wait_for("return document.querySelector('.cal-menu') === null"))

        # The month and the tags pop-over, opaque over it.
        self.click(".cal-scope:nth-child(3)")
        self.shows(".cal-month")
        self.click(".cal-tags")
        self.shows(".cal-tags-popover .cal-popover")
        self.assert_opaque_with_border(".cal-tags-popover .cal-popover")
        self.screenshot("calendar-month")
        self.press_escape()
        self.assertTrue(self.app.wait_for("return document.querySelector('.cal-tags-popover') === null"))
        self.click(".cal-scope:nth-child(2)")

        # A double click opens the line: the calendar closes, the open note shows the new window
        # and does not write the old one back.
        self.double_click(f'.cal-column[data-day="{TODAY}"] .cal-block[data-line="2"]')
        self.assertTrue(self.app.wait_for("return document.querySelector('.calendar-view') === null"))
        self.assertTrue(self.app.wait_for("const e = document.querySelector('.milkdown .ProseMirror'); return e !== null && e.textContent.includes('12:00\u201312:30')"))
        time.sleep(1.5)
        self.assertIn(MOVED, self.content())

    def test_open_at_line_selects_the_lines_when_in_the_raw_editor(self):
        self.click_row("Plan")
        self.click(".toolbar-mode-raw")
        self.addCleanup(self.click, ".toolbar-mode-milkdown")
        self.shows(".cm-content")
        self.click(".toolbar-view-calendar")
        self.addCleanup(self.back_to_the_notes)
        self.shows(f'.cal-column[data-day="{TODAY}"] .cal-block[data-line="3"]')
        self.right_click(f'.cal-column[data-day="{TODAY}"] .cal-block[data-line="3"]')
        self.shows(".cal-menu .cal-popover")
        self.click(".cal-menu button.cal-menu-item:first-of-type")
        self.assertTrue(self.app.wait_for("return document.querySelector('.calendar-view') === null"))
        # The selection is the line's own when, as written, and the keys go to the raw editor.
        self.assertEqual(self.app.wait_for(RAW_SELECTION, f"{TODAY}T11:00-12:00"), f"{TODAY}T11:00-12:00",
                         self.app.session.execute(RAW_SELECTION, ""))
        self.assertTrue(self.app.session.execute("return document.activeElement.closest('.cm-editor') !== null"))
        self.screenshot("open-at-line-raw")
        self.assertIn(f"- Review !when[{TODAY}T11:00-12:00]", self.content())

    def test_the_focused_layout_shows_one_day_over_the_window(self):
        self.app.session.set_window_size(700, 600)
        self.addCleanup(self.app.session.set_window_size, 800, 600)
        self.click(".toolbar-calendar")
        self.addCleanup(self.back_to_the_notes)
        self.shows(".focused-overlay .calendar-view")
        self.assertEqual(self.app.session.execute("return document.querySelectorAll('.cal-head').length"), 1)
        self.assertFalse(self.app.session.execute("return document.querySelector('.cal-scopes') !== null"))
        self.screenshot("calendar-focused")
        self.assert_no_boxed_glyphs(".cal-header", ["✕"])
        self.click(".cal-close")
        self.assertTrue(self.app.wait_for("return document.querySelector('.focused-overlay') === null"))


def a_day_clear_of_midnight(margin=datetime.timedelta(minutes=5)):
    """Today's date, once the day has `margin` left: the calendar shows the week of the day it
    opened on, and a journey that began before midnight would look for its blocks in the other."""
    now = datetime.datetime.now()
    midnight = datetime.datetime.combine(now.date() + datetime.timedelta(days=1), datetime.time())
    if midnight - now < margin:
        time.sleep((midnight - now).total_seconds() + 1)
    return datetime.date.today().isoformat()


# Both blocks dragged one hour, their presses, moves and releases all in one turn of the page, as
# two drags released in the same moment reach it: the second is made before the first is stored.
DRAG_AT_ONCE = """
const [selectors, dy] = arguments;
const at = (x, y) => ({ clientX: x, clientY: y, button: 0, buttons: 1, pointerId: 1, isPrimary: true, pointerType: "mouse", bubbles: true, cancelable: true });
for (const css of selectors) {
  const block = document.querySelector(css);
  block.scrollIntoView({ block: "center" });
  const box = block.getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  block.dispatchEvent(new PointerEvent("pointerdown", at(x, y)));
  window.dispatchEvent(new PointerEvent("pointermove", at(x, y + 8)));
  window.dispatchEvent(new PointerEvent("pointermove", at(x, y + dy)));
  window.dispatchEvent(new PointerEvent("pointerup", at(x, y + dy)));
}
"""


class CalendarQuickEditsTest(LookCase):
    """The default vault with one note of two timed lines today, at fixed hours."""

    @classmethod
    def start(cls):
        cls.today = a_day_clear_of_midnight()
        cls.text = f"# Day\n\n- Focus !when[{cls.today}T10:00-11:00]\n- Lunch !when[{cls.today}T12:00-13:00]\n"
        first = cls.launch()
        cls.note_id = first.call("create_note", {"title": "Day", "parentId": None})
        first.call("update_note", {"id": cls.note_id, "title": "Day", "content": cls.text})
        first.close()
        cls.app = cls.launch()

    def block(self, line):
        return f'.cal-column[data-day="{self.today}"] .cal-block[data-line="{line}"]'

    def stored_becomes(self, expected):
        deadline = time.monotonic() + 10
        while (content := self.app.session.execute_async(CONTENT, self.note_id)) != expected and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(content, expected)

    def test_two_blocks_of_one_note_dragged_at_once_and_quickly_after_each_other_both_move(self):
        self.click(".toolbar-view-calendar")
        self.shows(self.block(2))
        self.shows(self.block(3))

        self.app.session.execute(DRAG_AT_ONCE, [self.block(2), self.block(3)], 48)
        self.stored_becomes(f"# Day\n\n- Focus !when[{self.today}T11:00-12:00]\n- Lunch !when[{self.today}T13:00-14:00]\n")

        # Then by the pointer, the second press right after the first release: Focus an hour up,
        # Lunch an hour down.
        self.assertTrue(self.app.wait_for("return document.querySelector(arguments[0]).textContent.includes('11:00')", self.block(2)))
        self.app.session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' })", self.block(2))
        (fx, fy), (lx, ly) = (self.app.session.execute(CENTRE, self.block(line)) for line in (2, 3))
        steps = []
        for x, y, dy in ((fx, fy, -48), (lx, ly, 48)):
            steps += [
                {"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "x": x, "y": y + 8},
                {"type": "pointerMove", "origin": "viewport", "x": x, "y": y + dy},
                {"type": "pointerUp", "button": 0},
            ]
        actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]
        self.app.session._call("POST", "/actions", {"actions": actions})
        self.app.session._call("DELETE", "/actions")
        self.stored_becomes(f"# Day\n\n- Focus !when[{self.today}T10:00-11:00]\n- Lunch !when[{self.today}T14:00-15:00]\n")
        self.screenshot("calendar-quick-edits")


# The header's controls as the window shows them: each one's top and whether its text runs past
# its box; the header's height beside one control's; the close button's reach; and, with the
# row scrolled as far as it goes, whether its last control lies inside the header.
HEADER = """
const header = document.querySelector('.cal-header'), row = header.querySelector('.cal-header-controls') ?? header;
const controls = [...header.querySelectorAll('.cal-btn')];
const close = header.querySelector('.cal-close');
const closeBox = close && close.getBoundingClientRect();
const hit = close && document.elementFromPoint(closeBox.left + closeBox.width / 2, closeBox.top + closeBox.height / 2);
row.scrollLeft = row.scrollWidth;
const last = header.querySelector('.cal-tags').getBoundingClientRect(), box = header.getBoundingClientRect();
const result = {
  tops: [...new Set(controls.map((e) => Math.round(e.getBoundingClientRect().top)))],
  cut: controls.filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => e.textContent.trim()),
  height: box.height, control: controls[0].getBoundingClientRect().height,
  closeReached: close === null || (closeBox.right <= innerWidth && close.contains(hit)),
  lastInside: last.left >= box.left && last.right <= box.right,
};
row.scrollLeft = 0;
return result;
"""
# How the overdue strip and the time grid below it share the calendar's height.
OVERDUE = """
const view = document.querySelector('.calendar-view').getBoundingClientRect();
const strip = document.querySelector('.cal-overdue'), list = strip.querySelector('.cal-overdue-list') ?? strip;
const label = strip.querySelector('.cal-overdue-label').getBoundingClientRect();
const days = document.querySelector('.cal-days').getBoundingClientRect();
const sticky = document.querySelector('.cal-sticky').getBoundingClientRect();
const x = (days.left + days.right) / 2, y = (sticky.bottom + days.bottom) / 2;
const hit = document.elementFromPoint(x, y);
return {view: view.height, strip: strip.getBoundingClientRect().height, scrolls: list.scrollHeight > list.clientHeight,
        label: document.querySelector('.cal-overdue-label').textContent.trim(), labelShown: label.top >= view.top && label.bottom <= view.bottom,
        grid: days.bottom - sticky.bottom, gridHit: hit !== null && hit.closest('.cal-column') !== null};
"""


class CalendarCrowdedTest(LookCase):
    """A vault with a note of 2,000 unticked checklist lines whose times have passed."""

    @classmethod
    def start(cls):
        today = datetime.date.today()
        lines = [f"- [ ] Chore {n} !when[{(today - datetime.timedelta(days=1 + n % 300)).isoformat()}]" for n in range(2000)]
        first = cls.launch()
        note = first.call("create_note", {"title": "Backlog", "parentId": None})
        first.call("update_note", {"id": note, "title": "Backlog", "content": "# Backlog\n\n" + "\n".join(lines) + "\n"})
        first.close()
        cls.app = cls.launch()

    back_to_the_notes = CalendarJourneyTest.back_to_the_notes
    press_escape = CalendarJourneyTest.press_escape

    def open_calendar(self):
        if self.app.session.execute("return document.querySelector('.calendar-view') !== null"):
            return
        self.click(".toolbar-calendar, .toolbar-view-calendar")
        self.shows(".calendar-view .cal-header")

    def test_the_header_is_one_row_at_every_width(self):
        self.addCleanup(self.app.session.set_window_size, 800, 600)
        self.addCleanup(self.back_to_the_notes)
        for width in (1400, 800, 700, 480, 360):
            with self.subTest(width=width):
                self.app.session.set_window_size(width, 600)
                self.assertTrue(self.app.wait_for("return innerWidth === arguments[0]", width))
                self.open_calendar()
                header = self.app.session.execute(HEADER)
                self.assertEqual(len(header["tops"]), 1, header)
                self.assertLess(header["height"], 2 * header["control"], header)
                self.assertEqual(header["cut"], [], header)
                self.assertTrue(header["closeReached"], header)
                self.assertTrue(header["lastInside"], f"the row's end cannot be scrolled into the window: {header}")
                self.screenshot(f"calendar-header-{width}")
                if width == 800:
                    # The mouse's wheel over the crowded row moves it sideways.
                    x, y = self.app.session.execute(CENTRE, ".cal-range")
                    x11.turn_wheel_down(self.headless.display, self.app.session.browser_pid, x, y, 3)
                    self.assertTrue(self.app.wait_for("return document.querySelector('.cal-header-controls').scrollLeft > 0"),
                                    "the wheel does not move the header's row")
                self.back_to_the_notes()

    def test_two_thousand_overdue_lines_leave_the_week_grid_its_room(self):
        self.open_calendar()
        self.addCleanup(self.back_to_the_notes)
        self.shows(".cal-overdue .cal-overdue-item")
        look = self.app.session.execute(OVERDUE)
        self.assertEqual(look["label"], "Overdue (2000)")
        self.assertTrue(look["labelShown"], look)
        self.assertTrue(look["scrolls"], look)
        self.assertLessEqual(look["strip"], look["view"] / 4, look)
        self.assertGreaterEqual(look["grid"], look["view"] / 2, look)
        self.assertTrue(look["gridHit"], look)
        self.screenshot("calendar-overdue-2000")
        # The strip's entries still open their lines: the last one, scrolled to, is pressed.
        self.app.session.execute("const list = document.querySelector('.cal-overdue-list'); list.scrollTop = list.scrollHeight")
        self.click(".cal-overdue-entry:last-child .cal-overdue-item")
        self.assertTrue(self.app.wait_for("return document.querySelector('.calendar-view') === null"))


if __name__ == "__main__":
    unittest.main()
