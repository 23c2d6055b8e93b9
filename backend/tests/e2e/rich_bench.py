"""The rich editor's figures in the real window, each as a ratio to its floor measured in the same
run and the same page: a bare ProseMirror editor over the CommonMark schema, its Markdown read
with markdown-it (src/testing/floorEditor.ts, built on its own and handed to the page).

- a keystroke typed in the middle of a nested list of 1,000, 5,000 and 10,000 lines, of a
  5,000-line nested list whose items hold totals, numbers and plans (kept current by the editor
  on every key), and of a 100 KB mixed note, from the key to the frame painted after it: the
  95th percentile;
- typing with pauses (a key every 300 ms) in the 5,000-line list: the longest main-thread task;
- opening the 100 KB note and the 5,000-line list: the first screen painted, and the whole text in
  with typing accepted (the integrity check passed), beside the floor's open; and where the open's
  time goes, from the steps the editor marks.

  /usr/bin/python3 rich_bench.py <tessaline> <floor.js>

With TSL_RICH_PROFILE=1 it also types into the mixed note once more, in the rich editor and in
the floor, with each part of the editors timed (rich_profile.js), and prints the script time a
key of every part; the figures above are measured without it.
"""

import os
import statistics
import sys

import editor_bench as raw
import webdriver

LIST_SIZES = (1000, 5000, 10000)
PLAN_LINES = 5000
MIXED_SIZE = 100_000
KEYS = 200
WARM_KEYS = 20
# Keys go in batches, so that no one driver call outlasts its step's time on the longest note.
KEY_BATCH = 25
PAUSED_KEYS = 20
PAUSE_MS = 300
OPEN_RUNS = 5
KEY_GOAL = 1.3
PAUSE_GOAL = 1.5
FIRST_SCREEN_GOAL = 1.5
READY_GOAL = 2.5

RICH = ".milkdown .ProseMirror"
FLOOR = "#tsl-floor .ProseMirror"
SMALL_SHOWN = ("const t = document.querySelector('.title-input'), p = document.querySelector('.milkdown .ProseMirror p');"
               "return t !== null && t.value === 'Small note' && p !== null && p.textContent === 'small';")

# Opens a note by its row and answers, in milliseconds from the click, when the frame after its
# first heading showed was painted, and when the one after the whole text was in and the editor
# took typing.
OPEN_TIMED = """
const [title, last, done] = arguments;
const start = performance.now();
let first = null;
[...document.querySelectorAll('.tree-row__title')].find((e) => e.textContent === title).click();
const check = () => {
  const editor = document.querySelector('.milkdown .ProseMirror');
  const heading = editor && editor.querySelector('h1');
  if (first === null && heading && heading.textContent === title) first = performance.now() - start;
  const ready = first !== null && editor.contentEditable === 'true' && !document.querySelector('.integrity-lock')
    && editor.lastElementChild && editor.textContent.includes(last);
  if (ready) requestAnimationFrame(() => done([first, performance.now() - start]));
  else requestAnimationFrame(check);
};
check();
"""
# The floor's open: the note fetched through the bridge, read with markdown-it, shown in a bare
# editor in the page's editor area, to the frame after it; the editor is then closed. As for the
# rich editor, the figure is read in the frame after the one that lays the text out: a frame's
# callbacks run before its layout, so one frame alone would leave the floor's layout uncounted.
FLOOR_OPEN = """
const [id, done] = arguments;
const start = performance.now();
window.__tsl.invoke('get_note', {id}).then((note) => {
  const floor = window.__tslFloor.openFloor(note.content, document.querySelector('.editor-container'));
  requestAnimationFrame(() => requestAnimationFrame(() => { const ms = performance.now() - start; floor.close(); done(ms); }));
});
"""
# The durations between the steps of the last open that the editor marked, in milliseconds; the
# marks are cleared for the next open. None when the note was not read in pieces.
OPEN_STEPS = """
const names = ['painted', 'read', 'appended', 'written', 'checked'].map((n) => `tessaline:open-${n}`);
const at = names.map((n) => performance.getEntriesByName(n).at(-1)?.startTime ?? null);
names.forEach((n) => performance.clearMarks(n));
if (at.includes(null)) return null;
return {read: at[1] - at[0], append: at[2] - at[1], write: at[3] - at[2], check: at[4] - at[3]};
"""
FLOOR_SHOW = "window.__tslBenchFloor = window.__tslFloor.openFloor(arguments[0], document.querySelector('.editor-container'));"
FLOOR_CLOSE = "window.__tslBenchFloor.close(); window.__tslBenchFloor = null;"
# The caret at the end of the first list item's paragraph that starts with the text, in the editor.
PLACE_CARET = """
const [root, text] = arguments;
const editor = document.querySelector(root);
const paragraph = [...editor.querySelectorAll('li p')].find((p) => p.textContent.startsWith(text));
paragraph.scrollIntoView({block: 'center'});
editor.focus();
const last = paragraph.lastChild;
document.getSelection().collapse(last, last.nodeType === Node.TEXT_NODE ? last.textContent.length : 0);
"""
# The longest stretch in which the page's main thread ran no timer: a timer loop of 0 ms.
WATCH_TASKS = """
window.__longest = 0;
let before = performance.now();
const tick = () => {
  const now = performance.now();
  window.__longest = Math.max(window.__longest, now - before);
  before = now;
  if (window.__watching) setTimeout(tick, 0);
};
window.__watching = true;
setTimeout(tick, 0);
"""
STOP_WATCH = "window.__watching = false; return window.__longest;"
# Waits the milliseconds given (none: a task), then a frame.
SETTLE = """
const done = arguments[arguments.length - 1], ms = arguments.length > 1 ? arguments[0] : 0;
setTimeout(() => requestAnimationFrame(() => done(true)), ms);
"""


def nested_list(lines):
    """A bullet list of `lines` items nested up to four levels deep, under the heading '# List N'."""
    items = [f"{'  ' * (i % 4)}- item {i} with a few words" for i in range(lines)]
    return f"# List {lines}\n\n" + "\n".join(items) + "\n"


def plans_list(lines):
    """The nested list of `nested_list` under '# Plans N', its items holding chips before their last
    words: on the top level a total with an added-up plan, one level down a total with a limit,
    below that numbers. A key typed in an item updates its total and plan and those above it."""
    chips = ("=sum[0] =plan[=]", "=sum[0] =plan[..50]", "+num[3]", "+num[4]")
    items = [f"{'  ' * (i % 4)}- item {i} with {chips[i % 4]} a few words" for i in range(lines)]
    return f"# Plans {lines}\n\n" + "\n".join(items) + "\n"


def mixed_markdown(size):
    """Headings, paragraphs with marks, links and tag markers, lists, tasks, quotes and code blocks
    up to `size` bytes, under the heading '# Mixed note'; each section's list items are
    'item N.1' and 'task N.2'."""
    parts, total, n = ["# Mixed note"], 12, 0
    while total < size:
        n += 1
        block = (f"\n\n## Section {n}\n\nSome **bold** text, a [link](https://example.org/{n}), `code` and #tag[topic{n % 7}] "
                 f"in paragraph {n}, long enough to wrap across the editor's width once or twice.\n\n"
                 f"- item {n}.1\n  - [ ] task {n}.2\n  - [x] done {n}.3\n\n> quoted {n}\n\n"
                 f"```js\nconst value{n} = {n};\n```")
        parts.append(block)
        total += len(block)
    return "".join(parts), n


def press(run, count, pause_ms):
    for start in range(0, count, KEY_BATCH):
        run.session._call("POST", "/actions", {"actions": raw.keystrokes(min(KEY_BATCH, count - start), pause_ms)})
        run.session._call("DELETE", "/actions")


def key_times(run, root, item):
    """Per-key milliseconds of KEYS keys typed at the end of the list item that starts with `item`."""
    run.session.execute(PLACE_CARET, root, item)
    # Unmeasured keys first: the floor's code is new to the page, the editor's is not.
    press(run, WARM_KEYS, raw.KEY_PAUSE_MS)
    run.session.execute_async(SETTLE, 300)
    run.session.execute(raw.LISTEN, root)
    press(run, KEYS, raw.KEY_PAUSE_MS)
    return run.wait_for("return window.__keyTimes.length >= arguments[0] && window.__keyTimes", KEYS)


def longest_task(run, root, item):
    """The longest main-thread task while PAUSED_KEYS keys are typed a pause apart, the last
    pause long enough for the editor's report and save."""
    run.session.execute(PLACE_CARET, root, item)
    run.session.execute_async(SETTLE)
    run.session.execute(WATCH_TASKS)
    press(run, PAUSED_KEYS, PAUSE_MS)
    run.session.execute_async(SETTLE, 1500)
    return run.session.execute(STOP_WATCH)


def open_note(run, title):
    """Opens the note in the rich editor, after the small note, so that it is built anew, and
    waits until it takes typing."""
    run.session.execute(raw.CLICK_ROW, "Small note")
    if not run.wait_for(SMALL_SHOWN):
        raise RuntimeError("the small note never showed")
    if title == "Small note":
        return
    run.session.execute(raw.CLICK_ROW, title)
    # A big note takes typing once its whole text is in.
    if not run.wait_for(f"const e = document.querySelector('{RICH}');"
                        "return e?.querySelector('h1')?.textContent === arguments[0] && e.contentEditable === 'true'", title):
        raise RuntimeError(f"{title} never showed")


def open_figures(run, title, note_id, last):
    """(first screen, ready) per run after the first, the floor's open per run and the open's
    steps per run."""
    times, floors, steps = [], [], []
    for _ in range(OPEN_RUNS):
        run.session.execute(raw.CLICK_ROW, "Small note")
        if not run.wait_for(SMALL_SHOWN):
            raise RuntimeError("the small note never showed")
        # The floor in the same page as the rich editor meets it: holding only the small note.
        floors.append(run.session.execute_async(FLOOR_OPEN, note_id))
        times.append(run.session.execute_async(OPEN_TIMED, title, last))
        steps.append(run.session.execute(OPEN_STEPS))
    # The first open also loads the editor's code.
    return times[1:], floors[1:], [s for s in steps[1:] if s is not None]


def profile(run, root, which, item):
    """Script milliseconds a key of each timed part of the editor `which`, KEYS keys typed."""
    run.session.execute(PLACE_CARET, root, item)
    with open(os.path.join(os.path.dirname(__file__), "rich_profile.js"), encoding="utf-8") as script:
        run.session.execute(script.read(), which)
    key_times(run, root, item)
    totals = run.session.execute("return window.__tslProfile")
    return {name: ms / (KEYS + WARM_KEYS) for name, (ms, _calls) in totals.items()}


def report_profile(run, mixed, item):
    open_note(run, "Mixed note")
    rich = profile(run, RICH, "rich", item)
    open_note(run, "Small note")
    run.session.execute(FLOOR_SHOW, mixed)
    floor = profile(run, FLOOR, "floor", item)
    run.session.execute(FLOOR_CLOSE)
    report("a keystroke in Mixed note, script ms a key: rich editor | floor | part")
    for name in sorted(rich.keys() | floor.keys(), key=lambda n: -max(rich.get(n, 0), floor.get(n, 0))):
        if max(rich.get(name, 0), floor.get(name, 0)) >= 0.005:
            report(f"  {rich.get(name, 0):7.3f} | {floor.get(name, 0):7.3f} | {name}")


def ratio_line(what, figure, floor, goal, unit="ms"):
    ratio = figure / floor if floor > 0 else float("inf")
    verdict = "within" if ratio <= goal else "OVER"
    return (f"{what}: {figure:.1f} {unit} against the floor's {floor:.1f} {unit}, {ratio:.2f}× "
            f"({verdict} the goal of {goal}×)")


def report(line):
    print(line, flush=True)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with open(argv[2], encoding="utf-8") as bundle:
        floor_script = bundle.read()
    mixed, sections = mixed_markdown(MIXED_SIZE)
    lists = {lines: nested_list(lines) for lines in LIST_SIZES}
    plans = plans_list(PLAN_LINES)
    notes = [("Small note", "small"), ("Mixed note", mixed)] + [(f"List {lines}", text) for lines, text in lists.items()]
    notes.append((f"Plans {PLAN_LINES}", plans))
    with webdriver.headless_driver() as headless:
        run, ids = raw.app_with_notes(headless, notes)
        run.session.execute(floor_script + "\nreturn true;")

        for title, text, last in (("Mixed note", mixed, f"quoted {sections}"),
                                  ("List 5000", lists[5000], "item 4999 with")):
            times, floors, steps = open_figures(run, title, ids[title], last)
            floor = statistics.median(floors)
            report(ratio_line(f"opening {title}, first screen painted (median)",
                                    statistics.median(t[0] for t in times), floor, FIRST_SCREEN_GOAL))
            report(ratio_line(f"opening {title}, whole text in and typing accepted (median)",
                                    statistics.median(t[1] for t in times), floor, READY_GOAL))
            if steps:
                report(f"opening {title}, where the time goes (median ms): "
                       + ", ".join(f"{step} {statistics.median(s[step] for s in steps):.0f}"
                                   for step in ("read", "append", "write", "check")))

        typed = [(f"List {n}", lists[n], f"item {n // 2} with") for n in LIST_SIZES]
        typed.append((f"Plans {PLAN_LINES}", plans, f"item {PLAN_LINES // 2} with"))
        typed.append(("Mixed note", mixed, f"item {sections // 2}.1"))
        for title, text, item in typed:
            open_note(run, title)
            editor = raw.p95(key_times(run, RICH, item))
            open_note(run, "Small note")
            run.session.execute(FLOOR_SHOW, text)
            floor = raw.p95(key_times(run, FLOOR, item))
            run.session.execute(FLOOR_CLOSE)
            report(ratio_line(f"a keystroke in {title}, to its frame painted (95th percentile of {KEYS})",
                                    editor, floor, KEY_GOAL))

        open_note(run, "List 5000")
        editor = longest_task(run, RICH, "item 2500 with")
        open_note(run, "Small note")
        run.session.execute(FLOOR_SHOW, lists[5000])
        floor = longest_task(run, FLOOR, "item 2500 with")
        run.session.execute(FLOOR_CLOSE)
        report(ratio_line(f"typing a key every {PAUSE_MS} ms in List 5000, the longest main-thread task",
                                editor, floor, PAUSE_GOAL))
        if os.environ.get("TSL_RICH_PROFILE") == "1":
            report_profile(run, mixed, f"item {sections // 2}.1")
        run.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
