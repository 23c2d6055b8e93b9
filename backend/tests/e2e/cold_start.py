"""Cold start of the window on a vault of many notes: the time from the application's process
start to the first frame of the page's root, and to the first answer of get_all_notes that
reaches the page; beside them the size of the page's first module, which holds no editor code.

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

DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "dist")
# Packages that must load on demand, never with the page.
EDITOR_CODE = re.compile(rb"codemirror|milkdown|prosemirror|katex", re.IGNORECASE)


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


def one_start(headless, data_dir, count):
    """Seconds from the process start to the page's navigation start (the shell's own share, the
    floor), to the root's first frame and to the first note list."""
    run = app.App(headless, data_dir)
    navigation, first_frame = run.session.execute_async(FIRST_FRAME)
    answer = run.session.execute_async(FIRST_LIST)
    if "error" in answer or answer["count"] != count:
        raise RuntimeError(f"get_all_notes answered {answer}, not {count} notes")
    started = process_start(run.session.browser_pid)
    run.close()
    return navigation / 1000 - started, first_frame / 1000 - started, answer["at"] / 1000 - started


def main(argv):
    if len(argv) not in (3, 4, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    maker = argv[2]
    count = int(argv[3]) if len(argv) > 3 else 10_000
    text_bytes = int(argv[4]) if len(argv) > 4 else 1_024
    with webdriver.headless_driver() as headless:
        data_dir = os.path.join(headless.home, "tessaline-data")
        os.makedirs(data_dir)
        vault = os.path.join(data_dir, "tessaline.vault")
        subprocess.run([maker, vault, str(count), str(text_bytes)], check=True, timeout=webdriver.STEP_SECONDS)
        # A copy to start each run from, so no run sees what an earlier one wrote.
        pristine = os.path.join(headless.home, "pristine.vault")
        shutil.copyfile(vault, pristine)
        runs = []
        for _ in range(RUNS):
            shutil.copyfile(pristine, vault)
            runs.append(one_start(headless, data_dir, count))
    source, size, has_editor = first_module()
    print(f"first module {source}: {size} bytes, {'WITH' if has_editor else 'no'} editor code")
    floor = statistics.median(r[0] for r in runs)
    for what, times in (("the root's first frame", [r[1] for r in runs]),
                        ("the first get_all_notes answer", [r[2] for r in runs])):
        median = statistics.median(times)
        listed = ", ".join(f"{seconds:.2f}" for seconds in times)
        verdict = "within" if median < GOAL_SECONDS else "OVER"
        print(
            f"cold start to {what}, {count} notes of {text_bytes} bytes in a plain vault: "
            f"{median:.2f} s (runs: {listed}; {verdict} the goal of {GOAL_SECONDS} s; "
            f"the shell alone, to the page's navigation start: {floor:.2f} s)"
        )
    return 1 if has_editor else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
