"""Building the calendar model in the real window for vaults of 1,000, 5,000 and 20,000 generated
notes (working logs with timed entries, durations, tasks and deadlines), each beside the floor:
one pass of the note syntax's stored-text reader over the same texts, in the same page and run.
The model must grow linearly (20,000 within 4.5× of 5,000) and cost at 5,000 at most 3× the
floor. The code (src/testing/calendarBench.ts) is built on its own and handed to the page.

  /usr/bin/python3 calendar_bench.py <tessaline> <calendar-bench.js>
"""

import os
import sys

import app
import webdriver
from rich_bench import ratio_line

SIZES = (1_000, 5_000, 20_000)
RUNS = 9
FLOOR_GOAL = 3.0
GROWTH_GOAL = 4.5

MEASURE = "const [count, runs] = arguments; return window.tslCalendarBench.measure(count, runs);"


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    os.environ["TSL_BINARY"] = os.path.abspath(argv[1])
    with open(argv[2], encoding="utf-8") as bundle:
        script = bundle.read()
    with webdriver.headless_driver() as headless:
        data_dir = os.path.join(headless.home, "tessaline-data")
        os.makedirs(data_dir)
        run = app.App(headless, data_dir)
        figures = {}
        for size in SIZES:
            # Each size in a page of its own, so that no size pays for the heap another left.
            run.session.execute("location.reload()")
            if not run.wait_for("return document.readyState === 'complete' && window.__tsl !== undefined"):
                raise RuntimeError("the page never came back after the reload")
            run.session.execute(script + "\nwindow.tslCalendarBench = tslCalendarBench; return true;")
            figures[size] = run.session.execute(MEASURE, size, RUNS)
        run.close()
    for size in SIZES:
        f = figures[size]
        what = f"calendar model over {size:,} notes ({f['items']:,} entries, median)"
        if size == 5_000:
            print(ratio_line(what, f["model"], f["reader"], FLOOR_GOAL), flush=True)
        else:
            print(f"{what}: {f['model']:.1f} ms against the floor's {f['reader']:.1f} ms, {f['model'] / f['reader']:.2f}×", flush=True)
    growth = figures[20_000]["model"] / figures[5_000]["model"]
    verdict = "within" if growth <= GROWTH_GOAL else "OVER"
    print(f"calendar model growth from 5,000 to 20,000 notes: {growth:.2f}× ({verdict} the goal of {GROWTH_GOAL}×; "
          f"the floor grew {figures[20_000]['reader'] / figures[5_000]['reader']:.2f}×)", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
