"""Pairing through the real window: the page offers this device's vault, an independent joining
device (tests/sync/pairing_joiner.py) pairs with it, and the outcome reaches the page's listener;
once wrong codes have spent the code the panel says only why; a camera that cannot start says to
paste the link instead.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest pairing_test.PairingWindowTest
"""

import os
import socket
import subprocess
import unittest
import urllib.parse

from look_test import LookCase
from vault_test import HIDES
from window_test import DriverTestCase

JOINER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sync", "pairing_joiner.py")

LISTEN = """
window.__heard = [];
window.__tsl.listen("sync://paired", (payload) => window.__heard.push(["paired", payload]));
window.__tsl.listen("sync://activity", (payload) => window.__heard.push(["activity", payload]));
// A listener that throws keeps the event from no other listener.
window.__tsl.listen("sync://paired", () => { throw new Error("listener failed"); });
const stop = window.__tsl.listen("sync://paired", (payload) => window.__heard.push(["stopped", payload]));
stop();
"""


# The pairing panel's text as the user reads it, its error line apart.
PANEL_TEXT = "const e = document.querySelector(arguments[0]); return e && e.innerText.trim()"


class PairingWindowTest(LookCase):
    """One window on an empty data folder, whose default vault is offered."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def open_pairing(self, name):
        # The indicator shows once this device listens.
        self.app.call("sync_set_listening", {"on": True})
        self.click(".sync-indicator")
        self.click(".sync-panel .sync-pair")
        self.type_into(".pairing-name__input", name)
        self.addCleanup(self.close_panels)

    def close_panels(self):
        for panel in (".pair-device-panel", ".sync-panel"):
            self.app.session.execute("document.querySelector(arguments[0] + ' .tsl-modal__close')?.click()", panel)
            self.assertTrue(self.app.wait_for(HIDES, panel))

    def test_once_the_code_is_spent_the_hold_step_shows_only_why(self):
        self.open_pairing("Desktop")
        self.click(".pairing-choose__hold")
        self.shows(".pairing-hold__link-field")
        link = self.app.session.execute("return document.querySelector('.pairing-hold__link-field').value")
        query = urllib.parse.parse_qs(urllib.parse.urlparse(link).query)
        port, code = query["p"][0], query["c"][0]
        wrong = f"{(int(code) + 1) % 1000000:06d}"
        # Three joiners with a wrong code spend the code's attempts: the holder gives up on it.
        for _ in range(3):
            joined = subprocess.run(["/usr/bin/python3", "-B", JOINER, port, wrong], capture_output=True, text=True, timeout=60)
            self.assertNotEqual(joined.returncode, 0, joined.stdout)
        self.assertTrue(self.app.wait_for(PANEL_TEXT, ".pair-device-panel .sync-modal__error"))
        self.assertEqual(self.app.session.execute(PANEL_TEXT, ".pair-device-panel .sync-modal__error"), "Too many attempts — show a new code")
        # Nothing under the error still says the port is being opened, nor shows the spent code.
        self.assertEqual(self.app.session.execute(PANEL_TEXT, ".pairing-hold"), "")
        self.screenshot("pairing-code-spent")

    def test_a_camera_that_cannot_start_says_to_paste_the_link(self):
        self.open_pairing("Laptop")
        self.click(".pairing-choose__join")
        self.click(".pairing-join__scan")
        self.assertTrue(self.app.wait_for(PANEL_TEXT, ".qr-scanner__failure"), "the scanner never gives up on the camera")
        self.assertEqual(self.app.session.execute(PANEL_TEXT, ".qr-scanner"),
                         "No camera available, so paste the link instead — it carries exactly what the code does.")
        self.screenshot("pairing-no-camera")
        self.assertFalse(self.app.session.execute("return document.querySelector('.pairing-join__link').disabled"))

    def test_a_joining_device_pairs_and_the_page_hears_it(self):
        self.app.session.execute(LISTEN)
        offer = self.app.call("sync_start_pairing", {"deviceName": "Desktop"})
        self.assertRegex(offer["code"], r"^[0-9]{6}$")
        self.assertEqual(offer["expiresInSecs"], 180)
        self.assertIsInstance(offer["port"], int)
        self.assertEqual(set(offer), {"code", "port", "expiresInSecs", "address", "link", "qrSvg"})

        joined = subprocess.run(["/usr/bin/python3", "-B", JOINER, str(offer["port"]), offer["code"]],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(joined.returncode, 0, joined.stderr)
        self.assertIn("holder Desktop\n", joined.stdout)

        heard = self.app.wait_for("return window.__heard.length ? window.__heard : null")
        self.assertEqual(heard, [["paired", {"paired": "Python"}]])

    def test_a_link_is_read_without_any_vault_state(self):
        link = self.app.call("sync_read_link", {"link": " tessaline://pair?a=192.168.1.24&p=51413&c=004217 "})
        self.assertEqual(link, {"address": "192.168.1.24:51413", "code": "004217"})


class PairingCloseTest(DriverTestCase):
    """A window closed while its code is still shown."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def test_the_application_ends_with_its_window_and_takes_the_pairing_port_along(self):
        offer = self.app.call("sync_start_pairing", {"deviceName": "Desktop"})
        # Raises unless the application ends by itself, well before the code's 180 seconds.
        self.app.close()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", offer["port"]), timeout=5).close()


if __name__ == "__main__":
    unittest.main()
