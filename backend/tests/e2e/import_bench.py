"""The import preview of a folder of 10,000 Markdown files in the real window, beside a bare walk
and read of the same folder in the same run: from the folder chosen in the GTK dialog to the first
row of the preview tree shown, against Python walking the folder and reading every file.

  /usr/bin/python3 import_bench.py <tessaline>
"""

import os
import statistics
import sys
import threading
import time

import app
import webdriver
import x11
from panels_test import Side

FILES = 10_000
PER_FOLDER = 100
RUNS = 3
GOAL = 3.0

# Set before the folder is chosen: the wall-clock time of the frame after the first row of the new
# preview showed (the rows of an earlier one go first).
WATCH_ROWS = """
window.__rowsShownAt = null;
let cleared = document.querySelector('.import-row') === null;
const observer = new MutationObserver(() => {
  const row = document.querySelector('.import-row');
  if (!cleared) {
    cleared = row === null;
    return;
  }
  if (row === null) return;
  requestAnimationFrame(() => (window.__rowsShownAt = performance.timeOrigin + performance.now()));
  observer.disconnect();
});
observer.observe(document.body, {childList: true, subtree: true});
"""


def write_folder(root):
    """Notes of about 1 KB in folders of a hundred, each linking its neighbour and carrying a tag."""
    for i in range(FILES):
        folder = os.path.join(root, f"Folder {i // PER_FOLDER:03d}")
        os.makedirs(folder, exist_ok=True)
        body = f"# Note {i}\n\nSee [[Note {(i + 1) % FILES}]] #topic{i % 50}\n\n" + ("Some words of the note. " * 40)
        with open(os.path.join(folder, f"Note {i}.md"), "w", encoding="utf-8") as note:
            note.write(body)


def bare_walk(root):
    """Milliseconds to walk the folder and read every file, as the floor."""
    start = time.perf_counter()
    read = 0
    for folder, _, names in os.walk(root):
        for name in names:
            with open(os.path.join(folder, name), "rb") as note:
                read += len(note.read())
    elapsed = (time.perf_counter() - start) * 1000
    assert read > 0
    return elapsed


def shown_preview(side, headless, folder):
    """Milliseconds from the chosen folder to the first preview row shown."""
    side.app.session.execute(WATCH_ROWS)
    side.click(".import-choose")
    if not x11.choose_folder(headless.display, side.app.session.browser_pid, folder):
        raise webdriver.WebDriverError("no folder dialog opened")
    chosen = time.time() * 1000
    shown = side.app.wait_for("return window.__rowsShownAt")
    if shown is None:
        raise webdriver.WebDriverError("the preview never showed")
    return shown - chosen


def answered_pick(side, headless, folder):
    """Milliseconds from the chosen folder to the backend's answer reaching the page, nothing drawn."""
    answer = {}

    def ask():
        side.app.call("import_pick_source", {"format": "obsidian"})
        answer["at"] = time.time() * 1000

    asking = threading.Thread(target=ask)
    asking.start()
    try:
        if not x11.choose_folder(headless.display, side.app.session.browser_pid, folder):
            raise webdriver.WebDriverError("no folder dialog opened")
        chosen = time.time() * 1000
    finally:
        asking.join(timeout=webdriver.STEP_SECONDS)
    return answer["at"] - chosen


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with webdriver.headless_driver() as headless:
        folder = os.path.join(headless.home, "Big Vault")
        write_folder(folder)
        bare_walk(folder)  # the first walk fills the page cache, for both sides alike
        side = Side(app.App(headless, os.path.join(headless.home, "tessaline-data")))
        side.click(".db-switcher")
        side.click(".vault-menu__import")
        figures, floors, answers = [], [], []
        for _ in range(RUNS):
            floors.append(bare_walk(folder))
            figures.append(shown_preview(side, headless, folder))
        rows = side.app.session.execute("return document.querySelectorAll('.import-row').length")
        side.click(".import-dialog .tsl-modal__close")
        for _ in range(RUNS):
            answers.append(answered_pick(side, headless, folder))
        side.app.close()
    figure, floor = statistics.median(figures), statistics.median(floors)
    ratio = figure / floor
    verdict = "within" if ratio <= GOAL else "OVER"
    print(f"import preview of {FILES:,} files shown: {figure:.0f} ms (runs {', '.join(f'{f:.0f}' for f in figures)}), "
          f"{ratio:.1f}x the bare walk and read of the same folder ({floor:.0f} ms) ({verdict} {GOAL:.0f}x); "
          f"{rows} rows drawn; of it, the backend's answer reached the page after {statistics.median(answers):.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
