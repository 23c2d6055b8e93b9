"""The rich editor's figures in the real window, each as a ratio to its floor measured in the same
run and the same page: a bare ProseMirror editor over the CommonMark schema, its Markdown read
with markdown-it (src/testing/floorEditor.ts, built on its own and handed to the page).

- a keystroke typed in the middle of a nested list of 1,000, 5,000 and 10,000 lines, of a
  5,000-line nested list whose items hold totals, numbers and plans (kept current by the editor
  on every key), of a 100 KB mixed note and of a 100 KB note of what real notes hold (tables,
  ordered lists, items ending in tags, task boxes, code), from the key to the frame painted after
  it: the 95th percentile;
- typing into both 100 KB notes, the caret's line in view or brought there by the first key: how
  far the line moved on screen at any frame, and 1 s after the last key (the floor's never moves);
- typing with pauses (a key every 300 ms) in the 5,000-line list: the longest main-thread task;
- opening the 100 KB notes and the 5,000-line list: the first screen painted, and the whole text in
  with typing accepted (the integrity check passed), beside the floor's open; and where the open's
  time goes, from the steps the editor marks.

  /usr/bin/python3 rich_bench.py <tessaline> <floor.js>

With TSL_RICH_PROFILE=1 it also types into both 100 KB notes once more, in the rich editor and in
the floor, with each part of the editors timed (rich_profile.js), and prints the script time a
key of every part; the figures above are measured without it.
"""

import itertools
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
LINE_GOAL_PX = 1
JUMPED_KEYS = 10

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
// Focusing the editor would scroll to its top: the paragraph is brought into view after.
editor.focus({preventScroll: true});
paragraph.scrollIntoView({block: 'center'});
const last = paragraph.lastChild;
document.getSelection().collapse(last, last.nodeType === Node.TEXT_NODE ? last.textContent.length : 0);
"""
# The on-screen top of the block that holds the caret, in CSS pixels, read at every frame from
# now on (or from the next key, when the argument says so): the first reading and the farthest
# any frame's reading lay from it.
WATCH_LINE = """
const fromKey = arguments[0] === true;
const caretLineTop = () => {
  const at = document.getSelection().anchorNode;
  const block = at && (at.nodeType === Node.ELEMENT_NODE ? at : at.parentElement).closest('p, h1, h2, h3, h4, h5, h6, pre, td, th');
  return block ? block.getBoundingClientRect().top : null;
};
window.__tslLine = {start: null, farthest: 0, watching: true, now: caretLineTop};
const frame = () => {
  const line = window.__tslLine, top = line.now();
  if (line.start === null) line.start = top;
  else if (top !== null) line.farthest = Math.max(line.farthest, Math.abs(top - line.start));
  if (line.watching) requestAnimationFrame(frame);
};
if (fromKey) document.addEventListener('keydown', () => requestAnimationFrame(frame), {capture: true, once: true});
else { window.__tslLine.start = caretLineTop(); requestAnimationFrame(frame); }
"""
# How far the caret's line lay from where it started, in CSS pixels: its farthest at any frame
# until now, and now.
LINE_MOVED = "const line = window.__tslLine; return [line.farthest, Math.abs(line.now() - line.start)];"
STOP_LINE = "window.__tslLine.watching = false;"
PLACE_CARET_UNSEEN = PLACE_CARET.replace("paragraph.scrollIntoView({block: 'center'});", "")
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


def sectioned(title, size, section):
    """The note '# title' and its sections `section(1)`, `section(2)` … up to `size` bytes, with
    the number of sections."""
    parts, total, n = [f"# {title}"], len(title) + 2, 0
    while total < size:
        n += 1
        parts.append(section(n))
        total += len(parts[-1])
    return "".join(parts), n


def mixed_markdown(size):
    """Headings, paragraphs with marks, links and tag markers, lists, tasks, quotes and code blocks
    up to `size` bytes, under the heading '# Mixed note'; each section's list items are
    'item N.1' and 'task N.2'."""
    return sectioned("Mixed note", size, lambda n: (
        f"\n\n## Section {n}\n\nSome **bold** text, a [link](https://example.org/{n}), `code` and #tag[topic{n % 7}] "
        f"in paragraph {n}, long enough to wrap across the editor's width once or twice.\n\n"
        f"- item {n}.1\n  - [ ] task {n}.2\n  - [x] done {n}.3\n\n> quoted {n}\n\n"
        f"```js\nconst value{n} = {n};\n```"))


def real_markdown(size):
    """What real notes hold, up to `size` bytes under '# Real note': headings, paragraphs with
    marks, links and code, ordered lists, task boxes, items ending in tags, tables and code
    blocks; each section's bullet items are 'task N.1', 'done N.2' and 'item N.3'."""
    return sectioned("Real note", size, lambda n: (
        f"\n\n## Section {n}\n\nSome **bold** text, a [link](https://example.org/{n}) and `code` in paragraph {n}, "
        f"long enough to wrap across the editor's width once or twice, as notes are written.\n\n"
        f"1. first step {n}\n2. second step {n} #tag[topic{n % 7}]\n3. third step {n}\n\n"
        f"- [ ] task {n}.1 #tag[todo]\n- [x] done {n}.2\n- item {n}.3 with a few words #tag[topic{n % 5}]\n\n"
        f"| name | count | note |\n| --- | --- | --- |\n| row {n} | {n} | some words |\n| other {n} | {n + 1} | more words |\n\n"
        f"```js\nconst value{n} = {n};\nconsole.log(value{n} * 2);\n```"))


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


def line_moves(run, root, item, jumped=False):
    """How far the caret's line moved on screen, in CSS pixels, while KEYS keys were typed at the
    end of the list item that starts with `item` (its farthest at any frame), and 1 s after. With
    `jumped` the caret is put there unseen, as a jump puts it, the first key's own scroll brings
    it into view at the view's foot, and the line is followed from the frame of that key; there
    only JUMPED_KEYS keys go in, so that the line does not wrap, which rightly scrolls it up."""
    keys = JUMPED_KEYS if jumped else KEYS
    run.session.execute(PLACE_CARET_UNSEEN if jumped else PLACE_CARET, root, item)
    run.session.execute_async(SETTLE)
    run.session.execute(WATCH_LINE, jumped)
    press(run, keys, raw.KEY_PAUSE_MS)
    during = run.session.execute(LINE_MOVED)[0]
    run.session.execute_async(SETTLE, 1000)
    farthest, after = run.session.execute(LINE_MOVED)
    run.session.execute(STOP_LINE)
    return max(during, farthest), after


def longest_task(run, root, item):
    """The longest main-thread task while PAUSED_KEYS keys are typed a pause apart, the last
    pause long enough for the editor's report and save."""
    run.session.execute(PLACE_CARET, root, item)
    run.session.execute_async(SETTLE)
    run.session.execute(WATCH_TASKS)
    press(run, PAUSED_KEYS, PAUSE_MS)
    run.session.execute_async(SETTLE, 1500)
    return run.session.execute(STOP_WATCH)


def open_note(run, title, last="small"):
    """Opens the note in the rich editor, after the small note, so that it is built anew, and
    waits until it takes typing and holds the text `last`: a big note's rest is read after its
    first screen takes typing."""
    run.session.execute(raw.CLICK_ROW, "Small note")
    if not run.wait_for(SMALL_SHOWN):
        raise RuntimeError("the small note never showed")
    if title == "Small note":
        return
    run.session.execute(raw.CLICK_ROW, title)
    if not run.wait_for(f"const e = document.querySelector('{RICH}');"
                        "return e?.querySelector('h1')?.textContent === arguments[0] && e.contentEditable === 'true'"
                        " && e.textContent.includes(arguments[1])", title, last):
        raise RuntimeError(f"{title} never showed whole")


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


def report_profile(run, title, text, last, item):
    open_note(run, title, last)
    rich = profile(run, RICH, "rich", item)
    open_note(run, "Small note")
    run.session.execute(FLOOR_SHOW, text)
    floor = profile(run, FLOOR, "floor", item)
    run.session.execute(FLOOR_CLOSE)
    report(f"a keystroke in {title}, script ms a key: rich editor | floor | part")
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
    real, real_sections = real_markdown(MIXED_SIZE)
    lists = {lines: nested_list(lines) for lines in LIST_SIZES}
    plans = plans_list(PLAN_LINES)
    # Each note with its text and a text of its end, there once the whole note is read.
    notes = [("Small note", "small", "small"), ("Mixed note", mixed, f"quoted {sections}")]
    notes += [(f"List {lines}", text, f"item {lines - 1} with") for lines, text in lists.items()]
    notes.append((f"Plans {PLAN_LINES}", plans, f"item {PLAN_LINES - 1} with"))
    notes.append(("Real note", real, f"const value{real_sections} = {real_sections};"))
    ends = {title: last for title, _text, last in notes}
    with webdriver.headless_driver() as headless:
        run, ids = raw.app_with_notes(headless, [(title, text) for title, text, _last in notes])
        run.session.execute(floor_script + "\nreturn true;")

        for title, text, last in (notes[1], notes[3], notes[-1]):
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
        typed.append(("Real note", real, f"item {real_sections // 2}.3"))
        for title, text, item in typed:
            open_note(run, title, ends[title])
            editor = raw.p95(key_times(run, RICH, item))
            open_note(run, "Small note")
            run.session.execute(FLOOR_SHOW, text)
            floor = raw.p95(key_times(run, FLOOR, item))
            run.session.execute(FLOOR_CLOSE)
            report(ratio_line(f"a keystroke in {title}, to its frame painted (95th percentile of {KEYS})",
                                    editor, floor, KEY_GOAL))

        # The floor's line never moves: the editor's should not either.
        for (title, text, item), jumped in itertools.product(typed[-2:], (False, True)):
            open_note(run, title, ends[title])
            during, after = line_moves(run, RICH, item, jumped)
            open_note(run, "Small note")
            run.session.execute(FLOOR_SHOW, text)
            floor_during, floor_after = line_moves(run, FLOOR, item, jumped)
            run.session.execute(FLOOR_CLOSE)
            verdict = "within" if max(during, after) <= LINE_GOAL_PX else "OVER"
            where = "scrolled to by the first key" if jumped else "in view"
            report(f"typing {JUMPED_KEYS if jumped else KEYS} keys in {title}, caret {where}: its line moved {during:.0f} px at most and {after:.0f} px "
                   f"1 s after, the floor's {floor_during:.0f} and {floor_after:.0f} px ({verdict} the goal of {LINE_GOAL_PX} px)")

        open_note(run, "List 5000", ends["List 5000"])
        editor = longest_task(run, RICH, "item 2500 with")
        open_note(run, "Small note")
        run.session.execute(FLOOR_SHOW, lists[5000])
        floor = longest_task(run, FLOOR, "item 2500 with")
        run.session.execute(FLOOR_CLOSE)
        report(ratio_line(f"typing a key every {PAUSE_MS} ms in List 5000, the longest main-thread task",
                                editor, floor, PAUSE_GOAL))
        if os.environ.get("TSL_RICH_PROFILE") == "1":
            for title, text, item in typed[-2:]:
                report_profile(run, title, text, ends[title], item)
        run.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
