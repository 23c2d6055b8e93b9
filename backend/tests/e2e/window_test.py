"""The real application window under a headless X server, driven through WebKitWebDriver.

Each class starts its own display and driver, so CTest can run the classes side by side:
  TSL_BINARY=<tessaline> /usr/bin/python3 window_test.py WindowTest
"""

import datetime
import os
import socket
import struct
import threading
import unittest

import app
import webdriver
import x11

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ")


class Listener:
    """A TCP listener on a free loopback port that counts the connections it is offered."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen()
        self.port = self.sock.getsockname()[1]
        self.accepted = 0
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            # Closing at once makes a request that got through fail instead of hang.
            self.accepted += 1
            conn.close()

    def close(self):
        self.sock.close()
        self.thread.join(timeout=5)


class DriverTestCase(unittest.TestCase):
    """Holds one display, one driver and a data folder for the tests of a class."""

    @classmethod
    def setUpClass(cls):
        cls.log_copy = os.path.join(app.artifacts_dir(), f"{cls.__name__}.log")
        # Cleanups run last first: the log is read once the driver and the display are gone.
        cls.addClassCleanup(cls.check_for_sanitizer_reports)
        cls.headless = cls.enterClassContext(webdriver.headless_driver(cls.log_copy))
        cls.data_dir = os.path.join(cls.headless.home, "tessaline-data")
        os.makedirs(cls.data_dir)
        cls.start()

    @classmethod
    def check_for_sanitizer_reports(cls):
        """A report of the sanitizers fails the class, also one written as the application ended."""
        if not os.path.exists(cls.log_copy):
            return
        with open(cls.log_copy, encoding="utf-8", errors="replace") as log:
            text = log.read()
        for marker in SANITIZER_REPORTS:
            if marker in text:
                raise AssertionError(f"the application's output holds {marker!r}; see {cls.log_copy}")

    @classmethod
    def start(cls):
        pass

    @classmethod
    def launch(cls):
        return app.App(cls.headless, cls.data_dir)


class WindowTest(DriverTestCase):
    """One first start on an empty data folder, kept open for every test of the class."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def test_title_is_the_product_name(self):
        # Once the page has read the vault's paths it puts the vault's name in front.
        title = r"^(.+ — )?Tessaline$"
        self.assertRegex(self.app.session.title(), title)
        self.assertRegex(x11.window_title(self.headless.display, self.app.session.browser_pid), title)

    def test_the_page_shell_preloads_the_code_editors_language_core_alone(self):
        preloaded = self.app.session.execute(
            "return [...document.querySelectorAll('link[rel=modulepreload]')].map((link) => link.getAttribute('href'))"
        )
        self.assertEqual(len(preloaded), 1, preloaded)
        self.assertRegex(preloaded[0], r"^/assets/language-core-[\w-]+\.js$")

    def test_first_start_creates_the_default_vault_with_its_details_note(self):
        self.assertTrue(os.path.isfile(os.path.join(self.data_dir, "tessaline.vault")))
        notes = self.app.call("get_all_notes")
        self.assertEqual([note["title"] for note in notes], ["Vault Details"])
        today = datetime.datetime.now(datetime.timezone.utc).date().isoformat()
        self.assertIn(today, notes[0]["content"])

    def test_invoke_round_trips_a_synchronous_command(self):
        self.assertEqual(self.app.call("get_app_features"), {"importExport": True, "vaultFileOps": False})

    def test_invoke_round_trips_an_asynchronous_command(self):
        added = self.app.call("spell_add_word", {"word": "tessalinish"})
        self.assertIn("tessalinish", added["personal"])
        self.assertEqual(self.app.call("spell_status"), added)

    def test_a_long_answer_reaches_the_page_whole(self):
        # Long enough to be handed over apart from its reply, the list in more than one part and
        # each note as one text, with texts that need escapes and every width of UTF-8: the first
        # part Latin-1 and short texts alone, the last Latin-1 beside wider ones; each note read
        # on its own is the oracle of the list.
        latin, short = 'plain " \\ \t line\n caf\u00e9 ' * 5000, "short "
        wide = 'quote " backslash \\ tab\t line\n [a, {b}] \u00e9 \u2603 \U0001d11e ' * 2500
        texts = [latin, short] * 18 + [latin, wide] * 6
        made = {}
        for i, text in enumerate(texts):
            note = self.app.call("create_note", {"title": f"Long {i}", "parentId": None})
            self.addCleanup(self.app.call, "delete_note", {"id": note})
            content = f"{text}{i}"
            self.app.call("update_note", {"id": note, "title": f"Long {i} \u2603", "content": content})
            made[note] = content
        listed = self.app.call("get_all_notes")
        self.assertEqual({note["id"]: note["content"] for note in listed if note["id"] in made}, made)
        self.assertEqual(listed, [self.app.call("get_note", {"id": note["id"]}) for note in listed])

    def test_invoke_rejects_with_the_backend_text_unchanged(self):
        cases = [
            ("get_note", {"id": "abc"}, "item id must be 32 hex characters, got 3"),
            ("spell_remove_dictionary", {"name": "xx_XX"}, "No dictionary named xx_XX"),
        ]
        for name, args, text in cases:
            with self.subTest(name):
                with self.assertRaises(app.CommandError) as caught:
                    self.app.call(name, args)
                self.assertTrue(caught.exception.is_error)
                self.assertEqual(caught.exception.text, text)

    def test_wrong_passphrase_rejects_with_the_encrypted_marker(self):
        default = self.app.call("get_default_database_path")
        locked = os.path.join(self.data_dir, "locked.vault")
        self.app.call("create_new_vault", {"name": "Locked", "path": locked, "passphrase": "right one"})
        self.app.call("switch_database", {"newPath": default, "passphrase": None})
        try:
            with self.assertRaises(app.CommandError) as caught:
                self.app.call("switch_database", {"newPath": locked, "passphrase": "wrong one"})
            self.assertEqual(caught.exception.text, "ENCRYPTED")
            self.assertTrue(caught.exception.is_error)
        finally:
            self.app.call("switch_database", {"newPath": default, "passphrase": None})
        self.assertEqual(self.app.call("get_current_database_path"), default)

    def test_a_dialog_closed_without_a_choice_rejects_with_the_cancelled_marker(self):
        outcome = {}

        def ask():
            try:
                outcome["value"] = self.app.call("import_appearance_settings")
            except (app.CommandError, webdriver.WebDriverError) as error:
                outcome["error"] = error

        asking = threading.Thread(target=ask)
        asking.start()
        try:
            closed = x11.close_window(self.headless.display, self.app.session.browser_pid, dialog=True)
        finally:
            asking.join(timeout=webdriver.STEP_SECONDS)
        self.assertTrue(closed)
        self.assertIsInstance(outcome.get("error"), app.CommandError)
        self.assertEqual(outcome["error"].text, "CANCELLED")
        self.assertTrue(outcome["error"].is_error)

    def test_new_windows_open_nothing_and_are_logged(self):
        # Clicked, since WebKit drops a script's window.open without a user gesture before asking;
        # the handler is added from here, since the page's policy refuses inline ones.
        cases = [
            ("link", "https://example.org:8443/x?y#z", "https://example.org:8443"),
            ("script", "https://example.net/", "https://example.net"),
        ]
        handles = self.app.session.window_handles()
        for kind, url, origin in cases:
            with self.subTest(kind):
                self.app.session.execute(
                    """
                    const [kind, url] = arguments;
                    const away = document.createElement(kind === 'link' ? 'a' : 'button');
                    away.id = 'tsl-e2e-away';
                    away.textContent = 'away';
                    away.style = 'position:fixed;top:0;left:0;z-index:2147483647;background:#fff';
                    if (kind === 'link') {
                      away.href = url;
                      away.target = '_blank';
                    } else {
                      away.addEventListener('click', () => { window.__opened = window.open(url); });
                    }
                    document.body.append(away);
                    """,
                    kind,
                    url,
                )
                try:
                    self.app.session.click(self.app.session.find("#tsl-e2e-away"))
                    self.assertTrue(self.app.wait_for_log(f"Refused a new window: {origin}\n"))
                finally:
                    self.app.session.execute("document.getElementById('tsl-e2e-away').remove()")
                self.assertEqual(self.app.session.window_handles(), handles)
        self.assertIsNone(self.app.session.execute("return window.__opened"))

    def test_navigation_to_another_origin_does_nothing_and_is_logged(self):
        self.app.session.execute(
            "window.__stayed = true;"
            "setTimeout(() => { location.href = 'https://example.com/some/path?q=1'; }, 0);"
        )
        self.assertTrue(self.app.wait_for_log("Refused a navigation away from the app: https://example.com\n"))
        self.assertTrue(self.app.session.url().startswith(app.PAGE_URL))
        self.assertTrue(self.app.session.execute("return window.__stayed === true"))

    def test_outside_requests_fail_and_reach_no_loopback_listener(self):
        listener = Listener()
        try:
            outcomes = self.app.session.execute_async(
                """
                const [port, done] = arguments;
                const image = (url) => new Promise((resolve, reject) => {
                  const img = new Image();
                  img.onload = resolve;
                  img.onerror = reject;
                  img.src = url;
                });
                Promise.allSettled([
                  fetch(`http://127.0.0.1:${port}/fetched`),
                  fetch('https://example.com/'),
                  image(`http://127.0.0.1:${port}/image.png`),
                ]).then((results) => done(results.map((r) => r.status)));
                """,
                listener.port,
            )
        finally:
            listener.close()
        self.assertEqual(outcomes, ["rejected"] * 3)
        self.assertEqual(listener.accepted, 0)

    def test_screenshot_of_the_window_is_kept(self):
        path = self.app.session.screenshot(os.path.join(app.artifacts_dir(), "window.png"))
        with open(path, "rb") as png:
            head = png.read(24)
        self.assertEqual(head[:8], PNG_SIGNATURE)
        # The image header's width and height: the whole web view of the 800 × 600 window.
        self.assertEqual(struct.unpack(">II", head[16:24]), (800, 600))


class DevtoolsTest(DriverTestCase):
    """The developer tools open docked under the page, so the page's height tells whether they are
    open; toggling asks the tools themselves, so it also closes tools opened another way."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def setUp(self):
        self.full_height = self.app.session.execute("return innerHeight")

    def wait_until_open(self):
        shrunk = self.app.wait_for("return innerHeight < arguments[0]", self.full_height)
        self.assertTrue(shrunk, "the developer tools did not open under the page")

    def wait_until_closed(self):
        restored = self.app.wait_for("return innerHeight === arguments[0]", self.full_height)
        self.assertTrue(restored, "the developer tools stayed open")

    def test_toggling_opens_and_then_closes_the_tools(self):
        self.assertIsNone(self.app.call("toggle_devtools"))
        self.wait_until_open()
        self.assertIsNone(self.app.call("toggle_devtools"))
        self.wait_until_closed()

    def test_toggling_closes_tools_opened_from_the_context_menu(self):
        # "Inspect Element" is the last item of the web view's own menu; the middle of the page
        # holds no element with a menu of its own.
        width = self.app.session.execute("return innerWidth")
        pid = self.app.session.browser_pid
        self.assertTrue(x11.choose_last_context_menu_item(self.headless.display, pid, width // 2, self.full_height // 2))
        self.wait_until_open()
        self.assertIsNone(self.app.call("toggle_devtools"))
        self.wait_until_closed()


class RestartTest(DriverTestCase):
    """Two starts on one data folder, the second after the first has ended."""

    @classmethod
    def start(cls):
        first = cls.launch()
        cls.first_ids = [note["id"] for note in first.call("get_all_notes")]
        first.session.execute("localStorage.setItem('tsl-e2e', 'kept')")
        # The web engine's network process keeps localStorage and writes it when it ends.
        cls.engine = [
            pid
            for pid in webdriver.descendants(first.session.browser_pid)
            if os.path.basename(next(iter(webdriver.command_line(pid)), "")) == "WebKitNetworkProcess"
        ]
        first.close()
        cls.engine_left = [pid for pid in cls.engine if not webdriver.process_ended(pid)]
        second = cls.launch()
        cls.second_ids = [note["id"] for note in second.call("get_all_notes")]
        cls.kept = second.session.execute("return localStorage.getItem('tsl-e2e')")
        second.close()

    def test_second_start_reopens_the_same_vault(self):
        self.assertEqual(len(self.first_ids), 1)
        self.assertEqual(self.second_ids, self.first_ids)

    def test_local_storage_survives_a_restart(self):
        self.assertEqual(self.kept, "kept")

    def test_the_application_ends_only_after_the_engine_has_written(self):
        self.assertEqual(len(self.engine), 1)
        self.assertEqual(self.engine_left, [])


if __name__ == "__main__":
    unittest.main()
