"""The raw editor's figures in the real window: opening a note of 100 KB, and each keystroke
typed into a note of 1 MB that holds a data-URI image, from the key to the frame painted after
it; each beside a bare floor measured in the same run (the same text fetched and shown in a bare
element; the same keys typed into a bare text area holding the same text).

  /usr/bin/python3 editor_bench.py <tessaline>
"""

import base64
import os
import statistics
import sys

import app
import webdriver
from cold_start import TIMED

OPEN_GOAL_MS = 300
KEY_GOAL_MS = 16
OPEN_RUNS = 5
KEYS = 120
KEY_PAUSE_MS = 40

CLICK_ROW = ("[...document.querySelectorAll('.tree-row__title')].find((e) => e.textContent === arguments[0])"
             ".click();")
OPENED = ("const t = document.querySelector('.title-input'), line = document.querySelector('.cm-line');"
          "return t !== null && t.value === {title!r} && line !== null && line.textContent === {first!r};")
# The floor of an open: the note fetched through the bridge and its text drawn in a bare element.
BARE_OPEN = """
const [id, done] = arguments;
const start = performance.now();
window.__tsl.invoke('get_note', {id}).then((note) => {
  const pre = document.createElement('pre');
  pre.style = 'position:fixed;inset:0;overflow:auto;white-space:pre-wrap;background:#fff;z-index:99999';
  pre.textContent = note.content;
  document.body.append(pre);
  requestAnimationFrame(() => { const ms = performance.now() - start; pre.remove(); done(ms); });
});
"""
# Each key's time from its event to the end of the frame that shows it: the frame's callbacks
# run, it is painted, and only then does the posted message arrive.
LISTEN = """
const target = document.querySelector(arguments[0]);
window.__keyTimes = [];
const channel = new MessageChannel();
const pending = [];
channel.port1.onmessage = () => { const t0 = pending.shift(); window.__keyTimes.push(performance.now() - t0); };
target.addEventListener('keydown', (event) => {
  const t0 = event.timeStamp;
  requestAnimationFrame(() => { pending.push(t0); channel.port2.postMessage(0); });
}, true);
"""
BARE_AREA = """
const area = document.createElement('textarea');
area.id = 'tsl-bench-area';
area.style = 'position:fixed;inset:0;z-index:99999';
area.value = 'A bare text area, where the typing happens.';
document.body.append(area);
area.focus();
area.setSelectionRange(40, 40);
"""


def big_markdown(size):
    """Headings, paragraphs and lists up to `size` bytes, the first line '# Big text'."""
    parts, total, n = ["# Big text"], 10, 0
    while total < size:
        n += 1
        block = (f"\n\n## Section {n}\n\nSome **bold** text and a [link](https://example.org/{n}) with `code` "
                 f"in paragraph {n}, long enough to wrap across the editor's width once or twice.\n\n"
                 f"- item {n}.1\n- [ ] task {n}.2\n- [x] done {n}.3\n> quoted {n}")
        parts.append(block)
        total += len(block)
    return "".join(parts)[:size]


def image_markdown(size):
    """A note of `size` bytes: a paragraph, an image block whose PNG data URI makes up the bulk, a
    closing paragraph."""
    head = "# Image note\n\nThe first paragraph, where the typing happens.\n\n![1.00,center](data:image/png;base64,"
    tail = ")\n\nA closing paragraph.\n"
    raw = os.urandom((size - len(head) - len(tail)) * 3 // 4)
    return head + base64.b64encode(raw).decode() + tail


def keystrokes(count, pause_ms=KEY_PAUSE_MS):
    keys = []
    for i in range(count):
        key = "abcdefghij "[i % 11]
        keys += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key},
                 {"type": "pause", "duration": pause_ms}]
    return [{"type": "key", "id": "keyboard", "actions": keys}]


def type_keys(run, css):
    """Per-key milliseconds of `count` keys typed into the focused element `css`."""
    run.session.execute(LISTEN, css)
    run.session._call("POST", "/actions", {"actions": keystrokes(KEYS)})
    run.session._call("DELETE", "/actions")
    return run.wait_for("return window.__keyTimes.length >= arguments[0] && window.__keyTimes", KEYS)


def p95(values):
    return statistics.quantiles(values, n=20)[18]


def open_figures(run, big_id):
    """Milliseconds of opening the big note, each after a small one was open, and their floors."""
    opened = OPENED.format(title="Big text", first="# Big text")
    small_shown = OPENED.format(title="Small note", first="small")
    times, floors = [], []
    for _ in range(OPEN_RUNS):
        run.session.execute(CLICK_ROW, "Small note")
        if not run.wait_for(small_shown):
            raise RuntimeError("the small note never showed")
        times.append(run.session.execute_async(TIMED, CLICK_ROW.replace("arguments[0]", "'Big text'"), opened))
        floors.append(run.session.execute_async(BARE_OPEN, big_id))
    return times, floors


# Focusing the editor shows the image's data in place of its label: the time to the frame after.
FOCUS = """
const done = arguments[0];
const start = performance.now();
document.querySelector('.cm-content').focus();
requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
"""


def typing_figures(run):
    """Per-key milliseconds in the image note and in the bare text area, and the focus's milliseconds."""
    run.session.execute(CLICK_ROW, "Image note")
    if not run.wait_for(OPENED.format(title="Image note", first="# Image note")):
        raise RuntimeError("the image note never showed")
    # The cursor starts at the top, above the image, where the typing happens.
    focus_ms = run.session.execute_async(FOCUS)
    editor = type_keys(run, ".cm-content")
    run.session.execute(BARE_AREA)
    bare = type_keys(run, "#tsl-bench-area")
    run.session.execute("document.getElementById('tsl-bench-area').remove()")
    return editor, bare, focus_ms


def app_with_notes(headless, notes):
    """The application over a fresh data folder holding `notes` (title, text), reloaded so that the
    tree shows them; answers the application and the notes' ids by title."""
    data_dir = os.path.join(headless.home, "tessaline-data")
    os.makedirs(data_dir)
    run = app.App(headless, data_dir)
    ids = {}
    for title, content in notes:
        ids[title] = run.call("create_note", {"title": title, "parentId": None})
        run.call("update_note", {"id": ids[title], "title": title, "content": content})
    run.session.execute("location.reload()")
    if not run.wait_for(f"return document.querySelectorAll('.tree-row').length >= {len(notes) + 1}"):
        raise RuntimeError("the notes never showed after the reload")
    return run, ids


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with webdriver.headless_driver() as headless:
        run, ids = app_with_notes(headless, (("Small note", "small"), ("Big text", big_markdown(100_000)),
                                             ("Image note", image_markdown(1_000_000))))
        # Notes open in the rich view; these figures are the raw view's.
        run.session.execute("document.querySelector('.toolbar-mode-raw').click()")
        times, floors = open_figures(run, ids["Big text"])
        editor_keys, bare_keys, focus_ms = typing_figures(run)
        run.close()
    first, rest = times[0], times[1:]
    median = statistics.median(rest)
    verdict = "within" if median < OPEN_GOAL_MS else "OVER"
    print(f"opening a note of 100 KB in the raw editor: {median:.0f} ms (runs: {', '.join(f'{t:.0f}' for t in rest)}; "
          f"the first, loading the editor's code: {first:.0f} ms; {verdict} the goal of {OPEN_GOAL_MS} ms; "
          f"the bare floor, fetched and drawn in a bare element: {statistics.median(floors):.0f} ms)")
    figure = p95(editor_keys)
    verdict = "within" if figure < KEY_GOAL_MS else "OVER"
    print(f"a keystroke in a note of 1 MB with a data-URI image, to its frame painted: 95th percentile "
          f"{figure:.1f} ms, median {statistics.median(editor_keys):.1f} ms over {len(editor_keys)} keys "
          f"({verdict} the goal of {KEY_GOAL_MS} ms; the bare floor, the same keys into a bare text area: "
          f"95th percentile {p95(bare_keys):.1f} ms, median {statistics.median(bare_keys):.1f} ms)")
    print(f"focusing that note's editor, which shows the image's data in place of its label: {focus_ms:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
