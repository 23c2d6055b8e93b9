"""The rich editor in the real window: a paragraph and a tag chip typed through the "#tag "
trigger and its picker are stored as Markdown with the tag's marker when the user goes straight
on to another note; a paragraph typed after four spaces comes back as that paragraph; text that
looks like a marker, stored escaped, is stored escaped again after an edit elsewhere in the note;
a chip's remove control, reached by the pointer, shows its title and opens the unknown tag's card,
and pressing it takes the marker out of the stored text; reference links, front matter, fences
with an info string, empty items, images described in words and real package READMEs come back as
written after an edit at their end; keys typed into a big note's first screen, before the rest of
it is read, are stored with the whole note; the line typed into in a long mixed note stays where
it is on screen while the keys go in and after the note is saved.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest rich_test.RichEditorTest
"""

import os
import time
import unittest

import editor_test
import rich_bench
import webdriver
from vault_test import JourneyCase

RICH = ".milkdown .ProseMirror"
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "src", "editor", "rich", "fixtures", "markdown", "docs")
ENTER = "\ue007"
CONTROL = "\ue009"
END = "\ue010"
CARET_IN_EDITOR = (
    "const editor = document.querySelector(arguments[0]), at = document.getSelection().anchorNode;"
    "return document.activeElement === editor && at !== null && editor.querySelector('p')?.contains(at) === true"
)
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
REMOVE_CONTROL = (
    "const c = document.querySelector(arguments[0]);"
    "return c !== null && c.tagName === 'BUTTON' && c.title === 'Remove tag' && c.textContent === '\u00d7'"
)
# The page's frames held and let go again: a big note's rest is read only after its first screen's frame.
HOLD_FRAMES = (
    "window.__tslHeldFrames = []; window.__tslFrame = window.requestAnimationFrame;"
    "window.requestAnimationFrame = (callback) => window.__tslHeldFrames.push(callback)"
)
RELEASE_FRAMES = (
    "window.requestAnimationFrame = window.__tslFrame;"
    "for (const callback of window.__tslHeldFrames.splice(0)) window.requestAnimationFrame(callback)"
)
HOLDS_TEXT = "return document.querySelector(arguments[0]).textContent.includes(arguments[1])"
PICKER_ROW = (
    "return [...document.querySelectorAll('.tag-picker-item')].some((row) => row.textContent.includes(arguments[0]))"
)


class RichEditorTest(JourneyCase):
    """Typing into the rich editor, as the user does, on the default vault with one tag."""

    @classmethod
    def start(cls):
        # The tag list is read when the vault opens, so the tag is made before the run starts.
        first = cls.launch()
        first.call("create_tag", {"name": "work", "color": "#a6e3a1"})
        first.close()
        cls.app = cls.launch()

    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text

    def type_keys(self, text):
        keys = [{"type": kind, "value": ENTER if key == "\n" else key} for key in text for kind in ("keyDown", "keyUp")]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": keys}]})
        self.app.session._call("DELETE", "/actions")

    def test_a_tag_picked_after_the_trigger_is_stored_as_its_marker_when_another_note_is_selected_at_once(self):
        self.create("Tagged note")
        self.create("Other note")
        self.click_row("Tagged note")
        self.click(RICH)
        # As a user sees the caret before typing: the editor has the focus and its selection.
        self.assertTrue(self.app.wait_for(CARET_IN_EDITOR, RICH))
        self.type_keys("Plan the week\nOwner #tag wo")
        self.assertTrue(self.app.wait_for(PICKER_ROW, "work"), "the tag picker does not offer the tag")
        self.click(".tag-picker-item")
        self.shows(f"{RICH} .tsl-tag-chip[data-tag-name='work']:not(.tsl-tag-chip--unknown)")
        # Straight on, well inside the rich editor's 200 ms wait before it reports a change.
        self.click_row("Other note")
        expected = "Plan the week\n\nOwner #tag[work]\n"
        self.assertEqual(self.stored_text(self.note_id("Tagged note"), expected), expected)

        self.click_row("Tagged note")
        self.shows(f"{RICH} .tsl-tag-chip[data-tag-name='work']")

    def test_a_paragraph_typed_after_four_spaces_comes_back_as_that_paragraph(self):
        self.create("Indented note")
        self.create("Plain note")
        self.click_row("Indented note")
        self.click(RICH)
        self.assertTrue(self.app.wait_for(CARET_IN_EDITOR, RICH))
        # Ending in a space, as typing often does: such text is written as it stands.
        self.type_keys("    Four spaces first ")
        self.click_row("Plain note")
        # Markdown would read four raw spaces as code: the first is written as a reference.
        expected = "&#x20;   Four spaces first \n"
        self.assertEqual(self.stored_text(self.note_id("Indented note"), expected), expected)

        # Read back, the line's closing space is gone, as Markdown reads a line.
        self.click_row("Indented note")
        self.assertTrue(
            self.app.wait_for(
                "const editor = document.querySelector(arguments[0]);"
                "return editor?.querySelector('pre') === null && editor.querySelector('p')?.textContent === arguments[1]",
                RICH,
                "    Four spaces first",
            ),
            "the paragraph did not come back as typed",
        )

    def test_a_chip_removed_with_its_control_under_the_pointer_leaves_the_stored_text(self):
        self.create("Chip note")
        self.create("Chip note beside")
        note_id = self.note_id("Chip note")
        self.app.call("update_note", {"id": note_id, "title": "Chip note", "content": "keep #tag[gone] and #tag[work]\n"})
        self.click_row("Chip note")
        remove = f"{RICH} .tsl-tag-chip[data-tag-name='gone'] .tsl-tag-chip__delete"
        self.shows(remove)
        target = self.app.session.find(remove)
        move = [{"type": "pointerMove", "origin": {ELEMENT: target}, "x": 0, "y": 0}]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "actions": move}]})
        self.assertTrue(self.app.wait_for(REMOVE_CONTROL, remove), "the remove control under the pointer is no titled button")
        self.shows(".tag-info-card")
        press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "actions": press}]})
        self.app.session._call("DELETE", "/actions")
        self.assertTrue(self.app.wait_for(
            "return document.querySelector(arguments[0]) === null && document.querySelector(arguments[1]) !== null",
            f"{RICH} .tsl-tag-chip[data-tag-name='gone']", f"{RICH} .tsl-tag-chip[data-tag-name='work']"))
        self.click_row("Chip note beside")
        expected = "keep  and #tag[work]\n"
        self.assertEqual(self.stored_text(note_id, expected), expected)

    def edited_at_the_end(self, title, stored, expected):
        """The text stored after "!" is typed at the end of a note that held `stored`, once another
        note is opened; it waits for `expected`."""
        self.create(title)
        self.create(f"{title} beside")
        note_id = self.note_id(title)
        self.app.call("update_note", {"id": note_id, "title": title, "content": stored})
        self.click_row(title)
        self.shows(f"{RICH} > p:last-of-type")
        self.click(f"{RICH} > p:last-of-type")
        self.assertTrue(self.app.wait_for("return document.activeElement === document.querySelector(arguments[0])", RICH))
        chord = [{"type": "keyDown", "value": CONTROL}, {"type": "keyDown", "value": END}]
        chord += [{"type": "keyUp", "value": END}, {"type": "keyUp", "value": CONTROL}]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": chord}]})
        self.type_keys("!")
        self.click_row(f"{title} beside")
        return self.stored_text(note_id, expected)

    def test_marker_like_text_before_bold_text_stays_text_after_an_edit_elsewhere(self):
        # As the raw view would keep them: a hash, a task box and dollar signs typed as plain text,
        # each before emphasis, which once made the rich view write them as a heading, a task and math.
        stored = "\\# **bold**\n\n* \\[ ] *em*\n\n\\$a\\$ **b**\n\nlast\n"
        expected = stored.replace("last\n", "last!\n")
        self.assertEqual(self.edited_at_the_end("Escaped note", stored, expected), expected)

    def test_breaks_before_chips_items_opening_with_a_quote_and_marks_beside_letters_survive_an_edit(self):
        # A line break before a chip once became a space, an item opening with a quote gained a
        # "<br />" line, "_" beside a letter stopped reading as emphasis, and the escaped tag locked
        # the view as if words were lost.
        stored = "a\\\n#tag[x]\n\n* > quoted\n\n&#65;_b_ and \\<b\\>\n\nlast\n"
        expected = "a\\\n#tag[x]\n\n* > quoted\n\nA*b* and \\<b>\n\nlast!\n"
        self.assertEqual(self.edited_at_the_end("Kept note", stored, expected), expected)

    def test_marks_beside_letters_nested_lists_and_items_opening_with_a_rule_read_back_after_an_edit(self):
        # A letter after bold text ending in code once left the asterisks as text, an empty item
        # before a line of its parent item made that item loose (and was written as a "<br />"
        # line, HTML the note never had), and an item opening with a rule
        # gained a "<br />" line that swallowed the rule.
        stored = "**a`b`**&#65;\n\n1. - \n   x\n\n- ***\n\nlast\n"
        expected = "**a`b`**&#x41;\n\n1. *\n   x\n\n- ***\n\nlast!\n"
        self.assertEqual(self.edited_at_the_end("Marked note", stored, expected), expected)

    def test_reference_links_front_matter_fences_empty_items_and_described_images_survive_an_edit(self):
        # Each once locked the view (the references' labels and definitions, the image's words, the
        # fence's info) or was written otherwise (front matter as a rule and a heading, the empty
        # item as a "<br />" line).
        stored = (
            "---\ntitle: Sample\n---\n\nSee [the docs][d], [API][] and [Guide].\n\n![Screenshot of the app](shot.png)\n\n"
            "```js {1,3}\nlet a;\n```\n\n1. one\n2.\n3. three\n\n[d]: https://x.org/docs \"Docs\"\n[api]: /api\n[guide]: /guide\n\nlast\n"
        )
        expected = stored.replace("last\n", "last!\n")
        self.assertEqual(self.edited_at_the_end("Reference note", stored, expected), expected)

    def test_package_readmes_come_back_byte_for_byte_after_an_edit(self):
        # READMEs of the packages the application is built with, from the round-trip corpus: badges
        # in HTML, links around strong text, lists and code.
        for name in ("codemirror-view.md", "prosemirror-model.md"):
            with self.subTest(name):
                with open(os.path.join(CORPUS, name), encoding="utf-8") as readme:
                    stored = readme.read()
                expected = stored.rstrip("\n") + "!\n"
                self.assertEqual(self.edited_at_the_end(f"Readme {name}", stored, expected), expected)

    def test_keys_typed_into_a_big_note_before_the_rest_is_read_are_stored_with_the_whole_note(self):
        # Typed right after opening, while the rest of the note was still being read, keys were dropped.
        items = "".join(f"* item {i} of the list\n" for i in range(3000))
        stored = f"# Big\n\n{items}\nlast paragraph\n"
        self.create("Big note")
        self.create("Big note beside")
        note_id = self.note_id("Big note")
        self.app.call("update_note", {"id": note_id, "title": "Big note", "content": stored})
        self.app.session.execute(HOLD_FRAMES)
        try:
            self.click_row("Big note")
            self.click(f"{RICH} > h1")
            self.assertTrue(self.app.wait_for("return document.activeElement === document.querySelector(arguments[0])", RICH))
            self.assertFalse(self.app.session.execute(HOLDS_TEXT, RICH, "last paragraph"), "the whole note was in before the keys")
            self.type_keys(END + " note")
        finally:
            self.app.session.execute(RELEASE_FRAMES)
        self.assertTrue(self.app.wait_for(HOLDS_TEXT, RICH, "last paragraph"), "the rest of the note never came in")
        self.assertEqual(self.app.session.execute(f"return document.querySelector('{RICH} > h1').textContent"), "Big note")
        self.click_row("Big note beside")
        expected = stored.replace("# Big\n", "# Big note\n")
        self.assertEqual(self.stored_text(note_id, expected), expected)

    def test_the_line_typed_into_a_long_mixed_note_stays_put_on_screen_during_the_typing_and_after_the_save(self):
        # The line being typed moved up by a line's height now and then, at a key or after the save.
        stored, sections = rich_bench.real_markdown(100_000)
        self.create("Long note")
        self.create("Long note beside")
        note_id = self.note_id("Long note")
        self.app.call("update_note", {"id": note_id, "title": "Long note", "content": stored})
        self.click_row("Long note")
        self.assertTrue(self.app.wait_for(HOLDS_TEXT, RICH, f"const value{sections} = {sections};"), "the note never came in whole")
        # Far down unseen, as a jump from the top leaves it, brought into view by the first key; and in view.
        cases = ((f"item {sections // 2}.3", rich_bench.PLACE_CARET_UNSEEN, True),
                 (f"second step {sections - 3}", rich_bench.PLACE_CARET, False))
        for item, place, jumped in cases:
            with self.subTest(item):
                self.app.session.execute(place, RICH, item)
                self.app.session.execute_async(rich_bench.SETTLE)
                self.app.session.execute(rich_bench.WATCH_LINE, jumped)
                word = "steady" + item.split()[-1].replace(".", "x")
                try:
                    # The first line at the view's foot stays one line: a wrap would rightly scroll it up.
                    for batch in range(1 if jumped else 4):
                        self.type_keys(f" {word}" if batch == 0 else " more")
                        farthest, _now = self.app.session.execute(rich_bench.LINE_MOVED)
                        self.assertLessEqual(farthest, 1, "the line moved while the keys went in")
                    self.assertTrue(self.stored_holds(note_id, word), "the typing was never saved")
                    self.app.session.execute_async(rich_bench.SETTLE, 1000)
                    farthest, now = self.app.session.execute(rich_bench.LINE_MOVED)
                finally:
                    self.app.session.execute(rich_bench.STOP_LINE)
                self.assertLessEqual(farthest, 1, "the line moved after the keys, by the save or what followed it")
                self.assertLessEqual(now, 1)

    def stored_holds(self, note_id, text):
        """Whether the note's stored text holds `text` within the driver's step time."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while text not in self.app.call("get_note", {"id": note_id})["content"]:
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)
        return True


if __name__ == "__main__":
    unittest.main()
