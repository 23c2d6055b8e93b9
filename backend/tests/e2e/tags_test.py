"""The tag and template managers in the real window: opened from the toolbar, a tag and a
variant of its name in another letter case are both kept, a template is made and one with a
reserved field is refused; the note editor's tags pop-over ticks a new tag and unticking
the last one leaves the note with none.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest tags_test.TagsJourneyTest
"""

import json
import unittest

from look_test import LookCase

TEXTS = "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())"
# True once the texts of those elements are the ones expected, in order.
TEXTS_ARE = (
    "const texts = [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim());"
    "return JSON.stringify(texts) === arguments[1]"
)


class TagsJourneyTest(LookCase):
    """The default vault's tags and templates, changed through the two managers."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def texts_become(self, css, expected):
        if not self.app.wait_for(TEXTS_ARE, css, json.dumps(expected, ensure_ascii=False, separators=(",", ":"))):
            self.assertEqual(self.app.session.execute(TEXTS, css), expected)

    def test_tags_and_templates_are_made_in_their_managers(self):
        self.click(".toolbar-tags")
        self.shows(".tag-manager")
        self.type_into(".tag-manager__new-name", "Work")
        self.click(".tag-manager__add")
        self.type_into(".tag-manager__new-name", "work")
        self.click(".tag-manager__add")
        self.texts_become(".tag-manager__name", ["Work", "work"])
        self.assertEqual([(t["name"], t["color"]) for t in self.app.call("get_tags")], [("Work", "#cdd6f4"), ("work", "#cdd6f4")])
        self.screenshot("tag-manager")
        self.click(".tag-manager .tsl-modal__close")
        self.assertTrue(self.app.wait_for("return document.querySelector('.tag-manager') === null"))

        self.click(".toolbar-templates")
        self.shows(".template-manager")
        self.type_into(".template-manager__new-name", "Contact")
        self.type_into(".template-manager__new-fields", "Phone, notes")
        self.click(".template-manager__add")
        self.texts_become(".template-manager__error", ['"notes" is a reserved field name.'])
        self.type_into(".template-manager__new-fields", "Phone, , Email")
        self.click(".template-manager__add")
        self.texts_become(".template-manager__fields", ["Phone, Email"])
        self.assertEqual([(t["name"], t["fields"]) for t in self.app.call("get_templates")], [("Contact", ["Phone", "Email"])])
        self.screenshot("template-manager")
        self.click(".template-manager .tsl-modal__close")
        self.assertTrue(self.app.wait_for("return document.querySelector('.template-manager') === null"))

    def test_the_note_tags_pop_over_ticks_and_unticks(self):
        tag_id = self.app.call("create_tag", {"name": "Errand", "color": "#a6e3a1"})
        self.create("Shopping")
        self.click_row("Shopping")
        note_id = next(n["id"] for n in self.app.call("get_all_notes") if n["title"] == "Shopping")
        stored = lambda: next(n["tags"] for n in self.app.call("get_all_notes") if n["id"] == note_id)
        self.click(".note-tags-btn")
        self.shows(".note-tags-popover")
        self.type_into(".note-tags-popover__new", "Groceries")
        self.app.session.execute("document.querySelector('.note-tags-popover__add').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}))")
        # The new tag shows, ticked alone.
        self.texts_become(".note-tags-popover input:checked ~ .note-tags-popover__name", ["Groceries"])
        self.screenshot("note-tags")
        self.assertEqual(len(stored()), 1)
        self.assertNotIn(tag_id, stored())
        self.app.session.execute("document.querySelector('.note-tags-popover input:checked').click()")
        self.texts_become(".note-tags-popover input:checked ~ .note-tags-popover__name", [])
        self.assertIsNone(stored())


if __name__ == "__main__":
    unittest.main()
