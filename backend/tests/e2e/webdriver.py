"""A small WebDriver client for driving a WebKitGTK window under a headless X server.

Standard library only, so it runs with Debian's /usr/bin/python3 and nothing else. Every request
has a timeout, so a hung browser fails the step instead of stalling the run, and every process
started here is ended by its id when the `Stack` that holds it closes, also after a failure.
"""

import base64
import contextlib
import ctypes
import dataclasses
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

# Long enough for a start under the sanitizers, short enough that a hang fails quickly.
STEP_SECONDS = 30
PR_SET_PDEATHSIG = 1


class WebDriverError(Exception):
    pass


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def descendants(pid):
    """The ids of every live process below `pid`, children before their own children."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name may hold spaces and parentheses; the fields follow its last ")".
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in parents.get(queue.pop(0), []):
            found.append(child)
            queue.append(child)
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return [part.decode(errors="replace") for part in cmdline.read().split(b"\0") if part]
    except OSError:
        return []


def end_process(process, grace=5.0):
    """Ends a process we started and whatever it left running below it, each by its id."""
    if process.poll() is not None:
        return
    family = {pid: command_line(pid) for pid in descendants(process.pid) + [process.pid]}
    with contextlib.suppress(ProcessLookupError):
        process.terminate()
    deadline = time.monotonic() + grace
    while time.monotonic() < deadline and process.poll() is None:
        time.sleep(0.05)
    kill_remaining(family)
    with contextlib.suppress(subprocess.TimeoutExpired):
        process.wait(timeout=grace)


def kill_remaining(family):
    """Kills each process of {pid: command line} that still runs that command line."""
    for pid, line in family.items():
        if not process_ended(pid) and command_line(pid) == line:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)


def _die_with_parent():
    # Should this harness be killed outright (a CI timeout), its display and driver go with it.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Stack(contextlib.ExitStack):
    """Closes what was opened in reverse order: the session before the driver before the display."""

    def process(self, argv, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
        self.callback(end_process, process)
        return process


def start_display(stack):
    """Starts Xvfb on a display it picks itself and answers the display's name (":N")."""
    read_end, write_end = os.pipe()
    stack.process(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        number = reader.readline().strip()
    if not number:
        raise WebDriverError("Xvfb did not report a display")
    return f":{number}"


def browser_environment(display, home):
    """The environment of the driver and so of the browser it starts: the headless display, a
    renderer Xvfb can serve, and private folders so that nothing outside `home` is touched."""
    env = dict(os.environ)
    # Xvfb has no GPU, so frames go through shared memory. Switching the DMA-BUF renderer off
    # instead also draws, but then WebKit never answers a screenshot.
    env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
    env.update(
        DISPLAY=display,
        GDK_BACKEND="x11",
        WEBKIT_DMABUF_RENDERER_FORCE_SHM="1",
        NO_AT_BRIDGE="1",
        HOME=home,
        XDG_CACHE_HOME=os.path.join(home, "xdg-cache"),
        XDG_CONFIG_HOME=os.path.join(home, "xdg-config"),
        XDG_DATA_HOME=os.path.join(home, "xdg-data"),
        XDG_RUNTIME_DIR=os.path.join(home, "xdg-runtime"),
    )
    env.pop("WAYLAND_DISPLAY", None)
    for key in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    return env


class Driver:
    """A WebKitWebDriver process on a free port of the loopback address."""

    # Tests beside this one pick free ports too; one may take the port between its choice here
    # and the driver's bind, which then ends the driver: it is started again on another port.
    STARTS = 3

    def __init__(self, stack, env, log_path):
        log = stack.enter_context(open(log_path, "ab"))
        for _ in range(self.STARTS):
            self.port = free_port()
            self.url = f"http://127.0.0.1:{self.port}"
            self.process = stack.process(
                ["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=log, stderr=subprocess.STDOUT
            )
            if self._ready():
                return
        raise WebDriverError(f"WebKitWebDriver ended with {self.process.returncode} at each of {self.STARTS} starts")

    def _ready(self):
        """Whether the driver started answers; False if it ended first (its port was taken)."""
        deadline = time.monotonic() + STEP_SECONDS
        while True:
            if self.process.poll() is not None:
                return False
            try:
                # A driver whose bind failed ends at once; one still alive after the answer holds the port.
                if self.request("GET", "/status", timeout=2)["ready"] and self.process.poll() is None:
                    return True
            except (OSError, WebDriverError):
                pass
            if time.monotonic() > deadline:
                raise WebDriverError("WebKitWebDriver did not become ready")
            time.sleep(0.05)

    def request(self, method, path, body=None, timeout=None):
        timeout = timeout or STEP_SECONDS
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(
            self.url + path, data=data, method=method, headers={"Content-Type": "application/json"}
        )
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                answer = json.load(response)
        except urllib.error.HTTPError as error:
            try:
                value = json.load(error).get("value", {})
            except ValueError:
                value = {}
            raise WebDriverError(f"{method} {path}: {value.get('error')}: {value.get('message')}") from None
        except socket.timeout:
            raise WebDriverError(f"{method} {path}: no answer within {timeout} s") from None
        return answer["value"]

    def open_session(self, binary, args, stack):
        session = Session(self, binary, args)
        stack.callback(session.close)
        return session


class Session:
    """One browser process started by the driver, and the commands the tests send to it."""

    def __init__(self, driver, binary, args):
        self.driver = driver
        capabilities = {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)},
            "timeouts": {"script": STEP_SECONDS * 1000, "pageLoad": STEP_SECONDS * 1000},
        }
        before = set(descendants(driver.process.pid))
        answer = driver.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.id = answer["sessionId"]
        self.browser_pid = self._find_browser(binary, before)

    def _find_browser(self, binary, before):
        for pid in descendants(self.driver.process.pid):
            line = command_line(pid)
            if pid not in before and line and line[0] == binary:
                return pid
        raise WebDriverError(f"the session runs no process of {binary}")

    def wait_for_end(self, timeout=None):
        """Waits for the browser process to end by itself; answers whether it did."""
        deadline = time.monotonic() + (timeout or STEP_SECONDS)
        while not process_ended(self.browser_pid):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def close(self):
        """Ends the session; the driver ends a browser still running with it, and what is left of
        the browser's processes is ended here, so the next start on a data folder runs alone."""
        if self.id is None:
            return
        family = {pid: command_line(pid) for pid in [self.browser_pid] + descendants(self.browser_pid)}
        with contextlib.suppress(OSError, WebDriverError):
            self.driver.request("DELETE", f"/session/{self.id}", timeout=10)
        self.id = None
        kill_remaining(family)

    def _call(self, method, path, body=None):
        return self.driver.request(method, f"/session/{self.id}{path}", body)

    def title(self):
        return self._call("GET", "/title")

    def url(self):
        return self._call("GET", "/url")

    def window_handles(self):
        return self._call("GET", "/window/handles")

    def execute(self, script, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)})

    def find(self, css):
        """The id of the first element the selector matches."""
        found = self._call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, element):
        """A real click, as the user's pointer makes it: the page sees a user gesture."""
        self._call("POST", f"/element/{element}/click", {})

    def back(self):
        """The browser's own back navigation, as its back button gives it."""
        self._call("POST", "/back", {})

    def set_window_size(self, width, height):
        return self._call("POST", "/window/rect", {"width": width, "height": height})

    def screenshot(self, path):
        png = base64.b64decode(self._call("GET", "/screenshot"))
        with open(path, "wb") as out:
            out.write(png)
        return path


def process_ended(pid):
    """Gone, or ended and waiting for its parent to collect it."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


@dataclasses.dataclass
class Headless:
    stack: Stack  # closes what the tests open on it before the driver and the display
    driver: Driver
    home: str  # a private folder, removed at the end
    display: str


@contextlib.contextmanager
def headless_driver(log_copy=None):
    """Xvfb, a private home and a WebKitWebDriver on that display. The driver's output, with the
    browser's (its log lines and any sanitizer report), is copied to `log_copy` at the end."""
    # A polite end (SIGTERM) unwinds like a failure, so everything below is still closed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with Stack() as stack:
        home = stack.enter_context(tempfile.TemporaryDirectory(prefix="tsl-e2e-"))
        log_path = os.path.join(home, "webdriver.log")
        if log_copy is not None:
            # Registered before the driver starts, so it runs after the driver has ended.
            stack.callback(lambda: os.path.exists(log_path) and shutil.copyfile(log_path, log_copy))
        display = start_display(stack)
        env = browser_environment(display, home)
        driver = Driver(stack, env, log_path)
        yield Headless(stack, driver, home, display)
