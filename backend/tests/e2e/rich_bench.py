"""The rich editor's figures in the real window: opening a note of 100 KB, and each keystroke
typed into a note of a 5,000-line nested list, from the key to the frame painted after it; each
beside a bare floor measured in the same run (the same text fetched and shown in a bare element;
the same keys typed into a bare text area holding the same text).

  /usr/bin/python3 rich_bench.py <tessaline>
"""

import os
import statistics
import sys

import editor_bench as raw
import webdriver

OPEN_GOAL_MS = 500
KEY_GOAL_MS = 16
LIST_LINES = 5000
# Fewer keys than the raw editor's run: each one waits for the driver, and the whole run for one answer.
KEYS = 40

OPENED = ("const t = document.querySelector('.title-input'), h = document.querySelector('.milkdown .ProseMirror h1');"
          "return t !== null && t.value === {title!r} && h !== null && h.textContent === {first!r};")
SMALL_SHOWN = ("const t = document.querySelector('.title-input'), p = document.querySelector('.milkdown .ProseMirror p');"
               "return t !== null && t.value === 'Small note' && p !== null && p.textContent === 'small';")


def nested_list(lines):
    """A bullet list of `lines` items nested up to four levels deep, under the heading '# List note'."""
    items = [f"{'  ' * (i % 4)}- item {i} with a few words" for i in range(lines)]
    return "# List note\n\n" + "\n".join(items) + "\n"


def open_figures(run, big_id):
    """Milliseconds of opening the big note, each after a small one was open, and their floors."""
    opened = OPENED.format(title="Big text", first="Big text")
    times, floors = [], []
    for _ in range(raw.OPEN_RUNS):
        run.session.execute(raw.CLICK_ROW, "Small note")
        if not run.wait_for(SMALL_SHOWN):
            raise RuntimeError("the small note never showed")
        times.append(run.session.execute_async(raw.TIMED, raw.CLICK_ROW.replace("arguments[0]", "'Big text'"), opened))
        floors.append(run.session.execute_async(raw.BARE_OPEN, big_id))
    return times, floors


def type_keys(run, css):
    """Per-key milliseconds of KEYS keys typed into the focused element `css`."""
    run.session.execute(raw.LISTEN, css)
    run.session._call("POST", "/actions", {"actions": raw.keystrokes(KEYS)})
    run.session._call("DELETE", "/actions")
    return run.wait_for("return window.__keyTimes.length >= arguments[0] && window.__keyTimes", KEYS)


def typing_figures(run, text):
    run.session.execute(raw.CLICK_ROW, "List note")
    if not run.wait_for(OPENED.format(title="List note", first="List note")):
        raise RuntimeError("the list note never showed")
    run.session.click(run.session.find(".milkdown .ProseMirror li p"))
    editor = type_keys(run, ".milkdown .ProseMirror")
    run.session.execute(raw.BARE_AREA, text)
    bare = type_keys(run, "#tsl-bench-area")
    run.session.execute("document.getElementById('tsl-bench-area').remove()")
    return editor, bare


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with webdriver.headless_driver() as headless:
        list_text = nested_list(LIST_LINES)
        run, ids = raw.app_with_notes(headless, (("Small note", "small"), ("Big text", raw.big_markdown(100_000)),
                                                 ("List note", list_text)))
        times, floors = open_figures(run, ids["Big text"])
        editor_keys, bare_keys = typing_figures(run, list_text)
        run.close()
    rest = times[1:]
    median = statistics.median(rest)
    verdict = "within" if median < OPEN_GOAL_MS else "OVER"
    print(f"opening a note of 100 KB in the rich editor: {median:.0f} ms (runs: {', '.join(f'{t:.0f}' for t in rest)}; "
          f"the first, loading the editor's code: {times[0]:.0f} ms; {verdict} the goal of {OPEN_GOAL_MS} ms; "
          f"the bare floor, fetched and drawn in a bare element: {statistics.median(floors):.0f} ms)")
    figure = raw.p95(editor_keys)
    verdict = "within" if figure < KEY_GOAL_MS else "OVER"
    print(f"a keystroke in a note of a {LIST_LINES}-line nested list, to its frame painted: 95th percentile "
          f"{figure:.1f} ms, median {statistics.median(editor_keys):.1f} ms over {len(editor_keys)} keys "
          f"({verdict} the goal of {KEY_GOAL_MS} ms; the bare floor, a text area with the same text: "
          f"95th percentile {raw.p95(bare_keys):.1f} ms, median {statistics.median(bare_keys):.1f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
