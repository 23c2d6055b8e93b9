"""Journeys through the real window as a new user makes them: the vault dialogs, the notes tree
with drag and drop, the database menu with the GTK file chooser answered by typing a path, and
what survives a restart.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest vault_test.TreeJourneyTest
"""

import json
import os
import time
import unittest

import webdriver
import x11
from window_test import DriverTestCase

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
SHOWS = "return document.querySelector(arguments[0]) !== null"
CENTRE = "const box = document.querySelector(arguments[0]).getBoundingClientRect(); return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]"
HIDES = "return document.querySelector(arguments[0]) === null"
TEXT = "const e = document.querySelector(arguments[0]); return e && e.textContent.trim()"
TREE_TITLES = "[...document.querySelectorAll('.tree-row .tree-row__title')].map((e) => e.textContent)"
ROW_TITLES = f"return {TREE_TITLES}"
# The tree's titles once they are the expected ones: a switch of vaults answers its list a moment later.
ROWS_ARE = f"const titles = {TREE_TITLES}; return JSON.stringify(titles) === arguments[0] && titles"
# The page's list beside the backend's own, compared in the page: the tree shows the first.
# The page stamps a note it saved with its own clock (to the second), so its `updated_at` may be a
# second or two past the backend's when the answer crossed a second; every other field is exact.
LIST_MATCHES = """
const done = arguments[0];
window.__tsl.invoke('get_all_notes', {}).then((listed) => {
  const page = window.__tslAutomation.noteList();
  const close = (a, b) => Math.abs(Date.parse(a) - Date.parse(b)) <= 2000;
  const same = page.length === listed.length && page.every((note, i) =>
    close(note.updated_at, listed[i].updated_at) &&
    JSON.stringify({...note, updated_at: null}) === JSON.stringify({...listed[i], updated_at: null}));
  done(same ? 'same' : JSON.stringify({page, listed}));
});
"""
# Each note as "title<parent title", in the backend's order.
TREE = """
const done = arguments[0];
window.__tsl.invoke('get_all_notes', {}).then((notes) => {
  const title = new Map(notes.map((n) => [n.id, n.title]));
  done(notes.map((n) => n.parent_id ? `${n.title}<${title.get(n.parent_id)}` : n.title));
});
"""


class JourneyCase(DriverTestCase):
    """What the journeys do as the user: clicks, typing and drags in the window."""

    def shows(self, css):
        self.assertTrue(self.app.wait_for(SHOWS, css), f"nothing shows {css}")

    def click(self, css):
        self.shows(css)
        # The page may draw the element anew between finding and clicking it (a resize, a
        # reactive update): then the selector is asked again.
        for attempt in range(3):
            try:
                return self.app.session.click(self.app.session.find(css))
            except webdriver.WebDriverError as error:
                if "stale element reference" not in str(error) or attempt == 2:
                    raise

    def right_click(self, css):
        """A press of the pointer's second button on the element's middle, as a context menu asks.
        With the real pointer: under load the automation's right press can end in a left release,
        whose click moves the caret or opens what a click opens over the menu."""
        self.shows(css)
        x, y = self.app.session.execute(CENTRE, css)
        x11.right_click(self.headless.display, self.app.session.browser_pid, x, y)

    def type_into(self, css, text):
        self.shows(css)
        element = self.app.session.find(css)
        self.app.session.click(element)
        self.app.session._call("POST", f"/element/{element}/clear", {})
        self.app.session._call("POST", f"/element/{element}/value", {"text": text})

    def row(self, title):
        """The row of the note with that title, as the page marks it."""
        return self.app.wait_for(
            "const row = [...document.querySelectorAll('.tree-row')]"
            ".find((r) => r.querySelector('.tree-row__title').textContent === arguments[0]);"
            "return row && `.tree-row[data-note-id='${row.dataset.noteId}']`",
            title,
        )

    def click_row(self, title):
        css = self.row(title)
        self.assertIsNotNone(css, f"no row titled {title}")
        self.click(css + " .tree-row__title")
        self.assertTrue(self.app.wait_for("return document.querySelector(arguments[0]).classList.contains('selected')", css))

    def create(self, title, sub=False):
        self.type_into(".create-panel__title", title)
        self.click(".create-panel__sub" if sub else ".create-panel__root")
        self.assertIsNotNone(self.row(title))

    def hover(self, css):
        element = self.app.session.find(css)
        steps = [{"type": "pointerMove", "origin": {ELEMENT: element}, "x": 0, "y": 0}]
        actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]
        self.app.session._call("POST", "/actions", {"actions": actions})

    def drag(self, title, onto, fraction):
        """Drags the row by its handle onto another row, released at `fraction` of its height."""
        source_css, target_css = self.row(title), self.row(onto)
        # The handle shows while the pointer is over its row, so the pointer comes over the row
        # first and then presses where the handle is: offsets from the row's centre.
        handle_x = self.app.session.execute(
            "const row = document.querySelector(arguments[0]).getBoundingClientRect();"
            "const handle = document.querySelector(arguments[0] + ' .tree-row__handle').getBoundingClientRect();"
            "return Math.round(handle.left + handle.width / 2 - (row.left + row.width / 2));",
            source_css,
        )
        height = self.app.session.execute("return document.querySelector(arguments[0]).offsetHeight", target_css)
        source = self.app.session.find(source_css)
        target = self.app.session.find(target_css)
        offset = round(height * fraction) - height // 2
        steps = [
            {"type": "pointerMove", "origin": {ELEMENT: source}, "x": 0, "y": 0},
            {"type": "pointerMove", "origin": {ELEMENT: source}, "x": handle_x, "y": 0, "duration": 50},
            {"type": "pointerDown", "button": 0},
            {"type": "pointerMove", "origin": {ELEMENT: source}, "x": handle_x, "y": 6, "duration": 50},
            {"type": "pointerMove", "origin": {ELEMENT: target}, "x": handle_x, "y": offset, "duration": 200},
            {"type": "pointerUp", "button": 0},
        ]
        actions = [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]
        self.app.session._call("POST", "/actions", {"actions": actions})
        self.app.session._call("DELETE", "/actions")

    def confirm(self, tick=None):
        self.shows("[role='alertdialog']")
        if tick is not None:
            box = "[role='alertdialog'] input[type=checkbox]"
            if self.app.session.execute(f"return document.querySelector(\"{box}\").checked") != tick:
                self.click(box)
        self.click("[role='alertdialog'] .confirm-btn--destructive, [role='alertdialog'] .confirm-btn--confirm")
        self.assertTrue(self.app.wait_for(HIDES, "[role='alertdialog']"))

    def menu(self, item):
        self.click(".db-switcher")
        self.click(f".vault-menu .{item}")

    def answer_chooser(self, path):
        self.assertTrue(x11.type_path_into_dialog(self.headless.display, self.app.session.browser_pid, path))

    def list_matches(self):
        """The page's list comes to equal the backend's once the change under way has ended."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while (answer := self.app.session.execute_async(LIST_MATCHES)) != "same" and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(answer, "same")

    def tree(self):
        return self.app.session.execute_async(TREE)

    def rows_become(self, titles):
        """The tree's titles once they equal `titles`, else as they stand after one step's time."""
        return self.app.wait_for(ROWS_ARE, json.dumps(titles, separators=(",", ":"), ensure_ascii=False)) or self.app.session.execute(ROW_TITLES)

    def alert_text(self):
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while time.monotonic() < deadline:
            try:
                return self.app.session._call("GET", "/alert/text")
            except webdriver.WebDriverError:
                time.sleep(0.1)
        return None


class TreeJourneyTest(JourneyCase):
    """A user whose last vault has gone: the forced dialog, a new plain vault, a tree of notes
    built, renamed, rearranged by dragging and pruned, and the same tree after a restart."""

    @classmethod
    def start(cls):
        # The vault this data folder last used is no longer where it was.
        with open(os.path.join(cls.data_dir, "config.json"), "w") as config:
            json.dump({"db_path": os.path.join(cls.data_dir, "moved-away.vault")}, config)
        cls.app = cls.launch()

    def test_journey(self):
        self.shows(".new-vault-modal")
        self.assertEqual(self.app.session.execute(TEXT, ".new-vault-modal h2"), "No vault is open")
        self.assertTrue(self.app.session.execute(HIDES, ".new-vault-modal .vault-modal__close"))
        # A back step does not dismiss the forced dialog.
        self.app.session.back()
        time.sleep(0.3)
        self.shows(".new-vault-modal")

        plain = os.path.join(self.headless.home, "Plain.vault")
        self.type_into(".new-vault-modal__name", "  Plain  ")
        self.click(".new-vault-modal button[type=submit]")
        self.answer_chooser(plain)
        self.assertTrue(self.app.wait_for(HIDES, ".new-vault-modal"))
        self.assertTrue(os.path.isfile(plain))
        self.assertEqual(self.app.wait_for("return document.title.startsWith('Plain') && document.title"), "Plain — Tessaline")
        self.assertEqual(self.rows_become(["Vault Details"]), ["Vault Details"])

        for title in ("Projects", "Home", "Archive"):
            self.create(title)
        self.click_row("Projects")
        self.create("Garden", sub=True)
        self.click_row("Projects")
        self.create("Kitchen", sub=True)
        self.list_matches()

        # Renamed in the open note's title, saved when the field is left.
        self.click_row("Kitchen")
        self.type_into(".title-input", "Kitchen plans")
        self.click_row("Home")
        self.assertIsNotNone(self.row("Kitchen plans"))
        self.list_matches()

        self.drag("Archive", "Projects", 0.1)  # above
        self.assertEqual(
            self.app.wait_for(f"const t = {TREE_TITLES}; return t[1] === 'Archive' && t"),
            ["Vault Details", "Archive", "Projects", "Garden", "Kitchen plans", "Home"],
        )
        self.drag("Home", "Garden", 0.5)  # into
        self.assertTrue(self.app.wait_for(f"return {TREE_TITLES}[4] === 'Home'"))
        self.drag("Vault Details", "Home", 0.9)  # below, under the same parent
        self.assertEqual(
            self.app.wait_for(f"const t = {TREE_TITLES}; return t[0] === 'Archive' && t"),
            ["Archive", "Projects", "Garden", "Home", "Vault Details", "Kitchen plans"],
        )
        self.list_matches()
        self.assertCountEqual(
            self.tree(),
            ["Archive", "Projects", "Garden<Projects", "Kitchen plans<Projects", "Home<Garden", "Vault Details<Garden"],
        )

        # Deleted together with everything under it, by the button that shows under the pointer.
        self.hover(self.row("Garden"))
        self.click(self.row("Garden") + " .tree-row__delete")
        self.confirm(tick=True)
        self.assertTrue(self.app.wait_for("return !document.body.textContent.includes('Garden')"))
        self.list_matches()
        kept = ["Archive", "Projects", "Kitchen plans<Projects"]
        self.assertCountEqual(self.tree(), kept)
        # The deleted note's parent is selected.
        self.assertTrue(self.app.wait_for("return document.querySelector('.title-input')?.value === 'Projects'"))

        self.app.close()
        self.app = self.launch()
        self.assertEqual(self.app.wait_for(f"return {TREE_TITLES}.length === 3 && {TREE_TITLES}"), ["Archive", "Projects", "Kitchen plans"])
        self.assertCountEqual(self.tree(), kept)
        self.assertEqual(self.app.session.execute(TEXT, ".db-switcher__label"), "Plain")



class SealedVaultTest(JourneyCase):
    """A vault with a passphrase: asked for at every start; a wrong one is refused, cancel stays
    locked with an empty tree, and the menu's unlock entry asks again."""

    @classmethod
    def start(cls):
        first = cls.launch()
        cls.sealed = os.path.join(cls.data_dir, "sealed.vault")
        first.call("create_new_vault", {"name": "Sealed", "path": cls.sealed, "passphrase": "open sesame"})
        first.call("create_note", {"title": "Secret plans", "parentId": None})
        first.close()
        cls.app = cls.launch()

    def test_passphrase_at_start(self):
        self.shows(".passphrase-modal")
        self.assertEqual(self.app.session.execute(TEXT, ".passphrase-modal .vault-modal__hint"),
                         "sealed is password-protected. Enter its passphrase to open it.")
        self.type_into(".passphrase-modal__passphrase", "wrong")
        self.click(".passphrase-modal button[type=submit]")
        self.assertEqual(self.app.wait_for(TEXT, ".passphrase-modal .vault-modal__error"), "Incorrect passphrase")

        self.click(".passphrase-modal .vault-modal__action")  # Cancel
        self.assertTrue(self.app.wait_for(HIDES, ".passphrase-modal"))
        self.assertEqual(self.app.session.execute(ROW_TITLES), [])
        self.assertEqual(self.app.session.execute(TEXT, ".db-switcher__label"), "sealed (locked)")

        self.menu("vault-menu__unlock")
        self.type_into(".passphrase-modal__passphrase", "open sesame")
        self.click(".passphrase-modal button[type=submit]")
        self.assertTrue(self.app.wait_for(HIDES, ".passphrase-modal"))
        self.assertEqual(self.rows_become(["Vault Details", "Secret plans"]), ["Vault Details", "Secret plans"])
        self.assertEqual(self.app.session.execute(TEXT, ".db-switcher__label"), "sealed")


class DatabaseMenuTest(JourneyCase):
    """The database menu on one running window: save as, encrypt, decrypt, open another file,
    switch to a recent vault and create one, every file chosen in the GTK chooser by typing."""

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def path(self, name):
        return os.path.join(self.headless.home, name)

    def test_menu(self):
        self.assertEqual(self.rows_become(["Vault Details"]), ["Vault Details"])
        self.create("Only here")

        # Save as: the copy becomes the open vault.
        self.menu("vault-menu__save-as")
        self.answer_chooser(self.path("copy.vault"))
        self.assertEqual(self.app.wait_for(TEXT, ".db-switcher__label") and self.app.wait_for(
            "return document.querySelector('.db-switcher__label').textContent === 'copy' && 'copy'"), "copy")
        self.assertTrue(os.path.isfile(self.path("copy.vault")))

        # Encrypt to a new file, then keep the unencrypted original.
        self.menu("vault-menu__encrypt")
        self.answer_chooser(self.path("sealed.vault"))
        self.type_into(".passphrase-modal__passphrase", "pass phrase")
        self.type_into(".passphrase-modal__confirmation", "pass phrase")
        self.click(".passphrase-modal button[type=submit]")
        self.shows("[role='alertdialog']")
        self.assertIn("UNENCRYPTED", self.app.session.execute(TEXT, "[role='alertdialog'] .confirm-dialog__message"))
        self.click("[role='alertdialog'] .cancel-btn")
        self.assertTrue(self.app.wait_for("return document.body.textContent.includes('The original is still at')"))
        self.assertTrue(self.app.call("is_current_database_encrypted"))
        self.assertTrue(self.app.session.execute(HIDES, ".db-lock-badge"))

        # Decrypt into another new file.
        self.menu("vault-menu__decrypt")
        self.answer_chooser(self.path("opened.vault"))
        self.confirm()
        self.assertTrue(self.app.wait_for(
            "return document.querySelector('.db-switcher__label').textContent === 'opened'"))
        self.assertFalse(self.app.call("is_current_database_encrypted"))
        self.assertTrue(self.app.session.execute(SHOWS, ".db-lock-badge--plaintext"))

        # Open the sealed one: its passphrase is asked, the tree is empty until it opens.
        self.menu("vault-menu__open")
        self.answer_chooser(self.path("sealed.vault"))
        self.shows(".passphrase-modal")
        self.assertEqual(self.app.session.execute(ROW_TITLES), [])
        self.type_into(".passphrase-modal__passphrase", "pass phrase")
        self.click(".passphrase-modal button[type=submit]")
        self.assertEqual(self.rows_become(["Vault Details", "Only here"]), ["Vault Details", "Only here"])

        # A recent vault: the first one, by its label.
        self.click(".db-switcher")
        recents = self.app.session.execute(
            "return [...document.querySelectorAll('.vault-menu__recent')].map((e) => e.textContent.trim())")
        self.assertEqual(recents, ["sealed", "opened", "copy", "Default"])
        self.app.session.execute(
            "[...document.querySelectorAll('.vault-menu__recent')].find((e) => e.textContent.trim() === 'Default').click()")
        self.assertTrue(self.app.wait_for(
            "return document.querySelector('.db-switcher__label').textContent === 'Default'"))
        self.assertEqual(self.rows_become(["Vault Details", "Only here"]), ["Vault Details", "Only here"])

        # A new vault from the menu, not forced: it can be cancelled, and then created.
        self.menu("vault-menu__new")
        self.shows(".new-vault-modal .vault-modal__close")
        self.click(".new-vault-modal .vault-modal__close")
        self.assertTrue(self.app.wait_for(HIDES, ".new-vault-modal"))
        self.menu("vault-menu__new")
        self.type_into(".new-vault-modal__name", "Fresh")
        self.click(".new-vault-modal button[type=submit]")
        self.answer_chooser(self.path("Fresh.vault"))
        self.assertTrue(self.app.wait_for(HIDES, ".new-vault-modal"))
        self.assertEqual(self.app.wait_for(
            "return document.querySelector('.db-switcher__label').textContent === 'Fresh' && 'Fresh'"), "Fresh")
        self.assertEqual(self.rows_become(["Vault Details"]), ["Vault Details"])


if __name__ == "__main__":
    unittest.main()

# Where the row of that note id sits in the window, or null while it is not made.
ROW_TOP = "const r = document.querySelector(`.tree-row[data-note-id='${arguments[0]}']`); return r && r.getBoundingClientRect().top"
CHEVRON = "const c = document.querySelector(`.tree-row[data-note-id='${arguments[0]}'] .tree-row__chevron`); return c && c.className"
# The chevron's classes once they differ from arguments[1].
CHEVRON_TURNED = "const c = document.querySelector(`.tree-row[data-note-id='${arguments[0]}'] .tree-row__chevron`); return c !== null && c.className !== arguments[1]"


class TreeScrollTest(JourneyCase):
    """A tree taller than the window, its selected note scrolled out of view: opening and closing
    a branch leaves the clicked row where it was."""

    @classmethod
    def start(cls):
        app = cls.launch()
        cls.branch = app.call("create_note", {"title": "Branch", "parentId": None})
        for index in range(3):
            app.call("create_note", {"title": f"Leaf {index}", "parentId": cls.branch})
        for index in range(60):
            app.call("create_note", {"title": f"Note {index:02}", "parentId": None})
        # The list as the page reads it at start.
        app.close()
        cls.app = cls.launch()

    def scroll_tree(self, to):
        self.app.session.execute("const t = document.querySelector('.note-tree'); t.scrollTop = arguments[0] === 'end' ? t.scrollHeight : 0", to)

    def test_toggling_a_branch_keeps_the_clicked_row_in_place(self):
        self.assertIsNotNone(self.row("Branch"))
        self.scroll_tree("end")
        self.click_row("Note 59")
        self.scroll_tree("start")
        top = self.app.wait_for(ROW_TOP, self.branch)
        self.assertIsNotNone(top)
        for _ in range(2):  # once opened and once closed, in whichever state the branch starts
            before = self.app.session.execute(CHEVRON, self.branch)
            self.click(f".tree-row[data-note-id='{self.branch}'] .tree-row__chevron")
            self.assertTrue(self.app.wait_for(CHEVRON_TURNED, self.branch, before))
            time.sleep(0.3)  # the frames in which a scroll to the selected row would land
            self.assertEqual(self.app.session.execute(ROW_TOP, self.branch), top)
            self.assertEqual(self.app.session.execute("return document.querySelector('.note-tree').scrollTop"), 0)
