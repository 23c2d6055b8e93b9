"""Typing while the find bar is open, in the real window: each keystroke into a note of 100 KB
with a query that matches hundreds of times, from the key to the frame painted after it, in the
rich and the raw view; beside the same keys with find closed in the same note, and the bare
floor, the same keys typed into a bare text area. Then Replace All over 5,000 matches in a note
of about 160 KB, from the click to the frame painted after it, in the rich view beside the raw
view (its floor) and a plain string replace of the same text.

  /usr/bin/python3 find_bench.py <tessaline>
"""

import os
import statistics
import sys

import webdriver
from editor_bench import BARE_AREA, app_with_notes, big_markdown, p95, type_keys

SIZE = 100_000
QUERY = "text"
# The last whole section big_markdown writes into SIZE bytes (the text is cut inside the last).
LAST_WHOLE = big_markdown(SIZE).count("## Section") - 1
CONTROL = "\ue009"
HOME = "\ue011"

OPEN_ROW = ("const row = [...document.querySelectorAll('.tree-row__title')].find((e) => e.textContent === arguments[0]);"
            "row?.click(); return row !== undefined;")
COUNT = ("const c = document.querySelector('.note-find-bar__count');"
         "return c && / of \\d{3,}$/.test(c.textContent) && c.textContent")


def keys(run, *chord):
    actions = [{"type": "keyDown", "value": key} for key in chord] + [{"type": "keyUp", "value": key} for key in reversed(chord)]
    run.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    run.session._call("DELETE", "/actions")


def typing(run, editor, with_find):
    """Per-key milliseconds typed at the top of the shown editor, with find open on the query or closed."""
    run.session.click(run.session.find(editor))
    if with_find:
        keys(run, CONTROL, "f")
        if not run.wait_for("return document.querySelector('.note-find-bar__query') !== null"):
            raise RuntimeError("Ctrl+F never opened the find bar")
        element = run.session.find(".note-find-bar__query")
        run.session._call("POST", f"/element/{element}/value", {"text": QUERY})
        counted = run.wait_for(COUNT)
        if not counted:
            raise RuntimeError("the find bar never counted the matches")
        print(f"find in the {editor} view: {counted}")
        run.session.click(run.session.find(editor))
    keys(run, CONTROL, HOME)
    times = type_keys(run, editor)
    if with_find:
        keys(run, "\ue00c")
    return times


def spread(times):
    return f"95th percentile {p95(times):.1f} ms, median {statistics.median(times):.1f} ms"


REPLACED = 5_000
NEEDLE = "needle"
REPLACE_NOTE = "\n\n".join(f"Line {i} holds a {NEEDLE} here." for i in range(REPLACED)) + "\n"
# The click on Replace All to the frame painted after it.
TIMED_REPLACE_ALL = """
const done = arguments[0];
const start = performance.now();
document.querySelector('.note-find-bar__replace-all').click();
requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
"""
STRING_REPLACE = """
const [text, needle] = arguments;
const start = performance.now();
const replaced = text.replaceAll(needle, 'pin');
return [performance.now() - start, replaced.length];
"""


def replace_all(run, title, editor, mode):
    """Milliseconds of one Replace All over every match of NEEDLE in the note `title`, in the view `mode`."""
    if not run.wait_for(OPEN_ROW, title):
        raise RuntimeError(f"the row of {title!r} never showed")
    run.session.execute(f"document.querySelector({mode!r}).click()")
    # The rich view reads a big text in pieces; the raw view draws only the lines in sight.
    shown = f"?.textContent.includes('Line {REPLACED - 1} holds')" if editor == ".ProseMirror" else " !== null"
    if not run.wait_for(f"return document.querySelector({editor!r}){shown}"):
        raise RuntimeError(f"{title!r} never showed whole")
    run.session.click(run.session.find(editor))
    keys(run, CONTROL, "f")
    if not run.wait_for("return document.querySelector('.note-find-bar__query') !== null"):
        raise RuntimeError("Ctrl+F never opened the find bar")
    query = run.session.find(".note-find-bar__query")
    run.session._call("POST", f"/element/{query}/value", {"text": NEEDLE})
    if not run.wait_for(f"const c = document.querySelector('.note-find-bar__count'); return c && c.textContent.endsWith(' of {REPLACED}')"):
        raise RuntimeError("the find bar never counted every match")
    run.session.execute("document.querySelector('.note-find-bar__toggle').click()")
    if not run.wait_for("return document.querySelector('.note-find-bar__replacement') !== null"):
        raise RuntimeError("the replace row never showed")
    replacement = run.session.find(".note-find-bar__replacement")
    run.session._call("POST", f"/element/{replacement}/value", {"text": "pin"})
    ms = run.session.execute_async(TIMED_REPLACE_ALL)
    if not run.wait_for(f"return !document.querySelector({editor!r}).textContent.includes({NEEDLE!r})"):
        raise RuntimeError(f"Replace All left matches in the {editor} view")
    keys(run, "\ue00c")
    return ms


def replace_all_figures(headless):
    run, _ids = app_with_notes(headless, (("Replace rich", REPLACE_NOTE), ("Replace raw", REPLACE_NOTE)))
    rich = replace_all(run, "Replace rich", ".ProseMirror", ".toolbar-mode-milkdown")
    raw = replace_all(run, "Replace raw", ".cm-content", ".toolbar-mode-raw")
    string_ms, _length = run.session.execute(STRING_REPLACE, REPLACE_NOTE, NEEDLE)
    run.close()
    print(f"Replace All of {REPLACED} matches in a note of {len(REPLACE_NOTE) // 1000} KB, to its frame painted: "
          f"rich view {rich:.0f} ms ({rich / raw:.2f}x the floor); the floor, the raw view: {raw:.0f} ms; "
          f"a plain string replace of the same text: {string_ms:.1f} ms")


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with webdriver.headless_driver() as headless:
        run, _ids = app_with_notes(headless, (("Big text", big_markdown(SIZE)),))
        figures = {}
        if not run.wait_for(OPEN_ROW, "Big text"):
            raise RuntimeError("the note's row never showed")
        for view, editor, mode in (("rich", ".ProseMirror", ".toolbar-mode-milkdown"), ("raw", ".cm-content", ".toolbar-mode-raw")):
            run.session.execute(f"document.querySelector({mode!r}).click()")
            # The rich view reads a big text in pieces: it is all in once its last section shows.
            # The raw view draws only the lines in sight.
            shown = f"?.textContent.includes('quoted {LAST_WHOLE}')" if view == "rich" else " !== null"
            if not run.wait_for(f"return document.querySelector({editor!r}){shown}"):
                raise RuntimeError(f"the note never showed whole in the {view} view")
            figures[view] = (typing(run, editor, True), typing(run, editor, False))
        run.session.execute(BARE_AREA)
        bare = type_keys(run, "#tsl-bench-area")
        run.close()
    for view, (found, closed) in figures.items():
        print(f"a keystroke in the {view} view of a note of {SIZE // 1000} KB with find open on {QUERY!r}, to its frame "
              f"painted: {spread(found)} over {len(found)} keys (find closed in the same note: {spread(closed)}; "
              f"the bare floor, the same keys into a bare text area: {spread(bare)})")
    with webdriver.headless_driver() as headless:
        replace_all_figures(headless)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
