"""The application root in the real window: its layouts, the back stack, the window title and the
interface language, driven through WebKitWebDriver under a headless X server.

  TSL_BINARY=<tessaline> /usr/bin/python3 root_test.py FocusedLayoutTest

The note screen and the confirm dialog open through the controls the page offers a WebDriver
session (window.__tslAutomation); the toolbar's sheet opens by its button; back steps are the
browser's own.
"""

import unittest

import x11
from window_test import DriverTestCase

# Whether the page shows an element: the answer of a script the harness polls.
SHOWS = "return document.querySelector(arguments[0]) !== null"
HIDES = "return document.querySelector(arguments[0]) === null"
HANDLE_TITLE = "const h = document.querySelector('.resize-handle'); return h && h.title"
# The handle's title once it reads otherwise than arguments[0].
HANDLE_TITLE_NOT = "const h = document.querySelector('.resize-handle'); return h && h.title !== arguments[0] && h.title"
# The page's first module and the Russian chunk it names, as the application's scheme serves them.
RUSSIAN = "Потяните, чтобы изменить ширину"
CHUNKS = """
const [russian, done] = arguments;
const main = document.querySelector('script[type="module"]').src;
(async () => {
  const first = await (await fetch(main)).text();
  const name = first.match(/ru-[\\w-]+\\.js/);
  const chunk = name && (await fetch(new URL(name[0], main)));
  done({
    firstHasRussian: first.includes(russian),
    type: chunk && chunk.headers.get('content-type'),
    chunkHasRussian: chunk !== null && (await chunk.text()).includes(russian),
  });
})().catch((error) => done({error: String(error)}));
"""


class FocusedLayoutTest(DriverTestCase):
    """A window narrowed below 768 px, where one screen shows at a time."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def setUp(self):
        self.app.session.set_window_size(700, 600)
        self.assertTrue(self.app.wait_for(SHOWS, ".layout-focused"))

    def tearDown(self):
        self.app.session.set_window_size(800, 600)

    def open(self, script):
        self.app.session.execute(f"window.__tslAutomation.{script}")

    def open_sheet(self):
        self.app.session.click(self.app.session.find(".toolbar-more"))
        self.assertTrue(self.app.wait_for(SHOWS, ".toolbar-sheet.open"))

    def test_back_steps_close_the_layers_newest_first(self):
        self.open("openNoteScreen()")
        self.assertTrue(self.app.wait_for(SHOWS, ".note-screen"))
        self.open_sheet()
        self.app.session.execute(
            "window.__answer = undefined;"
            "window.__tslAutomation.confirm('Delete it?').then((yes) => { window.__answer = yes; });"
        )
        self.assertTrue(self.app.wait_for(SHOWS, "[role='alertdialog']"))

        self.app.session.back()
        self.assertTrue(self.app.wait_for(HIDES, "[role='alertdialog']"))
        self.assertIs(self.app.wait_for("return window.__answer !== undefined"), True)
        self.assertIs(self.app.session.execute("return window.__answer"), False)
        self.assertTrue(self.app.session.execute(SHOWS, ".toolbar-sheet.open"))

        self.app.session.back()
        self.assertTrue(self.app.wait_for(HIDES, ".toolbar-sheet.open"))
        self.assertTrue(self.app.session.execute(SHOWS, ".note-screen"))

        self.app.session.back()
        self.assertTrue(self.app.wait_for(SHOWS, ".notes-panel--compact"))
        self.assertTrue(self.app.session.execute(HIDES, ".note-screen"))

    def test_a_layer_closed_by_its_own_control_takes_its_back_step(self):
        self.open_sheet()
        length = self.app.session.execute("return history.length")
        # The scrim behind the sheet is the sheet's own way out.
        self.app.session.execute("document.querySelector('.toolbar-sheet__scrim').click()")
        self.assertTrue(self.app.wait_for(HIDES, ".toolbar-sheet.open"))
        # The entry the layer pushed is behind the page now: a further back step closes nothing.
        self.open("openNoteScreen()")
        self.assertTrue(self.app.wait_for(SHOWS, ".note-screen"))
        self.assertEqual(self.app.session.execute("return history.length"), length)
        self.app.session.back()
        self.assertTrue(self.app.wait_for(SHOWS, ".notes-panel--compact"))

    def test_a_wide_window_shows_the_docked_layout(self):
        self.app.session.set_window_size(800, 600)
        self.assertTrue(self.app.wait_for(SHOWS, ".layout-desktop"))
        self.assertEqual(self.app.session.execute(HANDLE_TITLE), "Drag to resize")

    def test_window_title_names_the_vault(self):
        self.assertEqual(self.app.wait_for("return document.title.includes(' — ') && document.title"),
                         "Default — Tessaline")
        self.assertEqual(x11.window_title(self.headless.display, self.app.session.browser_pid), "Default — Tessaline")


class LanguageTest(DriverTestCase):
    """Russian picked in one run, its chunk loaded on demand, and kept for the next run."""

    @classmethod
    def start(cls):
        first = cls.launch()
        cls.english = first.wait_for(HANDLE_TITLE)
        cls.chunks = first.session.execute_async(CHUNKS, RUSSIAN)
        first.session.execute("window.__tslAutomation.settings.language = 'ru'")
        cls.russian = first.wait_for(HANDLE_TITLE_NOT, cls.english)
        first.close()
        second = cls.launch()
        cls.russian_again = second.wait_for(HANDLE_TITLE_NOT, cls.english)
        cls.stored = second.session.execute("return JSON.parse(localStorage.getItem('tessaline-settings')).language")
        second.close()

    def test_russian_is_a_chunk_of_its_own_served_as_a_script(self):
        self.assertEqual(
            self.chunks, {"firstHasRussian": False, "type": "text/javascript", "chunkHasRussian": True}
        )

    def test_russian_texts_show_and_survive_a_restart(self):
        self.assertEqual(self.english, "Drag to resize")
        self.assertEqual(self.russian, RUSSIAN)
        self.assertEqual(self.russian_again, RUSSIAN)
        self.assertEqual(self.stored, "ru")


if __name__ == "__main__":
    unittest.main()
