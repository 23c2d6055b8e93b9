"""Opening a note with 50 entry mentions and 50 relations in a vault of 5,000 notes, in the real
window, to the frame painted after every chip was resolved (each mention coloured or marked
unresolved, each relation given its status); beside it, in the same run and the same window, the
floor: the same text with its markers defused (one letter changed, so they stay plain text and
nothing is looked up), opened to the frame painted after its last line showed. The chips are
resolved against the note list the window already holds, so opening asks the backend for no list.

  /usr/bin/python3 chips_bench.py <tessaline> <make_notes_vault>
"""

import os
import statistics
import subprocess
import sys

import app
import webdriver
from rich_bench import ratio_line

VAULT_NOTES = 5_000
TEXT_BYTES = 2_048
CHIPS = 50
OPEN_RUNS = 7
GOAL = 1.5

CLICK_ROW = "[...document.querySelectorAll('.tree-row__title')].find((e) => e.textContent === arguments[0]).click();"
SMALL_SHOWN = "const t = document.querySelector('.title-input'); return t !== null && t.value === 'Small note';"
# Clicks the note's row and answers the milliseconds to the frame painted once `ready` holds.
OPEN_TIMED = """
const [title, chips, last, done] = arguments;
const start = performance.now();
[...document.querySelectorAll('.tree-row__title')].find((e) => e.textContent === title).click();
const settled = (editor) => {
  if (chips === 0) return editor.textContent.includes(last);
  const mentions = [...editor.querySelectorAll('.tsl-ref-chip')];
  const relations = [...editor.querySelectorAll('.tsl-rel-chip')];
  return mentions.length === chips && relations.length === chips
    && mentions.every((m) => m.style.color !== '' || m.classList.contains('tsl-ref-chip--unresolved'))
    && relations.every((r) => r.dataset.relStatus !== undefined);
};
const check = () => {
  const editor = document.querySelector('.milkdown .ProseMirror');
  if (editor && document.querySelector('.title-input')?.value === title && settled(editor)) {
    requestAnimationFrame(() => done(performance.now() - start));
  } else {
    requestAnimationFrame(check);
  }
};
check();
"""


def chip_text(targets):
    """One list line per pair: a mention of entry i and a relation to note i at its heading."""
    lines = [f"- @ref[E{i}] works on @rel[id={history}|title={title}|heading={title}] today" for i, (history, title) in enumerate(targets)]
    return "# Chips note\n\n" + "\n".join(lines) + "\n"


def entry_cards():
    cards = [f"***\n\n### Person {i} #ref[alias=E{i}|color=#a6e3a1]\n\n\\*\\*Outline:\\*\\* entry {i}\n\n***" for i in range(CHIPS)]
    return "# People\n\n" + "\n\n".join(cards) + "\n"


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with webdriver.headless_driver() as headless:
        data_dir = os.path.join(headless.home, "tessaline-data")
        os.makedirs(data_dir)
        vault = os.path.join(data_dir, "tessaline.vault")
        subprocess.run([argv[2], vault, str(VAULT_NOTES), str(TEXT_BYTES)], check=True, timeout=webdriver.STEP_SECONDS)
        run = app.App(headless, data_dir)
        listed = run.call("get_all_notes")
        targets = [(note["history_id"], note["title"]) for note in listed[:: len(listed) // CHIPS][:CHIPS]]
        chips = chip_text(targets)
        # The floor: every marker's name loses its last letter's case, so no chip is read.
        defused = chips.replace("@ref[", "@reF[").replace("@rel[", "@reL[")
        made = (("Small note", "small"), ("People", entry_cards()), ("Chips note", chips), ("Plain note", defused))
        for place, (title, content) in enumerate(made):
            note_id = run.call("create_note", {"title": title, "parentId": None})
            run.call("update_note", {"id": note_id, "title": title, "content": content})
            # First among the roots, so that their rows are on the tree's first screen.
            run.call("move_note", {"noteId": note_id, "newParentId": None, "newSortOrder": place})
        run.session.execute("location.reload()")
        if not run.wait_for("return [...document.querySelectorAll('.tree-row__title')].some((e) => e.textContent === 'Plain note')"):
            raise RuntimeError("the notes never showed after the reload")

        last = f"E{CHIPS - 1}] works on"
        figures = {"Chips note": [], "Plain note": []}
        for _ in range(OPEN_RUNS):
            for title, count in (("Chips note", CHIPS), ("Plain note", 0)):
                run.session.execute(CLICK_ROW, "Small note")
                if not run.wait_for(SMALL_SHOWN):
                    raise RuntimeError("the small note never showed")
                figures[title].append(run.session.execute_async(OPEN_TIMED, title, count, last))
        run.close()
    # The first open of each loads the editor's code.
    chip_ms = statistics.median(figures["Chips note"][1:])
    floor_ms = statistics.median(figures["Plain note"][1:])
    print(ratio_line(f"opening a note of {CHIPS} mentions and {CHIPS} relations in {VAULT_NOTES:,} notes, all chips resolved (median)",
                     chip_ms, floor_ms, GOAL), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
