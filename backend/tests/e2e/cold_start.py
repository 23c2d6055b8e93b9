"""Cold start of the window on a vault of many notes: the time from the application's process
start to the first frame of the page's root, to the first answer of get_all_notes that reaches
the page, and to the notes tree shown; beside them the size of the page's first module, which
holds no editor code. Then, in the window that started, the notes tree's own figures: a new
note to its row shown, selecting a note to its text shown and "expand all" to every row shown,
each beside the bare work under it measured in the same run.

  /usr/bin/python3 cold_start.py <tessaline> <make_notes_vault> [notes] [text bytes per note]

Each run starts a new process on a fresh copy of the vault; the median of the runs is the result.
The harness's call goes out as soon as the WebDriver session stands, so the figure is an upper
bound of what the page itself would see.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import app
import webdriver

GOAL_SECONDS = 1.5
RUNS = 3


# The answer is counted where it arrives, in the page: carrying 10,000 notes on to the harness
# through WebDriver would take longer than the start itself.
FIRST_LIST = """
const done = arguments[0];
window.__tsl.invoke('get_all_notes', {}).then(
  (notes) => done({count: notes.length, at: performance.timeOrigin + performance.now()}),
  (error) => done({error: error.message}));
"""


# When the root's first frame was drawn, as the page marked it; waited for if it is still to come.
FIRST_FRAME = """
const done = arguments[0];
const mark = () => performance.getEntriesByName('tessaline:root-first-frame')[0];
const check = () => (mark() ? done([performance.timeOrigin, performance.timeOrigin + mark().startTime])
                                : setTimeout(check, 10));
check();
"""

# When start-up had shown what it opened (the tree's rows drawn), as the page marked it.
TREE_SHOWN = """
const done = arguments[0];
const mark = () => performance.getEntriesByName('tessaline:start-up-shown')[0];
const check = () => (mark() && document.querySelector('.tree-row')
  ? done({at: performance.timeOrigin + mark().startTime, rows: document.querySelectorAll('.tree-row').length})
  : setTimeout(check, 10));
check();
"""

# Milliseconds from a user's action to the frame after the page shows its outcome; `act` does
# what the user does, `shown` tells when the outcome is on screen.
TIMED = """
const [act, shown, done] = arguments;
const acted = new Function(act), visible = new Function(shown);
const start = performance.now();
acted();
const check = () => (visible() ? requestAnimationFrame(() => done(performance.now() - start))
                               : requestAnimationFrame(check));
check();
"""
# Each new note has a title of its own, so that a row left by an earlier one cannot end the wait.
NEW_NOTE = (
    "window.__benchNew = `Bench note ${(window.__benchNews = (window.__benchNews ?? 0) + 1)}`;"
    "const field = document.querySelector('.create-panel__title');"
    "field.value = window.__benchNew; field.dispatchEvent(new Event('input'));"
    "document.querySelector('.create-panel__root').click();",
    "return [...document.querySelectorAll('.tree-row__title')].some((e) => e.textContent === window.__benchNew);",
)
SELECT = (
    "const row = [...document.querySelectorAll('.tree-row__title')].find((e) => /^Note \\d+$/.test(e.textContent));"
    "window.__benchTitle = row.textContent; row.click();",
    "const t = document.querySelector('.title-input');"
    "return t !== null && t.value === window.__benchTitle"
    " && document.querySelector('.milkdown .ProseMirror h1')?.textContent === window.__benchTitle;",
)
EXPAND_ALL = "document.querySelector('.tree-toolbar__expand-all').click();"
# The floors: one command's round trip through the bridge, and as many bare rows as the tree
# then shows, made and drawn without a framework.
ROUND_TRIP = """
const [name, args, done] = arguments;
const start = performance.now();
window.__tsl.invoke(name, args).then(() => done(performance.now() - start));
"""
BARE_ROWS = """
const [count, done] = arguments;
const start = performance.now();
const list = document.createElement('div');
for (let i = 0; i < count; i++) {
  const row = document.createElement('div');
  row.className = 'bare-row';
  row.textContent = `Note ${i}`;
  list.append(row);
}
document.body.append(list);
requestAnimationFrame(() => { const ms = performance.now() - start; list.remove(); done(ms); });
"""
TREE_GOALS_MS = {"new note to its row shown": 300, "selecting a note to its text shown": 100, "expand all": 1000}

DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "dist")
# Packages that must load on demand, never with the page.
EDITOR_CODE = re.compile(rb"@codemirror/|@milkdown/|prosemirror-|katex", re.IGNORECASE)


def first_module():
    """The path and size of the module index.html loads, and whether editor code is in it."""
    with open(os.path.join(DIST, "index.html"), encoding="utf-8") as page:
        source = re.search(r'<script type="module"[^>]* src="/([^"]+)"', page.read()).group(1)
    with open(os.path.join(DIST, source), "rb") as module:
        text = module.read()
    return source, len(text), EDITOR_CODE.search(text) is not None


def process_start(pid):
    """When the process started, in seconds of the wall clock."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # Field 22, the start in clock ticks after boot; the fields after the name begin with field 3.
    after_boot = int(fields[19]) / os.sysconf("SC_CLK_TCK")
    return after_boot + time.time() - time.clock_gettime(time.CLOCK_BOOTTIME)


def timed(run, action, *args):
    act, shown = action
    return run.session.execute_async(TIMED, act, shown, *args)


def tree_figures(run, count):
    """The tree's figures in a started window, each as (milliseconds, floor milliseconds)."""
    figures = {}
    created = run.call("get_all_notes")  # the session's first call waits for nothing of ours
    some_id = created[0]["id"]
    figures["new note to its row shown"] = (
        timed(run, NEW_NOTE),
        run.session.execute_async(ROUND_TRIP, "create_note", {"title": "Floor note", "parentId": None}),
    )
    figures["selecting a note to its text shown"] = (
        timed(run, SELECT),
        run.session.execute_async(ROUND_TRIP, "get_note", {"id": some_id}),
    )
    # Every note shows, the new one among them.
    every_row = f"return document.querySelector('.note-tree').dataset.rowCount === '{count + 1}';"
    figures["expand all"] = (timed(run, (EXPAND_ALL, every_row)), run.session.execute_async(BARE_ROWS, count))
    # The expand state is kept with the page's storage: the next run starts collapsed again.
    run.session.execute("document.querySelector('.tree-toolbar__collapse-all').click()")
    return figures


def one_start(headless, data_dir, count, measure_tree):
    """Seconds from the process start to the page's navigation start (the shell's own share, the
    floor), to the root's first frame, to the first note list and to the tree shown; and the
    tree's figures when asked for."""
    run = app.App(headless, data_dir)
    navigation, first_frame = run.session.execute_async(FIRST_FRAME)
    answer = run.session.execute_async(FIRST_LIST)
    if "error" in answer or answer["count"] != count:
        raise RuntimeError(f"get_all_notes answered {answer}, not {count} notes")
    shown = run.session.execute_async(TREE_SHOWN)
    started = process_start(run.session.browser_pid)
    figures = tree_figures(run, count) if measure_tree else None
    run.close()
    times = (navigation / 1000 - started, first_frame / 1000 - started, answer["at"] / 1000 - started,
             shown["at"] / 1000 - started)
    return times, figures


def main(argv):
    if len(argv) not in (3, 4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    maker = argv[2]
    count = int(argv[3]) if len(argv) > 3 else 10_000
    text_bytes = int(argv[4]) if len(argv) > 4 else 2_048
    with webdriver.headless_driver() as headless:
        data_dir = os.path.join(headless.home, "tessaline-data")
        os.makedirs(data_dir)
        vault = os.path.join(data_dir, "tessaline.vault")
        subprocess.run([maker, vault, str(count), str(text_bytes)], check=True, timeout=webdriver.STEP_SECONDS)
        # A copy to start each run from, so no run sees what an earlier one wrote.
        pristine = os.path.join(headless.home, "pristine.vault")
        shutil.copyfile(vault, pristine)
        runs, tree = [], []
        for _ in range(RUNS):
            shutil.copyfile(pristine, vault)
            times, figures = one_start(headless, data_dir, count, measure_tree=True)
            runs.append(times)
            tree.append(figures)
    source, size, has_editor = first_module()
    print(f"first module {source}: {size} bytes, {'WITH' if has_editor else 'no'} editor code")
    floor = statistics.median(r[0] for r in runs)
    for what, times in (("the root's first frame", [r[1] for r in runs]),
                        ("the first get_all_notes answer", [r[2] for r in runs]),
                        ("the notes tree shown", [r[3] for r in runs])):
        median = statistics.median(times)
        listed = ", ".join(f"{seconds:.2f}" for seconds in times)
        verdict = "within" if median < GOAL_SECONDS else "OVER"
        print(
            f"cold start to {what}, {count} notes of {text_bytes} bytes in a plain vault: "
            f"{median:.2f} s (runs: {listed}; {verdict} the goal of {GOAL_SECONDS} s; "
            f"the shell alone, to the page's navigation start: {floor:.2f} s)"
        )
    for what, goal in TREE_GOALS_MS.items():
        median = statistics.median(figures[what][0] for figures in tree)
        floor_ms = statistics.median(figures[what][1] for figures in tree)
        listed = ", ".join(f"{figures[what][0]:.0f}" for figures in tree)
        verdict = "within" if median < goal else "OVER"
        print(f"{what}, {count} notes: {median:.0f} ms (runs: {listed}; {verdict} the goal of {goal} ms; "
              f"the bare work under it: {floor_ms:.0f} ms)")
    return 1 if has_editor else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
