"""The web process's memory with use: vaults of 10 and 10,000 notes of 2 KB, each started, then
SWITCHES note switches with a few words typed into each note's rich view in BURSTS saved bursts,
walking down the expanded tree so that the larger vault opens a new note every time. The resident
memory of the web process after start, its peak during the use and after it (once SETTLE_SECONDS
have passed) are reported; what the larger vault gains from the use is set against what the
10-note vault gains from the same use, the floor of this benchmark (the editors' code and what
they keep while open), measured in the same run.

  /usr/bin/python3 memory_bench.py <tessaline> <make_notes_vault> [sizes, comma-separated] [switches]
"""

import os
import shutil
import subprocess
import sys
import time

import app
import cold_start
import scale_bench
import webdriver

TEXT_BYTES = 2_048
SIZES = (10, 10_000)
SWITCHES = 100
# The larger vault may gain at most this much more than the 10-note vault from the same use.
GOAL = 1.25
# The engine gives back what a burst of work left over within a few seconds.
SETTLE_SECONDS = 10
TYPED = " typed words"
# Bursts of words typed into each note, each saved before the next.
BURSTS = 2

EXPAND_ALL = cold_start.EXPAND_ALL
# The row after the selected one (the first when none is, or after the last), clicked as the user
# does; answers the title it opens.
NEXT_ROW = """
const rows = [...document.querySelectorAll('.tree-row')];
const at = rows.findIndex((row) => row.classList.contains('selected'));
const row = rows[at + 1] ?? rows[0];
const title = row.querySelector('.tree-row__title');
title.click();
return title.textContent;
"""
# The rich view of the note just opened shows its text and takes keys: answers its heading, with
# the cursor put at the heading's end.
READY = """
const [title] = arguments;
const field = document.querySelector('.title-input');
const pm = document.querySelector('.milkdown .ProseMirror');
if (!field || field.value !== title || !pm || pm.getAttribute('contenteditable') !== 'true') return false;
const heading = pm.querySelector('h1');
if (!heading || !heading.textContent.startsWith(title.match(/^Note \\d+/)[0])) return false;
pm.focus();
const range = document.createRange();
range.selectNodeContents(heading);
range.collapse(false);
const selection = window.getSelection();
selection.removeAllRanges();
selection.addRange(range);
return heading.textContent;
"""
TYPED_SHOWN = "return document.querySelector('.milkdown .ProseMirror h1')?.textContent === arguments[0];"


def keystrokes(text):
    keys = []
    for key in text:
        keys += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}, {"type": "pause", "duration": 30}]
    return [{"type": "key", "id": "keyboard", "actions": keys}]


def web_mb(run):
    return scale_bench.memory(run)[1]["VmRSS"]


def use(run, switches):
    """Switches notes and types into each; answers the web process's peak megabytes meanwhile."""
    peak = 0.0
    for _ in range(switches):
        title = run.session.execute(NEXT_ROW)
        heading = run.wait_for(READY, title)
        if not heading:
            raise RuntimeError(f"the rich view of {title!r} never took keys")
        for _ in range(BURSTS):
            run.session._call("POST", "/actions", {"actions": keystrokes(TYPED)})
            run.session._call("DELETE", "/actions")
            heading += TYPED
            if not run.wait_for(TYPED_SHOWN, heading):
                raise RuntimeError(f"the keys typed into {title!r} never showed")
            # A pause longer than the save's wait: each burst is saved.
            time.sleep(0.8)
        peak = max(peak, web_mb(run))
    return peak


def figures_of(headless, maker, count, switches):
    data_dir = os.path.join(headless.home, f"data-{count}")
    os.makedirs(data_dir)
    vault = os.path.join(data_dir, "tessaline.vault")
    subprocess.run([maker, vault, str(count), str(TEXT_BYTES)], check=True, timeout=webdriver.STEP_SECONDS)
    run = app.App(headless, data_dir)
    run.session.execute_async(cold_start.TREE_SHOWN)
    time.sleep(SETTLE_SECONDS)
    started = web_mb(run)
    run.session.execute(EXPAND_ALL)
    peak = use(run, switches)
    time.sleep(SETTLE_SECONDS)
    after = web_mb(run)
    run.close()
    shutil.rmtree(data_dir, ignore_errors=True)
    return started, max(peak, after), after


def main(argv):
    if len(argv) not in range(3, 6):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    sizes = tuple(int(size) for size in argv[3].split(",")) if len(argv) > 3 else SIZES
    switches = int(argv[4]) if len(argv) > 4 else SWITCHES
    results = {}
    with webdriver.headless_driver() as headless:
        for count in sizes:
            results[count] = figures_of(headless, argv[2], count, switches)
    floor = results[sizes[0]][2] - results[sizes[0]][0]
    for count in sizes:
        started, peak, after = results[count]
        gain = after - started
        line = (f"web process memory, {count} notes, {switches} switches with typing: {started:.0f} MB after start, "
                f"peak {peak:.0f} MB, {after:.0f} MB after ({gain:+.0f} MB)")
        if count != sizes[0]:
            ratio = gain / floor if floor > 0 else float("inf")
            verdict = "within" if gain <= GOAL * max(floor, 0.0) else "OVER"
            line += f", {ratio:.2f}x the {sizes[0]}-note vault's {floor:+.0f} MB ({verdict} {GOAL:.2f}x)"
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
