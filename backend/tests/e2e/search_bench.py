"""The search trail in the real window: a search of three steps over 10,000 notes of 2 KB, each
step from its Enter to the frame painted with the tree showing its result, beside the floor of the
same run: a bare scan of the same texts for the same words (lower-cased, each step over the notes
the steps before kept, the lines found, then a frame); the same steps over 100,000 notes against
one second; and keys typed into a note with that search open, against the same keys with none.
Typing is also measured by the longest frame gap of each burst and the save after it, against the
same with no search: with that search, with a word on nearly every line of every note, and with
the unfinished-tasks step over three notes of 7,007 task lines, typed into one of them.

  /usr/bin/python3 search_bench.py <tessaline> <make_notes_vault>
"""

import os
import shutil
import statistics
import subprocess
import sys

import app
import webdriver
from editor_bench import LISTEN, keystrokes, p95
from rich_bench import ratio_line

TEXT_BYTES = 2_048
NOTES = 10_000
MANY_NOTES = 100_000
# Made-up words of the vault's vocabulary: the first keeps about an eighth of the notes, the
# second a fifth of those, and the third narrows within the lines the second found.
STEPS = (("full", "numolike"), ("content", "zatise"), ("hits", "vo"))
ROUNDS = 5
STEP_GOAL = 3.0
MANY_GOAL_MS = 1000
TYPING_GOAL = 1.3
# Found on nearly every line of every note: each hit list is as long as its note.
COMMON_WORD = "a"
FREEZE_GOAL = 2.0
# Bursts of keys with a pause after each, long enough for the note to be saved (and the search
# run again over the changed list) between them.
BURSTS = 8
BURST_KEYS = 12
SAVE_PAUSE_MS = 900
# Long enough for the save and whatever it sets off to be over before a burst's gap is read.
GAP_PAUSE_MS = 1500

# After the next frame is painted: a frame's callbacks run, it is painted, then the message arrives.
AFTER_PAINT = """
const afterPaint = (start, done, value) => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => done([performance.now() - start, value]);
  channel.port2.postMessage(0);
});
"""
# One step added as the user adds it, Enter in the term input, timed to the frame that shows it.
ADD_STEP = AFTER_PAINT + """
const [scope, term, done] = arguments;
if (scope !== 'full' && scope !== 'hits') {
  document.querySelector('.search-panel__custom').click();
  const button = [...document.querySelectorAll('.search-panel__scopes button')]
    .find((b) => b.textContent.trim().toLowerCase() === scope);
  button.click();
}
const input = document.querySelector('.search-panel__input');
input.value = term;
input.dispatchEvent(new Event('input'));
const chips = document.querySelectorAll('.search-chip').length;
const start = performance.now();
input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
afterPaint(start, done, chips + 1);
"""
# The floor: the steps so far run over the same texts with the bare string functions.
BARE_STEPS = AFTER_PAINT + """
const [steps, done] = arguments;
const start = performance.now();
let kept = 0, lines = 0;
for (const note of window.__benchNotes) {
  const title = note.title.toLowerCase(), content = note.content.toLowerCase();
  let found = null, keep = true;
  for (const [scope, word] of steps) {
    const term = word.toLowerCase();
    const titleHit = scope !== 'content' && title.includes(term);
    let starts = [];
    if (scope !== 'title') {
      for (let at = content.indexOf(term); at >= 0; at = content.indexOf(term, at + term.length)) {
        const line = content.lastIndexOf('\\n', at) + 1;
        if (starts[starts.length - 1] !== line) starts.push(line);
      }
    }
    if (scope === 'hits') starts = starts.filter((line) => found !== null && found.has(line));
    keep = (scope === 'hits' ? false : titleHit) || starts.length > 0;
    if (!keep) break;
    found = new Set(starts);
  }
  if (keep) { kept += 1; lines += found.size; }
}
afterPaint(start, done, [kept, lines]);
"""
READ_NOTES = "const done = arguments[0]; window.__tsl.invoke('get_all_notes', {}).then((notes) => { window.__benchNotes = notes; done(notes.length); });"
CLEAR = "const c = document.querySelector('.search-panel__clear'); if (c) c.click();"
CLEARED = "return document.querySelector('.search-chip') === null"
OPEN_PANEL = "document.querySelector('.toolbar-search').click();"
PANEL_OPEN = "return document.querySelector('.search-panel__input') !== null"
# The first matched note's row, opened: its title shows in the editor.
OPEN_MATCH = """
const row = document.querySelector('.tree-row.matched .tree-row__title');
window.__benchTitle = row.textContent;
row.click();
"""
MATCH_OPEN = ("const t = document.querySelector('.title-input'), e = document.querySelector('.milkdown .ProseMirror');"
              "return t !== null && e !== null && t.value === window.__benchTitle")


def start_app(headless, maker, count):
    data_dir = os.path.join(headless.home, f"data-{count}")
    os.makedirs(data_dir)
    vault = os.path.join(data_dir, "tessaline.vault")
    subprocess.run([maker, vault, str(count), str(TEXT_BYTES), "tasks"], check=True, timeout=webdriver.STEP_SECONDS)
    run = app.App(headless, data_dir)
    if not run.wait_for("return document.querySelectorAll('.tree-row').length > 0"):
        raise RuntimeError("the tree never showed")
    if run.session.execute_async(READ_NOTES) < count:
        raise RuntimeError("the window does not hold every note")
    return run, data_dir


def search_round(run):
    """Each step's milliseconds in the window, then the floor's milliseconds and its result."""
    run.session.execute(CLEAR)
    if not run.wait_for(CLEARED):
        raise RuntimeError("the trail never cleared")
    open_panel(run)
    window, bare, results = [], [], []
    for at, (scope, term) in enumerate(STEPS):
        ms, chips = run.session.execute_async(ADD_STEP, scope, term)
        if run.session.execute("return document.querySelectorAll('.search-chip').length") != chips:
            raise RuntimeError(f"step {at + 1} did not join the trail")
        window.append(ms)
        floor_ms, result = run.session.execute_async(BARE_STEPS, [list(step) for step in STEPS[: at + 1]])
        bare.append(floor_ms)
        results.append(result)
    return window, bare, results


def typing(run):
    """Per-key milliseconds of the bursts typed into the note that is open."""
    run.session.execute("document.querySelector('.milkdown .ProseMirror').focus()")
    run.session.execute(LISTEN, ".milkdown .ProseMirror")
    for _ in range(BURSTS):
        run.session._call("POST", "/actions", {"actions": keystrokes(BURST_KEYS)})
        run.session._call("DELETE", "/actions")
        run.session.execute_async(f"setTimeout(arguments[0], {SAVE_PAUSE_MS})")
    return run.wait_for("return window.__keyTimes.length >= arguments[0] && window.__keyTimes", BURSTS * BURST_KEYS)


# The longest gap between two frames since the last reading, kept by a frame loop of its own.
GAPS = """
let last = performance.now();
window.__longestGap = 0;
const frame = (now) => {
  window.__longestGap = Math.max(window.__longestGap, now - last);
  last = now;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""
# Read once two more frames have been drawn, so that a freeze still going on at the reading counts.
READ_GAP = """
const done = arguments[0];
requestAnimationFrame(() => requestAnimationFrame(() => { done(window.__longestGap); window.__longestGap = 0; }));
"""
STORED_TEXT = "const done = arguments[1]; window.__tsl.invoke('get_note', {id: arguments[0]}).then((note) => done(note.content));"
OPEN_FILTERS = "if (!document.querySelector('.search-panel__filter')) document.querySelector('.search-panel__custom').click();"
FILTERS_OPEN = "return document.querySelectorAll('.search-panel__filter').length === 4"
# The quick filters in their order: recent notes, unfinished tasks, conflicts, deadline.
ADD_TASK_STEP = "document.querySelectorAll('.search-panel__filter')[1].querySelector('button:not(.info-tip)').click();"
TASK_CHIP = "return document.querySelectorAll('.search-chip').length === 1"


def frame_gaps(run, bursts=BURSTS):
    """The longest frame gap of each burst typed into the open note and the save it sets off."""
    note_id = run.session.execute("return document.querySelector('.tree-row.selected').dataset.noteId")
    before = run.session.execute_async(STORED_TEXT, note_id)
    run.session.execute("document.querySelector('.milkdown .ProseMirror').focus()")
    run.session.execute(GAPS)
    gaps = []
    for _ in range(bursts):
        run.session.execute_async(READ_GAP)
        run.session._call("POST", "/actions", {"actions": keystrokes(BURST_KEYS)})
        run.session._call("DELETE", "/actions")
        run.session.execute_async(f"setTimeout(arguments[0], {GAP_PAUSE_MS})")
        gaps.append(run.session.execute_async(READ_GAP))
    if run.session.execute_async(STORED_TEXT, note_id) == before:
        raise RuntimeError("the typing was never saved")
    return gaps


def with_and_without(run, add_step):
    """Frame gaps with the step that `add_step` adds on and a matched note open, then with none."""
    run.session.execute(CLEAR)
    if not run.wait_for(CLEARED):
        raise RuntimeError("the trail never cleared")
    add_step()
    run.session.execute(OPEN_MATCH)
    if not run.wait_for(MATCH_OPEN):
        raise RuntimeError("the matched note never opened")
    # The first keys into a note just opened wake what its editor sets up on the first change,
    # step or none; the note stays open for both measurements, so both start past that.
    frame_gaps(run, 1)
    with_step = frame_gaps(run)
    run.session.execute(CLEAR)
    if not run.wait_for(CLEARED):
        raise RuntimeError("the trail never cleared")
    return with_step, frame_gaps(run)


def open_panel(run):
    if not run.session.execute(PANEL_OPEN):
        run.session.execute(OPEN_PANEL)
        if not run.wait_for(PANEL_OPEN):
            raise RuntimeError("the search panel never opened")


def add_common_word(run):
    open_panel(run)
    run.session.execute_async(ADD_STEP, "full", COMMON_WORD)


def add_task_step(run):
    open_panel(run)
    run.session.execute(OPEN_FILTERS)
    if not run.wait_for(FILTERS_OPEN):
        raise RuntimeError("the quick filters never showed")
    run.session.execute(ADD_TASK_STEP)
    if not run.wait_for(TASK_CHIP):
        raise RuntimeError("the task step did not join the trail")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    maker = argv[2]
    with webdriver.headless_driver() as headless:
        run, data_dir = start_app(headless, maker, NOTES)
        rounds = [search_round(run) for _ in range(ROUNDS)]
        # Typing with the search of the last round open, then with none, in the same note.
        run.session.execute(OPEN_MATCH)
        if not run.wait_for(MATCH_OPEN):
            raise RuntimeError("the matched note never opened")
        with_search = typing(run)
        run.session.execute(CLEAR)
        if not run.wait_for(CLEARED):
            raise RuntimeError("the trail never cleared")
        without = typing(run)
        freezes = {
            f"the word \"{COMMON_WORD}\" found on nearly every line": with_and_without(run, lambda: add_common_word(run)),
            "the unfinished-tasks step over 7,007 task lines in three notes, typed into one of them":
                with_and_without(run, lambda: add_task_step(run)),
        }
        run.close()
        shutil.rmtree(data_dir, ignore_errors=True)

        run, data_dir = start_app(headless, maker, MANY_NOTES)
        many = [search_round(run) for _ in range(2)]
        run.close()
        shutil.rmtree(data_dir, ignore_errors=True)

    kept = rounds[0][2]
    for at, (scope, term) in enumerate(STEPS):
        # The first round also lower-cases every note, which the search keeps for the rounds after.
        first = rounds[0][0][at]
        figure = statistics.median(r[0][at] for r in rounds[1:])
        floor = statistics.median(r[1][at] for r in rounds[1:])
        print(ratio_line(f"search step {at + 1} ({scope} \"{term}\", {kept[at][0]:,} notes and {kept[at][1]:,} lines kept) "
                         f"over {NOTES:,} notes, to its frame painted (median; the first round {first:.0f} ms)",
                         figure, floor, STEP_GOAL), flush=True)
    for at, (scope, term) in enumerate(STEPS):
        cold, warm = many[0][0][at], many[1][0][at]
        floor = many[1][1][at]
        verdict = "within" if max(cold, warm) < MANY_GOAL_MS else "OVER"
        print(f"search step {at + 1} ({scope} \"{term}\", {many[0][2][at][0]:,} notes kept) over {MANY_NOTES:,} notes: "
              f"{warm:.0f} ms, the first time {cold:.0f} ms ({verdict} the goal of {MANY_GOAL_MS} ms; "
              f"the bare scan's floor {floor:.0f} ms)", flush=True)
    print(ratio_line(f"a keystroke in a note with the three-step search open over {NOTES:,} notes, to its frame painted "
                     f"(95th percentile over {len(with_search)} keys; median {statistics.median(with_search):.1f} ms), "
                     f"beside the same keys with no search (median {statistics.median(without):.1f} ms)",
                     p95(with_search), p95(without), TYPING_GOAL), flush=True)
    for what, (with_step, no_step) in freezes.items():
        print(ratio_line(f"the longest frame gap of a burst of typing and its save with {what} over {NOTES:,} notes "
                         f"(median of {len(with_step)} bursts; the worst {max(with_step):.0f} ms), beside the same "
                         f"bursts with no search (the worst {max(no_step):.0f} ms)",
                         statistics.median(with_step), statistics.median(no_step), FREEZE_GOAL), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
