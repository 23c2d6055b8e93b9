"""Replace All and the relation picker in the real window, over a vault of 5,005 notes.

- Replace All over 5,000 matches, from the click on its button to the frame painted after it, in
  a note of about 100 KB (two matches a paragraph) and in a 5,000-line list; in the rich view
  beside the raw view in the same run and window (its floor), and a plain string replace of the
  same text. Each round replaces the word and the next one puts it back; the figure is the median
  of the rounds, the ratio that of the medians.
- The relation picker: the space of "@rel " typed in the rich view, to the frame painted with the
  picker's rows; beside a plain space typed in the same place, to its frame.

  /usr/bin/python3 replace_bench.py <tessaline> <make_notes_vault>

With TSL_REPLACE_PROFILE=1 it also runs one more Replace All in the rich view of each note with
each part of the editor timed (rich_profile.js), and prints where its script time went.
"""

import os
import statistics
import subprocess
import sys

import app
import webdriver
import x11
from rich_bench import ratio_line

VAULT_NOTES = 5_000
TEXT_BYTES = 512
MATCHES = 5_000
ROUNDS = 5
PICKER_ROUNDS = 7
REPLACE_GOAL = 1.5
PICKER_GOAL_MS = 100
WORDS = ("needle", "pin")
CONTROL = "\ue009"
ESCAPE = "\ue00c"
END = "\ue010"

RICH = ".milkdown .ProseMirror"
RAW = ".cm-content"
MODES = {RICH: ".toolbar-mode-milkdown", RAW: ".toolbar-mode-raw"}
# Two matches in every paragraph of about 40 bytes: 5,000 matches in 100 KB.
TEXT_NOTE = "\n\n".join(f"Line {i}: a needle, and another needle." for i in range(MATCHES // 2)) + "\n"
LIST_NOTE = "".join(f"- item {i} holds a needle\n" for i in range(MATCHES))
NOTES = {"Replace text": TEXT_NOTE, "Replace list": LIST_NOTE}
# Text of each note's last line that no replacing changes.
LAST = {"Replace text": f"Line {MATCHES // 2 - 1}:", "Replace list": f"item {MATCHES - 1} holds"}

HAS_ROW = "return [...document.querySelectorAll('.tree-row__title')].some((e) => e.textContent === arguments[0])"
CLICK_ROW = ("const row = [...document.querySelectorAll('.tree-row__title')].find((e) => e.textContent === arguments[0]);"
             "row?.click(); return row !== undefined;")
# The view's editor shows the note: the rich view reads a big text in pieces, so it waits for the
# last line; the raw view draws only the lines in sight.
SHOWN = """
const [title, editor, last] = arguments;
const shown = document.querySelector(editor);
return document.querySelector('.title-input')?.value === title && shown !== null
  && (editor === '.cm-content' || shown.textContent.includes(last));
"""
# Types `text` into the find bar's input `field` as an input event would bring it, whenever the
# input does not hold it (the bar can be drawn anew under load), and answers whether the count
# reads `count` ('' for "n of total", or the text of no results).
FILL = """
const [field, text, total] = arguments;
const input = document.querySelector(field);
if (!input) return false;
if (input.value !== text) {
  input.value = text;
  input.dispatchEvent(new Event('input', {bubbles: true}));
  return false;
}
const count = document.querySelector('.note-find-bar__count')?.textContent ?? '';
return total === null ? count !== '' && !/ of /.test(count) : count.endsWith(` of ${total}`);
"""
# The click on Replace All to the frame painted after it: a frame's callbacks run before its
# paint, and the posted message arrives after it.
TIMED_REPLACE_ALL = """
const done = arguments[0];
const button = document.querySelector('.note-find-bar__replace-all');
const channel = new MessageChannel();
const start = performance.now();
channel.port1.onmessage = () => done(performance.now() - start);
button.click();
requestAnimationFrame(() => channel.port2.postMessage(0));
"""
STRING_REPLACE = """
const [text, needle, by] = arguments;
const start = performance.now();
const replaced = text.replaceAll(needle, by);
return [performance.now() - start, replaced.length];
"""
# The next space typed into the page, to the frame painted once `shows` matches an element (any
# frame for an empty selector).
SPACE_TIMED = """
const shows = arguments[0];
window.__spaceMs = null;
const channel = new MessageChannel();
let t0 = 0;
channel.port1.onmessage = () => (window.__spaceMs = performance.now() - t0);
const listener = (event) => {
  if (event.key !== ' ') return;
  document.removeEventListener('keydown', listener, true);
  t0 = event.timeStamp;
  const check = () => {
    if (shows === '' || document.querySelector(shows)) channel.port2.postMessage(0);
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
};
document.addEventListener('keydown', listener, true);
"""
PLACE_AT_END = """
const editor = document.querySelector(arguments[0]);
const last = editor.lastElementChild;
const range = document.createRange();
range.selectNodeContents(last);
range.collapse(false);
const selection = getSelection();
selection.removeAllRanges();
selection.addRange(range);
editor.focus();
return document.activeElement === editor;
"""


def keys(run, *chord):
    actions = [{"type": "keyDown", "value": key} for key in chord] + [{"type": "keyUp", "value": key} for key in reversed(chord)]
    run.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    run.session._call("DELETE", "/actions")


def must(answer, what):
    if not answer:
        raise RuntimeError(what)
    return answer


def open_in(run, title, editor):
    must(run.wait_for(CLICK_ROW, title), f"the row of {title!r} never showed")
    run.session.execute(f"document.querySelector({MODES[editor]!r}).click()")
    must(run.wait_for(SHOWN, title, editor, LAST[title]), f"{title!r} never showed whole in {editor}")


def open_replace_row(run, editor):
    run.session.click(run.session.find(editor))
    keys(run, CONTROL, "h")
    must(run.wait_for("return document.querySelector('.note-find-bar__replacement') !== null"), "Ctrl+H never opened the replace row")


def replace_once(run, editor, word, by, before_click=None):
    """Milliseconds of one Replace All of `word` by `by`, every match of it replaced."""
    must(run.wait_for(FILL, ".note-find-bar__query", word, MATCHES), f"the find bar never counted {MATCHES} of {word!r}")
    must(run.wait_for(FILL, ".note-find-bar__replacement", by, MATCHES), "the replacement never went in")
    if before_click:
        run.session.execute(before_click)
    ms = run.session.execute_async(TIMED_REPLACE_ALL)
    must(run.wait_for(FILL, ".note-find-bar__query", word, None), f"Replace All left matches of {word!r} in {editor}")
    must(run.wait_for(FILL, ".note-find-bar__query", by, MATCHES), f"Replace All did not give {MATCHES} of {by!r} in {editor}")
    return ms


def replace_rounds(run, title, editor):
    open_in(run, title, editor)
    open_replace_row(run, editor)
    times = []
    for round_index in range(ROUNDS):
        word, by = WORDS if round_index % 2 == 0 else WORDS[::-1]
        times.append(replace_once(run, editor, word, by))
    # An even count of rounds leaves the word replaced: one more brings it back for the next view.
    if ROUNDS % 2 == 1:
        replace_once(run, editor, *WORDS[::-1])
    keys(run, ESCAPE)
    return times


def profile_replace(run, title):
    """Script milliseconds of each timed part of the rich editor during one Replace All."""
    open_in(run, title, RICH)
    open_replace_row(run, RICH)
    with open(os.path.join(os.path.dirname(__file__), "rich_profile.js"), encoding="utf-8") as script:
        run.session.execute(script.read(), "rich")
    # Only what the click sets going is counted.
    total = replace_once(run, RICH, *WORDS, before_click="for (const name in window.__tslProfile) delete window.__tslProfile[name];")
    parts = run.session.execute("return window.__tslProfile")
    replace_once(run, RICH, *WORDS[::-1])
    keys(run, ESCAPE)
    print(f"one Replace All in {title} ({total:.0f} ms), script ms of each part:")
    for name, (ms, calls) in sorted(parts.items(), key=lambda item: -item[1][0]):
        if ms >= 5:
            print(f"  {ms:8.1f} ms {calls:6d}x {name}")


def picker_rounds(run):
    """The space of "@rel " to the picker's rows painted, and a plain space to its frame."""
    pid = run.session.browser_pid
    opened, plain = [], []
    must(run.wait_for(CLICK_ROW, "Picker note"), "the row of the picker note never showed")
    run.session.execute(f"document.querySelector({MODES[RICH]!r}).click()")
    must(run.wait_for(SHOWN, "Picker note", RICH, "Links"), "the picker note never showed")
    for _ in range(PICKER_ROUNDS):
        must(run.wait_for(PLACE_AT_END, RICH), "the caret never went into the picker note")
        # Each round on a new line of its own, as a relation starts a phrase.
        x11.type_text(run.display, pid, "\n@rel")
        run.session.execute(SPACE_TIMED, ".rel-picker__row")
        x11.type_text(run.display, pid, " ")
        opened.append(must(run.wait_for("return window.__spaceMs"), "the relation picker never showed its rows"))
        must(run.wait_for("return document.activeElement?.classList.contains('rel-picker__search')"), "the picker's search never took the focus")
        keys(run, ESCAPE)
        must(run.wait_for("return document.querySelector('.rel-picker') === null"), "Escape never closed the picker")
        must(run.wait_for(PLACE_AT_END, RICH), "the caret never came back to the picker note")
        run.session.execute(SPACE_TIMED, "")
        x11.type_text(run.display, pid, " ")
        plain.append(must(run.wait_for("return window.__spaceMs"), "a plain space never painted"))
    return opened, plain


def vault_app(headless, make_vault):
    """The application over a vault of VAULT_NOTES made notes and five of this benchmark's."""
    data_dir = os.path.join(headless.home, "tessaline-data")
    os.makedirs(data_dir)
    vault = os.path.join(data_dir, "tessaline.vault")
    subprocess.run([make_vault, vault, str(VAULT_NOTES), str(TEXT_BYTES)], check=True, timeout=webdriver.STEP_SECONDS)
    run = app.App(headless, data_dir)
    made = (("Small note", "small\n"), ("Picker note", "# Picker note\n\nLinks"), ("Relation target", "# Goals\n\nText\n"), *NOTES.items())
    for place, (title, content) in enumerate(made):
        note_id = run.call("create_note", {"title": title, "parentId": None})
        run.call("update_note", {"id": note_id, "title": title, "content": content})
        # First among the roots, so that their rows are on the tree's first screen.
        run.call("move_note", {"noteId": note_id, "newParentId": None, "newSortOrder": place})
    run.session.execute("location.reload()")
    must(run.wait_for(HAS_ROW, "Replace list"), "the notes never showed after the reload")
    return run, VAULT_NOTES + len(made)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with webdriver.headless_driver() as headless:
        run, notes = vault_app(headless, argv[2])
        figures = {}
        for title, text in NOTES.items():
            # The rich and the raw view take turns, so that a change in the machine's load falls on both.
            rich, raw = [], []
            for _ in range(2):
                rich += replace_rounds(run, title, RICH)
                raw += replace_rounds(run, title, RAW)
            string_ms = min(run.session.execute(STRING_REPLACE, text, WORDS[0], WORDS[1])[0] for _ in range(ROUNDS))
            figures[title] = (rich, raw, string_ms)
        opened, plain = picker_rounds(run)
        if os.environ.get("TSL_REPLACE_PROFILE") == "1":
            for title in NOTES:
                profile_replace(run, title)
        run.close()
    for title, (rich, raw, string_ms) in figures.items():
        size = f"{len(NOTES[title].encode()) // 1000} KB"
        print(ratio_line(f"Replace All of {MATCHES:,} matches in {title!r} ({size}) to its frame, rich view against the raw "
                         f"(median of {len(rich)}; the rich view {min(rich):.0f}-{max(rich):.0f} ms, the raw {min(raw):.0f}-{max(raw):.0f} ms; "
                         f"a plain string replace {string_ms:.0f} ms, the page's clock counting whole ms)",
                         statistics.median(rich), statistics.median(raw), REPLACE_GOAL), flush=True)
    picker_ms = statistics.median(opened)
    print(f"opening the relation picker in a vault of {notes:,} notes, the space of '@rel ' to its rows painted: "
          f"median {picker_ms:.0f} ms of {len(opened)} ({min(opened):.0f}-{max(opened):.0f}; goal {PICKER_GOAL_MS} ms: "
          f"{'met' if picker_ms <= PICKER_GOAL_MS else 'NOT met'}); a plain space in the same place: "
          f"median {statistics.median(plain):.0f} ms", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
