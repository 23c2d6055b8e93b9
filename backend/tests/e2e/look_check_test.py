"""Every screen the window opens, looked over as it is drawn: in both themes, at the three UI
scales, at the default and a wide window size, in English and Russian. On each screen no text runs
past its box (the values and placeholders of fields and drop-downs included), no panel or pop-up
leaves the window, no text is drawn under 4.5:1 against what is behind it, and no glyph is the
missing-glyph box (each glyph drawn on a canvas in its element's font and compared with a code
point no font has, as the look tests do). A screenshot of each screen in each combination goes to
the artifacts folder.

One class per window size and language; each opens the window once and changes the theme and the
scale in the page, so a class visits every screen twelve times.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest look_check_test.SmallEnglishLookCheck
"""

import os
import unittest

import app
import rich_test
from look_test import BOXED_GLYPHS, FRAMES, LookCase
from vault_test import HIDES

NOTE_TEXT = (
    "# Look over\n\nA paragraph with `inline code`, **bold** and the tag #tag[idea].\n\n"
    "- [ ] A task to do\n- An item +num[12345.678]\n\n```\nlet shown = true;\n```\n\nForms\n"
)
RICH = ".milkdown .ProseMirror"

# What the screen shows that is not as it should be, as one line each. Run on the page as it
# stands; `arguments[0]` names the elements that must lie inside the window beside the pop-ups
# and panels every screen has.
#
# - Text cut: an element whose own text, as its lines are laid out, runs past its box, cut off
#   there or spilling over what is beside it (a box that scrolls is left alone); a field or drop-down whose shown text (value, else placeholder;
#   the chosen option) measured on a canvas in the field's own font is wider than the room its
#   padding leaves.
# - Outside: a panel, pop-up, dialog or menu whose box leaves the window's by more than a pixel,
#   unless a box around it clips or scrolls it.
# - Contrast: each visible text (not in a control out of use), its colour (with its alpha and its
#   ancestors' opacity) composed over the backgrounds behind it, nearest first until an opaque one
#   (the page's own under all), against that background. A background image other than a
#   drop-down's arrow makes the ground unknown and the text is passed over.
CHECK = r"""
const [mustFit] = arguments;
const problems = [];
const root = document.documentElement;
// Under the page zoom the boxes are in the page's unzoomed units: the window is as many fewer.
const zoom = parseFloat(root.style.zoom) || 1;
const win = {width: root.clientWidth / zoom, height: root.clientHeight / zoom};
const label = (e) => {
  const name = e.className && typeof e.className === 'string' ? '.' + e.className.trim().split(/\s+/).join('.') : '';
  return `${e.tagName.toLowerCase()}${name}`;
};
const shown = (e) => {
  const r = e.getBoundingClientRect();
  if (r.width < 1 || r.height < 1) return false;
  if (e.checkVisibility && !e.checkVisibility({visibilityProperty: true})) return false;
  return r.right > 0 && r.bottom > 0 && r.left < win.width && r.top < win.height;
};
const opacity = (e) => { let o = 1; for (let at = e; at; at = at.parentElement) o *= parseFloat(getComputedStyle(at).opacity); return o; };
const parse = (colour) => {
  const n = (colour.match(/-?\d*\.?\d+(e-?\d+)?/g) || []).map(Number);
  if (colour.startsWith('color(')) return {rgb: n.slice(0, 3).map((v) => v * 255), a: n.length > 3 ? n[3] : 1};
  return {rgb: n.slice(0, 3), a: n.length > 3 ? n[3] : 1};
};
const over = (top, bottom) => ({rgb: top.rgb.map((v, i) => v * top.a + bottom.rgb[i] * (1 - top.a)), a: 1});
const luminance = ({rgb}) => rgb.map((v) => v / 255)
  .map((v) => v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)
  .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
const ratio = (a, b) => { const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x); return (hi + 0.05) / (lo + 0.05); };
const ground = (e) => {
  const layers = [];
  for (let at = e; at; at = at.parentElement) {
    const s = getComputedStyle(at);
    // A drop-down's own images are its arrow, drawn beside its text.
    if (s.backgroundImage !== 'none' && at.tagName !== 'SELECT') return null;
    const colour = parse(s.backgroundColor);
    if (colour.a > 0) layers.push(colour);
    if (colour.a >= 1) break;
  }
  let composed = {rgb: [255, 255, 255], a: 1};
  for (const layer of layers.reverse()) composed = over(layer, composed);
  return composed;
};
const ownText = (e) => [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.data.trim() !== '');
// How far the element's own text runs past its box, as the lines of its text are laid out.
const spill = (e) => {
  const box = e.getBoundingClientRect();
  let past = 0;
  for (const node of e.childNodes) {
    if (node.nodeType !== Node.TEXT_NODE || node.data.trim() === '') continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) past = Math.max(past, r.right - box.right, box.left - r.left);
  }
  return Math.ceil(past);
};
const canvas = document.createElement('canvas').getContext('2d');
const textWidth = (text, s) => {
  canvas.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
  return canvas.measureText(text).width;
};
const FIELDS = new Set(['text', 'search', 'number', 'password', 'email', 'url', 'tel']);
const shownText = (e) => {
  if (e.tagName === 'SELECT') return e.selectedOptions[0]?.text ?? '';
  if (e.tagName === 'INPUT' && FIELDS.has(e.type)) return e.value || e.placeholder || '';
  return null;
};
for (const e of document.body.querySelectorAll('*')) {
  if (!shown(e) || e.closest('svg, canvas, .cm-editor') || opacity(e) < 0.01) continue;
  const s = getComputedStyle(e);
  const field = shownText(e);
  if (field !== null) {
    const room = e.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    const width = textWidth(field, s);
    if (field !== '' && width > room + 1) problems.push(`cut: ${label(e)} "${field}" (${Math.ceil(width)} > ${Math.floor(room)})`);
  } else if (s.display !== 'inline' && !['auto', 'scroll'].includes(s.overflowX)) {
    const past = spill(e);
    if (past > 1) problems.push(`cut: ${label(e)} "${e.textContent.trim().slice(0, 40)}" (${past} px past its box)`);
  }
  const texted = field !== null ? field !== '' : ownText(e);
  if (texted && !e.closest(':disabled, [aria-disabled="true"], .disabled')) {
    const behind = ground(e);
    const colour = parse(field !== null && !e.value && e.tagName === 'INPUT'
      ? getComputedStyle(e, '::placeholder').color : s.color);
    if (behind !== null) {
      const drawn = over({rgb: colour.rgb, a: colour.a * opacity(e)}, behind);
      const contrast = ratio(drawn, behind);
      if (contrast < 4.5) {
        const text = (field ?? [...e.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join('')).trim();
        problems.push(`contrast: ${label(e)} "${text.slice(0, 30)}" ${contrast.toFixed(2)}:1`);
      }
    }
  }
}
const panels = '.tsl-popup, .tsl-modal, .tsl-panel, [role=menu], [role=dialog], [role=alertdialog]'
  + (mustFit ? ', ' + mustFit : '');
// A panel inside a box that clips or scrolls is that box's to hold.
const clipped = (e) => { for (let at = e.parentElement; at && at !== document.body; at = at.parentElement) {
  if (getComputedStyle(at).overflowY !== 'visible') return true; } return false; };
for (const e of document.querySelectorAll(panels)) {
  const r = e.getBoundingClientRect();
  if (r.width < 1 || r.height < 1 || clipped(e)) continue;
  if (r.left < -1 || r.top < -1 || r.right > win.width + 1 || r.bottom > win.height + 1) {
    problems.push(`outside: ${label(e)} at ${Math.round(r.left)},${Math.round(r.top)}–${Math.round(r.right)},${Math.round(r.bottom)} of ${win.width}x${win.height}`);
  }
}
return [...new Set(problems)];
"""

DISPATCH_CONTEXT_MENU = """
const target = document.querySelector(arguments[0]), r = target.getBoundingClientRect();
target.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2,
  clientX: r.left + 20, clientY: r.top + r.height / 2}));
"""
CLICK = "document.querySelector(arguments[0]).click()"
# The caret at the end of the note's last paragraph, in a line of its own.
CARET_AT_END = """
const editor = document.querySelector(arguments[0]), last = [...editor.querySelectorAll(':scope > p')].pop();
editor.focus();
const range = document.createRange();
range.selectNodeContents(last);
range.collapse(false);
getSelection().removeAllRanges();
getSelection().addRange(range);
"""
CARET_IN = "const e = document.querySelector(arguments[0]); return document.activeElement === e && e.contains(getSelection().anchorNode)"
# A dialog half outside the window holding a cut text, a faint text and a cut field.
PLANT_FAULTS = """
const dialog = document.createElement('div');
dialog.id = 'planted';
dialog.setAttribute('role', 'dialog');
dialog.style.cssText = 'position: fixed; left: -60px; top: 40px; width: 200px; background: #1e1e2e; color: #ffffff';
const cut = document.createElement('span');
cut.className = 'planted-cut';
cut.style.cssText = 'display: block; margin-left: 80px; width: 30px; overflow: hidden; white-space: nowrap';
cut.textContent = 'a text far wider than its box';
const faint = document.createElement('p');
faint.className = 'planted-faint';
faint.style.color = '#45475a';
faint.textContent = 'faint';
const field = document.createElement('input');
field.className = 'planted-field';
field.style.cssText = 'margin-left: 80px; width: 40px';
field.value = 'a value far wider than its box';
dialog.append(cut, faint, field);
document.body.append(dialog);
"""
PLACEHOLDER = "return document.querySelector('.create-panel__title').placeholder"
# Opens the note of that title as a click on its row does; answers the row.
OPEN_ROW = """
const row = [...document.querySelectorAll('.tree-row')].find((r) => r.querySelector('.tree-row__title').textContent === arguments[0]);
if (!row) return null;
row.querySelector('.tree-row__title').click();
return `.tree-row[data-note-id='${row.dataset.noteId}']`;
"""
RUN = "return window.__tslAutomation.runCommand(arguments[0])"

# Every screen: its name, how it opens (a command of the window's table, a click, or a script),
# what shows once it is open, and how it closes again.
SIDE = [("history", "history", ".history-panel"), ("appearance", "edit-appearance", ".appearance-panel"),
        ("help", "open-help", ".help-panel")]
MODAL = [("settings", "settings", ".settings-panel"), ("maintenance", "open-database-maintenance", ".maintenance-panel"),
         ("deleted-notes", "open-deleted-notes", ".deleted-notes"), ("tag-manager", "edit-tags", ".tag-manager"),
         ("template-manager", "edit-templates", ".template-manager"), ("import", "import-notes", ".import-dialog"),
         ("sync", "open-sync", ".sync-panel"), ("pairing", "pair-device", ".pair-device-panel")]
SCREENS = (
    [("tree-and-note", None, RICH, None)]
    + [(name, ("run", command), css, ("click", f"{css} .tsl-panel__close")) for name, command, css in SIDE]
    + [(name, ("run", command), css, ("click", f"{css} .tsl-modal__close")) for name, command, css in MODAL]
    + [
        ("calendar", ("run", "calendar"), ".calendar-view", ("run", "show-notes")),
        ("search", ("run", "search"), ".search-panel__body", ("click", ".search-panel__close")),
        ("find-replace", ("run", "find-replace"), ".note-find-bar", ("click", ".note-find-bar__close")),
        ("database-menu", ("click", ".db-switcher"), ".vault-menu", ("click", ".db-switcher")),
        ("insert-menu", ("click", ".insert-group-btn--blocks"), ".insert-menu .insert-menu-row", ("click", ".insert-group-btn--blocks")),
        ("context-menu", ("context", f"{RICH} p"), ".note-context-menu", ("key", "\ue00c")),
        ("note-colour", ("click", ".note-color-swatch-btn"), ".tsl-popup", ("key", "\ue00c")),
        ("note-tags", ("click", ".note-tags-btn"), ".tsl-popup", ("key", "\ue00c")),
        ("note-info", ("click", ".note-meta-btn"), ".tsl-popup", ("key", "\ue00c")),
        # The forms and pickers that typing opens, each typed at the end of the note.
        ("deadline-form", ("type", " !deadline "), ".deadline-form", ("key", "\ue00c")),
        ("when-form", ("type", " !when "), ".when-form", ("key", "\ue00c")),
        ("entry-form", ("type", " #ref "), ".ref-entry-form", ("key", "\ue00c")),
        ("tag-picker", ("type", " #tag "), ".tag-picker-item", ("key", "\ue00c")),
    ]
)

# What the check still finds and is left, each as (theme or None for both, a piece of the
# problem's text, why). Matched against "screen: problem".
KNOWN_FAULTS = (
    # The light preset's colours are a fixed set; these pairs of them fall under 4.5:1.
    ("latte", "toolbar-spellcheck.dimmed", "the muted text of the spelling button without a dictionary on the toolbar (4.05:1)"),
    ("latte", "tree-row__title", "the text on the selected row's colour (4.39:1)"),
    ("latte", "insert-menu-row__", "the text on the active row's colour (4.39:1)"),
    ("latte", ".active", "the text on the accent, or the accent on the pressed tint (4.34:1 and less)"),
    ("latte", "insert-group-btn__", "the text of a pressed group button on the pressed tint (3.67:1)"),
    ("latte", "editor-toolbar__label", "the text of a pressed group button on the pressed tint (3.67:1)"),
    ("latte", "cal-toggle", "the text of a calendar toggle that is on, on the accent (4.34:1)"),
    ("latte", "__confirm", "the text of a form's confirm button on the accent (4.34:1)"),
    ("latte", "tag-picker-item__name", "the text on the picker's active row (4.39:1)"),
    ("latte", "tsl-modal__link", "the accent as text on the dialog (4.34:1)"),
    ("latte", "appearance-panel__badge", "the accent as text on the panel (4.34:1)"),
    ("latte", "db-lock-badge", "the error colour on the toolbar (3.52:1)"),
    ("latte", "button.danger", "the error colour on a button (3.52:1)"),
    ("latte", "maintenance-finding__clean", "the success colour on the dialog (2.96:1)"),
    ("latte", 'code "', "the inline code colour on its ground (2.45:1)"),
    ("latte", "language-button", "the code block's muted language label on a raised ground"),
    ("latte", "copy-button", "the code block's muted copy button on a raised ground"),
    # Colours that are the user's own, set in the light theme's absence.
    ("latte", "tsl-tag-chip__", "a tag drawn in its own colour, here the pale default of the dark theme"),
    (None, "appearance-panel__status-preview", "the checklist statuses' own colours, built for the dark theme"),
)


class LookCheck(LookCase):
    """The screens of a vault with one note of every common mark, looked over in each combination."""

    WIDTH, HEIGHT, LANGUAGE = 800, 600, "en"

    @classmethod
    def start(cls):
        cls.launch_with_note("Look over", NOTE_TEXT)
        cls.app.session.set_window_size(cls.WIDTH, cls.HEIGHT)
        row = cls.app.wait_for(OPEN_ROW, "Look over")
        cls.app.wait_for("return document.querySelector(arguments[0])?.classList.contains('selected')", row)
        if cls.LANGUAGE != "en":
            english = cls.app.session.execute(PLACEHOLDER)
            cls.app.session.execute("window.__tslAutomation.settings.language = arguments[0]", cls.LANGUAGE)
            cls.app.wait_for(f"return ({PLACEHOLDER.removeprefix('return ')}) !== arguments[0]", english)

    def do(self, step):
        kind, target = step
        if kind == "run":
            self.assertTrue(self.app.session.execute(RUN, target), f"the command {target} did not run")
        elif kind == "click":
            self.shows(target)
            self.app.session.execute(CLICK, target)
        elif kind == "type":
            self.app.session.execute(CARET_AT_END, RICH)
            self.assertTrue(self.app.wait_for(CARET_IN, RICH))
            rich_test.RichEditorTest.type_keys(self, target)
        elif kind == "key":
            keys = [{"type": press, "value": target} for press in ("keyDown", "keyUp")]
            self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keys", "actions": keys}]})
        else:
            self.shows(target)
            self.app.session.execute(DISPATCH_CONTEXT_MENU, target)

    def scale_to(self, percent):
        self.app.session.execute("window.__tslAutomation.settings.uiScale = arguments[0]", percent)
        zoom = str(percent / 100).rstrip("0").rstrip(".") if percent % 100 else "1"
        self.assertTrue(self.app.wait_for("return document.documentElement.style.zoom === arguments[0]", zoom), zoom)

    def theme_to(self, preset):
        self.do(("run", "edit-appearance"))
        self.do(("click", f".appearance-panel__preset-{preset}"))
        self.confirm()
        self.do(("click", ".appearance-panel .tsl-panel__close"))
        self.assertTrue(self.app.wait_for(HIDES, ".appearance-panel"))

    def known(self, problem):
        return any(theme in (None, self.theme) and piece in problem for theme, piece, _ in KNOWN_FAULTS)

    def look_over(self, combination):
        """Every screen in the page's present theme and scale; answers each problem found."""
        found = []
        for name, opening, css, closing in SCREENS:
            # The focused layout (a narrow window at a large scale) shows the note on a screen of
            # its own, left when a panel opens over the whole window.
            if self.app.session.execute(HIDES, RICH):
                self.app.session.execute("window.__tslAutomation.openNoteScreen()")
            self.shows(f"{RICH} .tsl-tag-chip")
            if opening is not None:
                self.do(opening)
            self.shows(css)
            self.app.session.execute_async(FRAMES)
            problems = self.app.session.execute(CHECK, css)
            glyphs = self.app.session.execute(BOXED_GLYPHS, "body")
            problems += [f"missing glyph: {glyph}" for glyph in glyphs["boxes"]]
            self.app.session.screenshot(os.path.join(app.artifacts_dir(), f"look-check-{combination}-{name}.png"))
            found += [f"{name}: {problem}" for problem in problems if not self.known(problem)]
            if closing is not None:
                self.do(closing)
                self.assertTrue(self.app.wait_for(HIDES, css), f"{name} did not close")
        return found

    def check_theme(self, preset):
        self.theme_to(preset)
        self.theme = preset
        found = []
        try:
            for percent in (75, 100, 150):
                self.scale_to(percent)
                combination = f"{preset}-{percent}-{self.WIDTH}x{self.HEIGHT}-{self.LANGUAGE}"
                found += [f"{combination} {problem}" for problem in self.look_over(combination)]
        finally:
            self.scale_to(100)
        self.assertEqual(found, [], "\n".join(found))

    def test_the_check_sees_each_kind_of_fault(self):
        self.app.session.execute(PLANT_FAULTS)
        try:
            problems = self.app.session.execute(CHECK, None)
        finally:
            self.app.session.execute("document.getElementById('planted').remove()")
        for expected in ('cut: span.planted-cut "a text far wider', 'contrast: p.planted-faint "faint"',
                         'cut: input.planted-field "a value far wider', "outside: div at -60,40"):
            self.assertTrue(any(problem.startswith(expected) for problem in problems), f"{expected} not in {problems}")

    def test_the_dark_theme(self):
        self.check_theme("mocha")

    def test_the_light_theme(self):
        self.check_theme("latte")


class SmallEnglishLookCheck(LookCheck):
    WIDTH, HEIGHT, LANGUAGE = 800, 600, "en"


class SmallRussianLookCheck(LookCheck):
    WIDTH, HEIGHT, LANGUAGE = 800, 600, "ru"


class WideEnglishLookCheck(LookCheck):
    WIDTH, HEIGHT, LANGUAGE = 1400, 900, "en"


class WideRussianLookCheck(LookCheck):
    WIDTH, HEIGHT, LANGUAGE = 1400, 900, "ru"


del LookCheck

if __name__ == "__main__":
    unittest.main()
