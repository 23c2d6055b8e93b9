"""The window's cost against the vault's size: vaults of 10, 10,000 and 100,000 notes of 2 KB in
one run, each figure beside the 10-note vault's: the start to the first tree row, a new note to its
row shown, a switch of notes to its title shown, the same switch 0.1 s after typing into the note
(which saves it first, its first save taking its automatic checkpoint), the longest frame gap after
a pause in typing, and the resident memory of the main and the web process after start against
the vault's text, also once the start's garbage has had time to go (SETTLE_SECONDS later), split
into its kinds.

  /usr/bin/python3 scale_bench.py <tessaline> <make_notes_vault> [sizes, comma-separated]
"""

import os
import shutil
import subprocess
import sys
import time

import app
import cold_start
import webdriver

TEXT_BYTES = 2_048
SIZES = (10, 10_000, 100_000)
# Ratios against the 10-note vault, and memory against the vault's text, each at most.
GOALS = {"start to the first tree row": 4.0, "new note to its row shown": 2.0,
         "switch to its title shown": 2.0, "switch 0.1 s after typing, to its title shown": 2.0,
         "longest frame gap after a pause in typing": 2.0}
MEMORY_GOAL = 2.0
# The engine gives back what the start's parse left over within a few seconds; read again after
# the timed steps, which load the editors.
SETTLE_SECONDS = 10

SWITCH = (
    "const rows = [...document.querySelectorAll('.tree-row__title')].filter((e) => /^Note \\d+$/.test(e.textContent));"
    "const row = rows.find((e) => e.textContent !== document.querySelector('.title-input')?.value);"
    "window.__benchTitle = row.textContent; row.click();",
    "const t = document.querySelector('.title-input'); return t !== null && t.value === window.__benchTitle;",
)
# A few letters typed into the open note's title, as the user types them.
TYPE_TITLE = ("const field = document.querySelector('.title-input');"
              "field.value += ' typed'; field.dispatchEvent(new Event('input'));")
# Keys typed into the title 40 ms apart, then the longest gap between two frames from the last key
# until well after the save the pause sets off; with `type` false the same wait with no keys, the
# floor.
FRAME_GAP = """
const [type, done] = arguments;
const field = document.querySelector('.title-input');
const keys = type ? [...' typed words'] : [];
let last = performance.now(), longest = 0, recording = false;
const frame = (now) => {
  if (recording) longest = Math.max(longest, now - last);
  last = now;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
const next = (i) => {
  if (i < keys.length) {
    field.value += keys[i];
    field.dispatchEvent(new Event('input'));
    return setTimeout(() => next(i + 1), 40);
  }
  recording = true;
  setTimeout(() => done(longest), 1500);
};
next(0);
"""


KINDS = ("VmRSS", "RssAnon", "RssFile", "RssShmem")


def resident_mb(pids):
    """The resident megabytes of the processes, in all and by kind (anonymous, file, shared)."""
    total = dict.fromkeys(KINDS, 0.0)
    for pid in pids:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                kind = line.split(":")[0]
                if kind in total:
                    total[kind] += int(line.split()[1]) / 1024
    return total


def memory(run):
    """Resident megabytes of the main process and of its web process."""
    web = [pid for pid in webdriver.descendants(run.session.browser_pid)
           if any("WebKitWebProcess" in part for part in webdriver.command_line(pid)[:1])]
    return resident_mb([run.session.browser_pid]), resident_mb(web)


# Any row but the selected one, whose title the typing has not reached.
SWITCH_AWAY = (
    "const row = [...document.querySelectorAll('.tree-row')].find((e) => !e.classList.contains('selected'))"
    ".querySelector('.tree-row__title');"
    "window.__benchTitle = row.textContent; row.click();",
    SWITCH[1],
)


def switch_after_typing(run):
    run.session.execute(TYPE_TITLE)
    time.sleep(0.1)
    return cold_start.timed(run, SWITCH_AWAY)


def figures_of(headless, maker, count):
    data_dir = os.path.join(headless.home, f"data-{count}")
    os.makedirs(data_dir)
    vault = os.path.join(data_dir, "tessaline.vault")
    subprocess.run([maker, vault, str(count), str(TEXT_BYTES)], check=True, timeout=webdriver.STEP_SECONDS)
    run = app.App(headless, data_dir)
    shown = run.session.execute_async(cold_start.TREE_SHOWN)
    started = cold_start.process_start(run.session.browser_pid)
    navigation, _ = run.session.execute_async(cold_start.FIRST_FRAME)
    started_mb = memory(run)
    read_at = time.monotonic()
    some_id = run.session.execute("return document.querySelector('.tree-row').dataset.noteId")
    # The first of each loads the code it needs on demand (the editors): the second is timed.
    cold_start.timed(run, cold_start.NEW_NOTE)
    cold_start.timed(run, SWITCH)
    figures = {
        "start to the first tree row": (shown["at"] / 1000 - started) * 1000,
        "new note to its row shown": cold_start.timed(run, cold_start.NEW_NOTE),
        "switch to its title shown": cold_start.timed(run, SWITCH),
        "switch 0.1 s after typing, to its title shown": switch_after_typing(run),
        "longest frame gap after a pause in typing": run.session.execute_async(FRAME_GAP, True),
    }
    floors = {
        "start to the first tree row": (navigation / 1000 - started) * 1000,
        "new note to its row shown": run.session.execute_async(cold_start.ROUND_TRIP, "create_note",
                                                               {"title": "Floor note", "parentId": None}),
        "switch to its title shown": run.session.execute_async(cold_start.ROUND_TRIP, "get_note", {"id": some_id}),
        "switch 0.1 s after typing, to its title shown": None,
        "longest frame gap after a pause in typing": run.session.execute_async(FRAME_GAP, False),
    }
    time.sleep(max(0.0, read_at + SETTLE_SECONDS - time.monotonic()))
    settled_mb = memory(run)
    run.close()
    shutil.rmtree(data_dir, ignore_errors=True)
    return figures, floors, (started_mb, settled_mb)


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    sizes = tuple(int(size) for size in argv[3].split(",")) if len(argv) > 3 else SIZES
    results = {}
    with webdriver.headless_driver() as headless:
        for count in sizes:
            results[count] = figures_of(headless, argv[2], count)
    base = results[sizes[0]][0]
    for count in sizes:
        figures, floors, memories = results[count]
        for what, value in figures.items():
            ratio = value / base[what] if base[what] > 0 else float("inf")
            floor = floors[what]
            floor_text = "" if floor is None else f"; the bare work under it: {floor:.0f} ms"
            verdict = "within" if ratio <= GOALS[what] else "OVER"
            print(f"{what}, {count} notes: {value:.0f} ms, {ratio:.1f}x the {sizes[0]}-note vault "
                  f"({verdict} {GOALS[what]:.0f}x{floor_text})")
        text_mb = count * TEXT_BYTES / 1e6
        for when, (main, web) in zip(("after start", f"{SETTLE_SECONDS} s after start, the editors loaded"), memories):
            for process, mb in (("main", main), ("web", web)):
                share = mb["VmRSS"] / text_mb
                # Below the largest vault the program's own footprint outweighs the text.
                verdict = "" if count != sizes[-1] else f" ({'within' if share <= MEMORY_GOAL else 'OVER'} {MEMORY_GOAL:.0f}x)"
                print(f"resident memory of the {process} process {when}, {count} notes: {mb['VmRSS']:.0f} MB "
                      f"(anonymous {mb['RssAnon']:.0f}, file {mb['RssFile']:.0f}, shared {mb['RssShmem']:.0f}), "
                      f"{share:.1f}x the vault's {text_mb:.1f} MB of text{verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
