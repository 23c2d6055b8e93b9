"""A sync run through the real window: one instance listens, a second instance of the application
syncs with it, and the listening page receives the run's activity events in order.

  TSL_BINARY=<tessaline> TSL_SYNC_PAIR_TOOL=<sync_pair_tool> /usr/bin/python3 -m unittest sync_test
"""

import os
import subprocess
import unittest

import app
import webdriver
from window_test import SANITIZER_REPORTS

COLLECT = """
window.__syncEvents = [];
window.__tsl.listen("sync://activity", (activity) => window.__syncEvents.push(activity));
"""


class TwoWindows(unittest.TestCase):
    """Two headless displays, one for each instance; neither may log a sanitizer report."""

    sides = ("first", "second")

    def setUp(self):
        self.logs = [os.path.join(app.artifacts_dir(), f"{type(self).__name__}-{side}.log") for side in self.sides]
        self.first = self.enterContext(webdriver.headless_driver(self.logs[0]))
        self.second = self.enterContext(webdriver.headless_driver(self.logs[1]))

    def tearDown(self):
        for path in self.logs:
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as log:
                    text = log.read()
                for marker in SANITIZER_REPORTS:
                    self.assertNotIn(marker, text, path)


    @staticmethod
    def point_at_listener(dialling, paired_port, listened):
        """If a test beside this one took the port the pairing chose before the listener bound it,
        the listener answered another one: the dialling device is told it, as a user would type
        the new address."""
        if listened != paired_port:
            (peer,) = [device["id"] for device in dialling.call("sync_status")["peers"]]
            dialling.call("sync_set_peer_address", {"peer": peer, "address": f"127.0.0.1:{listened}"})


class SyncWindowTest(TwoWindows):
    def test_a_second_instance_syncs_and_the_listening_page_sees_the_run(self):
        listening_dir = os.path.join(self.first.home, "tessaline-data")
        dialling_dir = os.path.join(self.second.home, "tessaline-data")
        port = webdriver.free_port()
        subprocess.run([os.environ["TSL_SYNC_PAIR_TOOL"], listening_dir, dialling_dir, str(port)], check=True)

        listening = app.App(self.first, listening_dir)
        listening.session.execute(COLLECT)
        listened = listening.call("sync_set_listening", {"on": True})
        dialling = app.App(self.second, dialling_dir)
        self.point_at_listener(dialling, port, listened)
        dialling.call("create_note", {"title": "Written on the second device"})

        results = dialling.call("sync_reconcile")
        self.assertEqual(len(results), 1)
        self.assertEqual(results[0]["name"], "listening device")
        self.assertIsNone(results[0]["error"])
        self.assertGreaterEqual(results[0]["sent"], 1)

        # The first pass moved the note, so a second one follows; the page sees both inbound runs.
        events = listening.wait_for(
            "const e = window.__syncEvents;"
            "return e.filter((a) => a.kind === 'finished').length === 2 ? e : null;")
        self.assertIsNotNone(events, "the listening page never saw two finished runs")
        kinds = [event["kind"] for event in events]
        self.assertEqual(kinds[0], "listening")
        self.assertEqual(kinds[-1], "finished")
        self.assertEqual(kinds[1], "started")
        for event in events[1:]:
            self.assertIn(event["kind"], ("started", "progress", "finished"))
            self.assertEqual(event["direction"], "incoming")
        self.assertEqual(events[1]["peer"], "dialling device")
        self.assertEqual(events[-1]["results"][0]["name"], "dialling device")
        titles = [note["title"] for note in listening.call("get_all_notes")]
        self.assertIn("Written on the second device", titles)


if __name__ == "__main__":
    unittest.main()
