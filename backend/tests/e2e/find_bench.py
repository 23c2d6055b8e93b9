"""Typing while the find bar is open, in the real window: each keystroke into a note of 100 KB
with a query that matches hundreds of times, from the key to the frame painted after it, in the
rich and the raw view; beside the same keys with find closed in the same note, and the bare
floor, the same keys typed into a bare text area.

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
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
