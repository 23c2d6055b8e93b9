"""Cold start of the window on a vault of many notes: the time from the application's process
start to the first answer of get_all_notes that reaches the page.

  /usr/bin/python3 cold_start.py <tessaline> <make_notes_vault> [notes] [text bytes per note]

Each run starts a new process on a fresh copy of the vault; the median of the runs is the result.
The harness's call goes out as soon as the WebDriver session stands, so the figure is an upper
bound of what the page itself would see.
"""

import os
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


def process_start(pid):
    """When the process started, in seconds of the wall clock."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # Field 22, the start in clock ticks after boot; the fields after the name begin with field 3.
    after_boot = int(fields[19]) / os.sysconf("SC_CLK_TCK")
    return after_boot + time.time() - time.clock_gettime(time.CLOCK_BOOTTIME)


def one_start(headless, data_dir, count):
    run = app.App(headless, data_dir)
    answer = run.session.execute_async(FIRST_LIST)
    if "error" in answer or answer["count"] != count:
        raise RuntimeError(f"get_all_notes answered {answer}, not {count} notes")
    started = process_start(run.session.browser_pid)
    run.close()
    return answer["at"] / 1000 - started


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
        times = []
        for _ in range(RUNS):
            shutil.copyfile(pristine, vault)
            times.append(one_start(headless, data_dir, count))
    median = statistics.median(times)
    runs = ", ".join(f"{seconds:.2f}" for seconds in times)
    verdict = "within" if median < GOAL_SECONDS else "OVER"
    print(
        f"cold start to the first get_all_notes answer, {count} notes of {text_bytes} bytes in a plain vault: "
        f"{median:.2f} s (runs: {runs}; {verdict} the goal of {GOAL_SECONDS} s)"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
