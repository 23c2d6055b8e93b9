"""The application under test: its binary started by a WebDriver session on a data folder, and
the calls the tests make through the page's own command bridge."""

import os
import time

import webdriver
import x11

PAGE_URL = "tessaline://localhost/index.html"

# Through the same entry the page uses; the answer tells a rejection (with its Error's message)
# from a value, so a test sees the backend's text exactly as the page would.
INVOKE = """
const [name, args, done] = arguments;
window.__tsl.invoke(name, args).then(
  (value) => done({ok: true, value: value === undefined ? null : value}),
  (error) => done({ok: false, isError: error instanceof Error, message: error && error.message}));
"""


class CommandError(Exception):
    """A command's rejection: `text` is the message of the Error the page received."""

    def __init__(self, text, is_error):
        super().__init__(text)
        self.text = text
        self.is_error = is_error


def binary():
    path = os.environ.get("TSL_BINARY")
    if not path:
        raise RuntimeError("TSL_BINARY names the application binary under test")
    return path


def artifacts_dir():
    path = os.environ.get("TSL_E2E_ARTIFACTS") or os.path.join(os.getcwd(), "e2e-artifacts")
    os.makedirs(path, exist_ok=True)
    return path


class App:
    """One run of the application, from the session that starts it to the closing of its window."""

    def __init__(self, headless, data_dir, options=()):
        self.display = headless.display
        self.data_dir = data_dir
        self.session = headless.driver.open_session(
            binary(), ["--automation", f"--data-dir={data_dir}", *options], headless.stack
        )
        self._wait_for_page()

    def _wait_for_page(self):
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while not self.session.url().startswith(PAGE_URL):
            if time.monotonic() > deadline:
                raise webdriver.WebDriverError(f"the page never loaded; at {self.session.url()}")
            time.sleep(0.05)

    def call(self, name, args=None):
        """The command's answer, or raises CommandError with its text."""
        answer = self.session.execute_async(INVOKE, name, {} if args is None else args)
        if not answer["ok"]:
            raise CommandError(answer["message"], answer["isError"])
        return answer["value"]

    def wait_for(self, script, *args):
        """Runs `script` until it answers something true, and answers that; None after one step's time."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while True:
            answer = self.session.execute(script, *args)
            if answer or time.monotonic() > deadline:
                return answer or None
            time.sleep(0.05)

    def close(self):
        """Closes the window as the user does and waits for the application to end by itself;
        only then is what the web view keeps (localStorage among it) sure to be on disk."""
        closed = x11.close_window(self.display, self.session.browser_pid)
        ended = closed and self.session.wait_for_end()
        self.session.close()
        if not ended:
            raise webdriver.WebDriverError("the application did not end when its window was closed")

    @property
    def log_path(self):
        return os.path.join(self.data_dir, "logs", "tessaline.log")

    def log_text(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def wait_for_log(self, text):
        """Waits until the log holds `text`; answers whether it came within one step's time."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while text not in self.log_text():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True
