"""The program `make run` builds, started once as a user starts it: the window opens on the page
from the embedded assets, a command answers through the bridge, and closing the window ends the
program with nothing of it left running.

  TSL_BINARY=build/tessaline /usr/bin/python3 startup_test.py StartupTest
"""

import os
import time
import unittest

import app
import webdriver
import window_test
import x11

FIRST_SCREEN = """
const root = document.getElementById('app');
return document.readyState === 'complete' && root !== null && root.innerText.includes('Vault Details');
"""

# Answers once the frame holding the page's current state has been painted.
PAINTED = "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"


class StartupTest(window_test.DriverTestCase):
    def test_window_opens_answers_and_ends_cleanly_on_close(self):
        started = self.launch()
        session = started.session
        self.assertTrue(session.url().startswith(app.PAGE_URL))
        self.assertTrue(started.wait_for(FIRST_SCREEN), "the page's first screen was never drawn")
        session.execute_async(PAINTED)
        session.screenshot(os.path.join(app.artifacts_dir(), "startup.png"))
        self.assertEqual(started.call("get_app_features"), {"importExport": True, "vaultFileOps": False})

        family = [session.browser_pid] + webdriver.descendants(session.browser_pid)
        self.assertTrue(x11.close_window(self.display, session.browser_pid))
        self.assertTrue(session.wait_for_end(), "the program did not end when its window was closed")
        # The web and network processes go with the program, not long after it.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not all(map(webdriver.process_ended, family)):
            time.sleep(0.05)
        left = [webdriver.command_line(pid) for pid in family if not webdriver.process_ended(pid)]
        self.assertEqual(left, [])
        session.close()

    @property
    def display(self):
        return self.headless.display


if __name__ == "__main__":
    unittest.main()
