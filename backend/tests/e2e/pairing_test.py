"""Pairing through the real window: the page offers this device's vault, an independent joining
device (tests/sync/pairing_joiner.py) pairs with it, and the outcome reaches the page's listener.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest pairing_test.PairingWindowTest
"""

import os
import socket
import subprocess
import unittest

import window_test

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


class PairingWindowTest(window_test.DriverTestCase):
    """One window on an empty data folder, whose default vault is offered."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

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


class PairingCloseTest(window_test.DriverTestCase):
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
