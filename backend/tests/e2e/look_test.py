"""The look of the built screens in the real window: the default dark theme as the page computes
it, pop-ups and dialogs drawn opaque above what they cover, the page held to the window, and
every glyph drawn from a font that has it. Screenshots of each screen go to the artifacts folder.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest look_test.LookTest look_test.UnlockLookTest
"""

import os
import time
import unittest

import app
from vault_test import HIDES, JourneyCase

BACKGROUND = "rgb(30, 30, 46)"  # #1e1e2e
TEXT = "rgb(205, 214, 244)"  # #cdd6f4
ACCENT = "rgb(137, 180, 250)"  # #89b4fa
ERROR = "rgb(243, 139, 168)"  # #f38ba8
NOTE_TEXT = "# Look\n\nA paragraph with `inline code` and the tag #tag[idea].\n\n```\nlet shown = true;\n```\n"

# The glyphs under an element that are drawn as the missing-glyph box. Each glyph (a grapheme
# outside ASCII, from the text or from a ::before or ::after content) is drawn on a canvas in its
# element's font and compared pixel by pixel with a code point that no font has: the box is the
# same picture whatever character is missing. A glyph that draws nothing counts as missing too.
BOXED_GLYPHS = r"""
const root = document.querySelector(arguments[0]);
const found = new Map();
const take = (text, element) => {
  const style = getComputedStyle(element);
  const font = `${style.fontStyle} ${style.fontWeight} 32px ${style.fontFamily}`;
  for (const {segment} of new Intl.Segmenter().segment(text)) {
    if (/^[\x00-\x7f]*$/.test(segment) || /^\s+$/u.test(segment)) continue;
    found.set(`${segment} ${font}`, {glyph: segment, font});
  }
};
const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) take(node.data, node.parentElement);
for (const element of [root, ...root.querySelectorAll('*')]) {
  for (const pseudo of ['::before', '::after']) {
    const content = getComputedStyle(element, pseudo).content;
    if (/^".*"$/.test(content)) take(JSON.parse(content), element);
  }
}
const canvas = document.createElement('canvas');
canvas.width = 96;
canvas.height = 64;
const context = canvas.getContext('2d', {willReadFrequently: true});
const picture = (text, font) => {
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.font = font;
  context.fillStyle = 'black';
  context.fillText(text, 8, 44);
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
};
const inked = (pixels) => pixels.some((value, i) => i % 4 === 3 && value > 0);
const same = (a, b) => a.every((value, i) => value === b[i]);
const glyphs = [...found.values()];
const boxes = glyphs.filter(({glyph, font}) => {
  const drawn = picture(glyph, font);
  return !inked(drawn) || same(drawn, picture('\u{F0000}', font));
});
const boxDraws = glyphs.length > 0 && inked(picture('\u{F0000}', glyphs[0].font));
return {checked: glyphs.map((g) => g.glyph), boxes: boxes.map((g) => g.glyph), boxDraws};
"""

# The computed look of the first element a selector matches.
STYLE = """
const e = document.querySelector(arguments[0]);
if (e === null) return null;
const s = getComputedStyle(e), r = e.getBoundingClientRect();
return {background: s.backgroundColor, color: s.color, border: s.borderTopWidth, borderColor: s.borderTopColor,
        shadow: s.boxShadow, width: r.width, height: r.height, top: r.top, bottom: r.bottom,
        select: s.getPropertyValue('-webkit-user-select'), font: s.fontFamily};
"""
ROOT_VARIABLE = "return getComputedStyle(document.documentElement).getPropertyValue(arguments[0]).trim()"
# Whether the element under the middle of the first match is that element or inside it: nothing
# is drawn over it.
ON_TOP = """
const e = document.querySelector(arguments[0]), r = e.getBoundingClientRect();
const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
return hit !== null && (hit === e || e.contains(hit));
"""
# The relative luminance contrast of two computed colours "rgb(r, g, b)".
CONTRAST = """
const [a, b] = [arguments[0], arguments[1]].map((c) => c.match(/\\d+(\\.\\d+)?/g).slice(0, 3).map(Number));
const lum = (rgb) => rgb.map((v) => v / 255).map((v) => v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)
  .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
return (hi + 0.05) / (lo + 0.05);
"""
# How wide the field's placeholder is in its font, beside the room its box gives the text.
PLACEHOLDER_ROOM = """
const e = document.querySelector(arguments[0]), s = getComputedStyle(e);
const context = document.createElement('canvas').getContext('2d');
context.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
const room = e.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
return {text: context.measureText(e.placeholder).width, room};
"""
# Each drop-down under the first match, with how it and its first option are drawn.
DROP_DOWNS = """
return [...document.querySelector(arguments[0]).querySelectorAll('select')].map((e) => {
  const s = getComputedStyle(e), o = e.options.length > 0 ? getComputedStyle(e.options[0]) : s;
  return {name: e.className, appearance: s.getPropertyValue('-webkit-appearance') || s.appearance,
          color: s.color, background: s.backgroundColor, optionColor: o.color, optionBackground: o.backgroundColor};
});
"""
# The elements matching a selector whose text runs past their box, with their text.
CUT_TEXTS = """
return [...document.querySelectorAll(arguments[0])].filter((e) => e.scrollWidth > e.clientWidth)
  .map((e) => `${e.textContent.trim()} (${e.scrollWidth} > ${e.clientWidth})`);
"""


def opaque(colour):
    """A computed colour without transparency: "rgb(…)", or "rgba(…, 1)"."""
    return colour.startswith("rgb(") or (colour.startswith("rgba(") and colour.rstrip(")").endswith(", 1"))


# Answers once the page has drawn two more frames.
FRAMES = "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"


class LookCase(JourneyCase):
    @classmethod
    def launch_with_note(cls, title, text):
        """The window on the default vault with a tag in the default colour and one note more."""
        # The lists are read when the vault opens, so the note and the tag are made before.
        first = cls.launch()
        first.call("create_tag", {"name": "idea", "color": "#cdd6f4"})
        note = first.call("create_note", {"title": title, "parentId": None})
        first.call("update_note", {"id": note, "title": title, "content": text})
        first.close()
        cls.app = cls.launch()
        # Start-up has shown the vault: its rows are in the tree.
        cls.app.wait_for("return document.querySelectorAll('.tree-row').length === 2")

    def screenshot(self, name):
        # The window's picture trails the page by a frame or more: the last change must be drawn.
        self.app.session.execute_async(FRAMES)
        time.sleep(0.5)
        path = self.app.session.screenshot(os.path.join(app.artifacts_dir(), f"look-{name}.png"))
        self.assertGreater(os.path.getsize(path), 1000)

    def style(self, css):
        self.shows(css)
        return self.app.session.execute(STYLE, css)

    def contrast(self, a, b):
        return self.app.session.execute(CONTRAST, a, b)

    def assert_no_boxed_glyphs(self, css, expected=()):
        answer = self.app.session.execute(BOXED_GLYPHS, css)
        self.assertTrue(answer["boxDraws"], "the missing-glyph box draws nothing: the check would pass blind")
        for glyph in expected:
            self.assertIn(glyph, answer["checked"])
        self.assertEqual(answer["boxes"], [], f"glyphs under {css} drawn as the missing-glyph box")

    def assert_themed_drop_downs(self, css, count):
        """Every drop-down under `css` drawn by the theme, closed and open, in readable colours."""
        drop_downs = self.app.session.execute(DROP_DOWNS, css)
        self.assertEqual(len(drop_downs), count, drop_downs)
        for look in drop_downs:
            self.assertEqual(look["appearance"], "none", f"the toolkit draws {look['name']}")
            for text, ground in (("color", "background"), ("optionColor", "optionBackground")):
                self.assertTrue(opaque(look[ground]), look)
                self.assertGreaterEqual(self.contrast(look[text], look[ground]), 4.5, look)

    def assert_texts_fit(self, css):
        self.shows(css)
        self.assertEqual(self.app.session.execute(CUT_TEXTS, css), [], f"texts cut in {css}")

    def assert_opaque_with_border(self, css):
        look = self.style(css)
        self.assertTrue(opaque(look["background"]), f"{css} is see-through: {look['background']}")
        self.assertEqual(look["background"], BACKGROUND)
        self.assertNotEqual(look["border"], "0px")


class LookTest(LookCase):
    """The default vault with a note that holds a heading, code and a tag in the default colour."""

    @classmethod
    def start(cls):
        cls.launch_with_note("Look", NOTE_TEXT)

    def open_note(self):
        self.click_row("Look")
        self.shows(".milkdown .ProseMirror .tsl-tag-chip")
        self.shows(".milkdown .milkdown-code-block .cm-line")

    def test_the_page_is_drawn_in_the_default_dark_theme(self):
        body = self.style("body")
        self.assertEqual((body["background"], body["color"]), (BACKGROUND, TEXT))
        self.assertEqual(body["font"], '-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif')
        # Text is selected only where it is edited.
        self.assertEqual(body["select"], "none")
        self.assertEqual(self.style(".create-panel__title")["select"], "text")
        self.assertEqual(self.app.session.execute(ROOT_VARIABLE, "--color-accent"), "#89b4fa")
        self.assertEqual(self.app.session.execute(ROOT_VARIABLE, "--z-popups"), "1400")
        self.assertEqual(self.style(".system-toolbar")["background"], "rgb(24, 24, 37)")  # #181825

    def test_the_page_fits_the_window_and_does_not_scroll(self):
        self.open_note()
        sizes = self.app.session.execute(
            "const s = document.scrollingElement; window.scrollTo(0, 10000);"
            "return {scrolled: s.scrollTop, height: s.scrollHeight, window: innerHeight}")
        self.assertEqual(sizes["scrolled"], 0)
        self.assertEqual(sizes["height"], sizes["window"])
        toolbar = self.style(".system-toolbar")
        self.assertEqual(toolbar["top"], 0)
        self.assertGreater(toolbar["height"], 24)

    def test_the_tree_with_a_note_open(self):
        self.open_note()
        row = self.style(".tree-row.selected")
        self.assertEqual(row["background"], "rgb(69, 71, 90)")  # #45475a
        self.assertIn(ACCENT, row["shadow"])
        self.assertNotEqual(self.style(".tree-row:not(.selected)")["background"], row["background"])

        track = self.style(".auto-checkpoint-control__track")
        self.assertGreater(track["width"], 10)
        self.assertGreater(track["height"], 6)
        self.assertEqual(track["background"], ACCENT, "a new note's autocheckpoints are on")

        chip = self.style(".milkdown .tsl-tag-chip")
        editor = self.style(".milkdown")
        self.assertGreater(self.contrast(chip["color"], editor["background"]), 4.5)
        line = self.style(".milkdown .milkdown-code-block .cm-line span, .milkdown .milkdown-code-block .cm-line")
        block = self.style(".milkdown .milkdown-code-block")
        self.assertGreater(self.contrast(line["color"], block["background"]), 4.5)

        room = self.app.session.execute(PLACEHOLDER_ROOM, ".create-panel__title")
        self.assertLessEqual(room["text"], room["room"])
        self.assert_no_boxed_glyphs(".note-sidebar", expected=["⠿", "✕"])
        self.assert_no_boxed_glyphs(".note-editor", expected=["ℹ"])
        self.screenshot("tree-with-note")

    def test_the_toolbar_draws_every_glyph(self):
        self.assert_no_boxed_glyphs(".system-toolbar", expected=["🔍", "🗄"])

    def test_the_database_menu_is_opaque_over_the_tree(self):
        self.click(".db-switcher")
        try:
            self.assert_opaque_with_border(".vault-menu")
            self.assertTrue(self.app.session.execute(ON_TOP, ".vault-menu__new"))
            self.assert_no_boxed_glyphs(".vault-menu")
            self.screenshot("database-menu")
        finally:
            self.app.session.execute("document.querySelector('.db-switcher').click()")
        self.assertTrue(self.app.wait_for(HIDES, ".vault-menu"))


class UnlockLookTest(LookCase):
    """A vault with a passphrase, so that the window starts with the unlock dialog."""

    @classmethod
    def start(cls):
        first = cls.launch()
        sealed = os.path.join(cls.data_dir, "sealed.vault")
        first.call("create_new_vault", {"name": "Sealed", "path": sealed, "passphrase": "open sesame"})
        first.close()
        cls.app = cls.launch()

    def test_the_unlock_dialog(self):
        self.assert_opaque_with_border(".passphrase-modal .vault-modal")
        overlay = self.style(".vault-modal-overlay")
        self.assertNotEqual(overlay["background"], "rgba(0, 0, 0, 0)")
        for button in (".vault-modal__action--primary", ".vault-modal__action:not(.vault-modal__action--primary)"):
            self.assertTrue(self.app.session.execute(ON_TOP, f".passphrase-modal {button}"), button)
        self.assert_no_boxed_glyphs(".passphrase-modal", expected=["🔒"])

        self.type_into(".passphrase-modal__passphrase", "wrong")
        self.click(".passphrase-modal button[type=submit]")
        self.assertEqual(self.style(".passphrase-modal .vault-modal__error")["color"], ERROR)
        primary = self.style(".vault-modal__action--primary")
        self.assertEqual(primary["background"], ACCENT)
        self.screenshot("unlock-dialog")


if __name__ == "__main__":
    unittest.main()
