"""The sync panel during a first sync of 10,000 notes, in two real windows on loopback paired
through the panels: a click in the panel (showing or hiding this device's code) from the driver's
click to the panel's answer, during the run beside the same click with no run (before the run and
after it, so that a drift of the machine's load weighs on both sides), and the longest time the
progress shown stood still while the run went on.

  /usr/bin/python3 sync_panel_bench.py <tessaline> <make_notes_vault> [notes]
"""

import os
import statistics
import subprocess
import sys
import time

import app
import webdriver
from panels_test import Side

NOTES = 10_000
TEXT_BYTES = 2_048
FLOOR_CLICKS = 15
CLICK_GOAL = 1.5
PROGRESS_GOAL_MS = 1_000

TOGGLE = ".sync-this-device .tsl-modal__action"
QR_SHOWN = "return document.querySelector('.sync-this-device .sync-qr') !== null"
# Every change of the progress line, from the moment it first shows until it goes with the run.
WATCH_PROGRESS = """
window.__progress = [];
window.__runEnded = null;
let last = null;
const look = () => {
  const line = document.querySelector('.sync-progress');
  const text = line === null ? null : line.textContent;
  const now = performance.now();
  if (text !== null && text !== last) window.__progress.push([now, text]);
  if (text === null && last !== null && window.__runEnded === null) window.__runEnded = now;
  last = text;
};
new MutationObserver(look).observe(document.body, {childList: true, subtree: true, characterData: true});
"""


def timed_click(side):
    """Milliseconds from the driver's click on the code's button to the panel showing the change;
    None for a click that moved nothing in 5 s: the run's end moved the button from under it."""
    shown = side.app.session.execute(QR_SHOWN)
    element = side.app.session.find(TOGGLE)
    start = time.perf_counter()
    side.app.session.click(element)
    while side.app.session.execute(QR_SHOWN) == shown:
        if time.perf_counter() - start > 5:
            return None
    return (time.perf_counter() - start) * 1000


def clicks(side, count):
    """`count` timed clicks, none of them missed."""
    times = [timed_click(side) for _ in range(count)]
    if None in times:
        raise webdriver.WebDriverError("a click with no run going on moved nothing")
    return times


def pair(holder, joiner):
    """The joiner joins the holder's vault by its code, both through their panels."""
    holder.open_sync_panel()
    holder.click(".sync-pair")
    holder.type_into(".pairing-name__input", "Desktop")
    holder.click(".pairing-choose__hold")
    code = holder.text(".pairing-hold__code").replace(" ", "")
    link = holder.app.session.execute("return document.querySelector('.pairing-hold__link-field').value")
    port = holder.app.call("sync_read_link", {"link": link})["address"].rsplit(":", 1)[1]
    joiner.open_sync_panel()
    joiner.click(".sync-pair")
    joiner.type_into(".pairing-name__input", "Laptop")
    joiner.click(".pairing-choose__join")
    joiner.type_into(".pairing-join__address", f"127.0.0.1:{port}")
    joiner.type_into(".pairing-join__code", code)
    joiner.click(".pairing-join__join")
    if not joiner.app.wait_for("return document.querySelector('.pair-device-panel') === null"):
        raise webdriver.WebDriverError("the join never ended")


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    notes_made = int(argv[3]) if len(argv) > 3 else NOTES
    with webdriver.headless_driver() as first, webdriver.headless_driver() as second:
        holder_dir = os.path.join(first.home, "tessaline-data")
        os.makedirs(holder_dir)
        subprocess.run([argv[2], os.path.join(holder_dir, "tessaline.vault"), str(notes_made), str(TEXT_BYTES)],
                       check=True, timeout=webdriver.STEP_SECONDS)
        holder = Side(app.App(first, holder_dir))
        joiner = Side(app.App(second, os.path.join(second.home, "tessaline-data")))
        pair(holder, joiner)
        joiner.shows(TOGGLE)

        floor = clicks(joiner, FLOOR_CLICKS)
        joiner.app.session.execute(WATCH_PROGRESS)
        started = time.perf_counter()
        joiner.click(".sync-reconcile")
        during = []
        deadline = time.monotonic() + 10 * webdriver.STEP_SECONDS
        while time.monotonic() < deadline:
            running = joiner.app.session.execute("return document.querySelector('.sync-progress') !== null")
            ended = joiner.app.session.execute("return window.__runEnded")
            if ended is not None:
                break
            if running:
                during.append(timed_click(joiner))
        missed = during.count(None)
        during = [ms for ms in during if ms is not None]
        run_ms = (time.perf_counter() - started) * 1000
        # After the reload that follows the run, so that the floor is measured on a settled page.
        joiner.app.wait_for("return document.querySelector('.sync-reconcile:not([disabled])') !== null")
        time.sleep(2)
        floor += clicks(joiner, FLOOR_CLICKS)
        progress = joiner.app.session.execute("return window.__progress")
        ended = joiner.app.session.execute("return window.__runEnded")
        notes = len(joiner.app.call("get_all_notes"))
        holder.app.close()
        joiner.app.close()

    if not during or not progress or ended is None:
        print(f"the run could not be measured: {len(during)} clicks, {len(progress or [])} progress lines, ended {ended}")
        return 1
    times = [at for at, _ in progress] + [ended]
    texts = [text for _, text in progress] + ["(the run ended)"]
    still = [(b - a, i) for i, (a, b) in enumerate(zip(times, times[1:]))]
    longest_still, at = max(still)
    click, bare = statistics.median(during), statistics.median(floor)
    tail, bare_tail = (statistics.quantiles(values, n=10)[-1] for values in (during, floor))
    ratio = click / bare
    print(f"first sync of {notes_made:,} notes: {run_ms:.0f} ms, {notes:,} notes on the joining device after it")
    print(f"a click in the sync panel during the run: {click:.0f} ms median of {len(during)} (longest "
          f"{max(during):.0f} ms, 90th percentile {tail:.0f} ms), {ratio:.2f}x the same click with no run "
          f"({bare:.0f} ms median of {len(floor)}, 90th percentile {bare_tail:.0f} ms) "
          f"({'within' if ratio <= CLICK_GOAL else 'OVER'} {CLICK_GOAL}x); {missed} missed as the run ended")
    print(f"the progress shown during the run: {len(progress)} changes, standing still at most "
          f"{longest_still:.0f} ms ({'within' if longest_still <= PROGRESS_GOAL_MS else 'OVER'} "
          f"{PROGRESS_GOAL_MS} ms), the longest after \"{texts[at]}\", before \"{texts[at + 1]}\"")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
