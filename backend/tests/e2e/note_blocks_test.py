"""Image blocks, snippets and secret chips in the real window.

An image put on the X clipboard (xclip) and pasted into the rich editor is shrunk, stored as a
blob of the note and shown from it; a photo whose EXIF says it was taken turned is stored upright. A secret chip is inserted through "@secret " and its form,
checked against a stand-in for the KeePassHttp plug-in after a fresh pairing; revealing a
selection with two references asks for the connection once, the copy goes to the clipboard with
the password-manager hint, and the clipboard is emptied when the reveal closes after 20 seconds.
A snippet typed through its trigger is filled in its dialog and copied; underscores typed in its
blanks stay as typed.

  TSL_BINARY=<tessaline> /usr/bin/python3 -m unittest note_blocks_test.ImagePasteTest
"""

import base64
import io
import json
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

import app
import editor_test
import webdriver
import x11
from vault_test import JourneyCase

RICH = ".milkdown .ProseMirror"
CONTROL = "\ue009"
END = "\ue010"
FAKE_KEEPASS = os.path.join(os.path.dirname(__file__), "..", "keepasshttp", "fake_keepass.py")
# The client always asks the plug-in at its standard port.
KEEPASS_PORT = 19455
# A connection to the stand-in saved earlier, as the user would paste or type it back.
SAVED_ID = "Saved-1"
SAVED_KEY = base64.b64encode(bytes(range(32))).decode()
TEXT = "const e = document.querySelector(arguments[0]); return e && e.textContent.trim()"
VALUE = "const e = document.querySelector(arguments[0]); return e && e.value"
# A file dropped on the element's centre, as a file manager's drag hands it over.
DROP_FILE = """
const [css, base64, name, type] = arguments;
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
const data = new DataTransfer();
data.items.add(new File([bytes], name, { type }));
const box = document.querySelector(css).getBoundingClientRect();
const at = { clientX: box.left + box.width / 2, clientY: box.top + 10, bubbles: true, cancelable: true, dataTransfer: data };
document.querySelector(css).dispatchEvent(new DragEvent("drop", at));
"""


def png(width, height):
    """A grey PNG of that size, written with zlib alone."""
    row = b"\x00" + b"\x80" * width
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height, 1)) + chunk(b"IEND", b"")


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", data[16:24])


class BlocksCase(JourneyCase):
    note_id = editor_test.RawEditorTest.note_id
    stored_text = editor_test.RawEditorTest.stored_text

    @classmethod
    def start(cls):
        cls.app = cls.launch()

    def keys(self, *chords):
        """Each chord pressed together, in turn: ("a",) or (CONTROL, "a")."""
        actions = []
        for chord in chords:
            actions += [{"type": "keyDown", "value": key} for key in chord]
            actions += [{"type": "keyUp", "value": key} for key in reversed(chord)]
        self.app.session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self.app.session._call("DELETE", "/actions")

    def type_keys(self, text):
        self.keys(*[(key,) for key in text])

    def clipboard(self, target):
        """What the X clipboard offers under the target, or None when nothing is offered."""
        done = subprocess.run(
            ["xclip", "-o", "-selection", "clipboard", "-t", target],
            env={**os.environ, "DISPLAY": self.headless.display},
            capture_output=True,
            timeout=10,
        )
        return done.stdout if done.returncode == 0 else None

    def open_note(self, title, content=""):
        self.create(title)
        if content:
            self.app.call("update_note", {"id": self.note_id(title), "title": title, "content": content})
            # The list's copy is reloaded by opening another note and coming back.
            self.create(title + " (other)")
        self.click_row(title)
        self.click(RICH)

    def stored_matching(self, note_id, pattern):
        """The note's stored text once it matches the pattern whole; fails with the text it last was."""
        deadline = time.monotonic() + webdriver.STEP_SECONDS
        while not (found := re.fullmatch(pattern, content := self.app.call("get_note", {"id": note_id})["content"])):
            if time.monotonic() > deadline:
                self.fail(f"the stored text {content[:200]!r} is not {pattern}")
            time.sleep(0.05)
        return found

    def screenshot(self, name):
        self.app.session.screenshot(os.path.join(app.artifacts_dir(), f"{type(self).__name__}-{name}.png"))

    def type_x_keys(self, text):
        """Typed on the X keyboard, Shift and all, into whatever has the focus."""
        x11.type_text(self.headless.display, self.app.session.browser_pid, text)

    def value_becomes(self, css, expected):
        """The input's value once it is `expected`, or as it last was: keys typed on X reach the
        page a moment after they are sent."""
        self.app.wait_for("return document.querySelector(arguments[0]).value === arguments[1]", css, expected)
        return self.app.session.execute(VALUE, css)

    def focused(self, css):
        """Whether the element comes to have the keyboard focus."""
        return self.app.wait_for("return document.activeElement === document.querySelector(arguments[0])", css) is True


def jpeg_turned(width, height):
    """A JPEG of that size whose EXIF says the camera was turned a quarter (orientation 6)."""
    from PIL import Image

    exif = Image.Exif()
    exif[0x0112] = 6
    out = io.BytesIO()
    Image.new("RGB", (width, height), (200, 80, 40)).save(out, "JPEG", exif=exif.tobytes())
    return out.getvalue()


class ImagePasteTest(BlocksCase):
    def paste_image(self, data, mime):
        with tempfile.NamedTemporaryFile() as image:
            image.write(data)
            image.flush()
            # xclip serves the clipboard until another program takes it; it ends with the display.
            subprocess.run(
                ["xclip", "-selection", "clipboard", "-t", mime, "-i", image.name],
                env={**os.environ, "DISPLAY": self.headless.display},
                check=True,
                timeout=10,
            )
            # The server behind it may take a moment to own the clipboard; a paste before finds none.
            deadline = time.monotonic() + webdriver.STEP_SECONDS
            while self.clipboard(mime) != data and time.monotonic() < deadline:
                time.sleep(0.05)
            self.keys((CONTROL, "v"))
            self.shows(f"{RICH} .tsl-image-block img[src^='data:image/png']")

    def stored_image(self, title):
        found = self.stored_matching(self.note_id(title), r"!\[1\.00,center\]\(tsl-blob:([0-9a-f]{32})\)\n")
        blob = self.app.call("get_image_blob", {"id": found.group(1)})
        self.assertEqual(blob["mime"], "image/png")
        return base64.b64decode(blob["bytesBase64"])

    def test_a_dropped_photo_taken_turned_is_stored_upright(self):
        # The X clipboard hands this engine images as PNG only, so the photo comes as a dropped file.
        self.open_note("Photo")
        self.app.session.execute(DROP_FILE, RICH, base64.b64encode(jpeg_turned(80, 40)).decode(), "photo.jpg", "image/jpeg")
        self.shows(f"{RICH} .tsl-image-block img[src^='data:image/png']")
        self.assertEqual(png_size(self.stored_image("Photo")), (40, 80))

    def test_a_pasted_camera_sized_image_is_stored_shrunk_as_a_blob_and_shown_from_it(self):
        self.open_note("Pictures")
        self.paste_image(png(4000, 3000), "image/png")
        # No caption yet: its input waits behind the bar's Caption button.
        self.assertFalse(self.app.session.execute("return document.querySelector('.tsl-image-block .caption-input').offsetParent !== null"))
        self.assertEqual(png_size(self.stored_image("Pictures")), (1600, 1200))
        self.screenshot("pasted")


    def test_a_caption_typed_under_a_pasted_image_is_stored_with_it_and_its_keys_change_nothing_else(self):
        self.open_note("Captioned")
        self.type_keys("Intro")
        self.keys(("\ue007",))  # Enter
        self.paste_image(png(40, 30), "image/png")
        note_id = self.note_id("Captioned")
        blob = self.stored_matching(note_id, r"Intro\n\n!\[1\.00,center\]\(tsl-blob:([0-9a-f]{32})\)\n").group(1)

        # As the paste left the block: its caption's letters go into the caption.
        # The bar shows while the pointer is over the picture.
        self.hover(".tsl-image-block img")
        self.click(".tsl-image-block .operation-item[title='Caption']")
        self.assertTrue(self.focused(".tsl-image-block .caption-input"), "the caption has no focus")
        self.type_x_keys("Cat")
        self.assertEqual(self.value_becomes(".tsl-image-block .caption-input", "Cat"), "Cat")
        # With the caret in another paragraph: Enter and Tab in the caption are the caption's.
        self.click(f"{RICH} p")
        self.click(".tsl-image-block .caption-input")
        self.assertTrue(self.focused(".tsl-image-block .caption-input"), "the caption has no focus")
        self.type_x_keys("\n\t")
        self.stored_matching(note_id, rf'Intro\n\n!\[1\.00,center\]\(tsl-blob:{blob} "Cat"\)\n')
        self.assertEqual(self.app.session.execute(TEXT, f"{RICH} p"), "Intro")
        self.screenshot("captioned")


class SnippetFillTest(BlocksCase):
    def test_a_typed_snippet_is_filled_and_copied_and_stored_with_its_blank(self):
        self.open_note("Letters")
        self.type_keys(":::snippet Dear {{name:Customer name}},")
        self.shows(f"{RICH} .tsl-snippet .tsl-snippet-token")
        self.assertEqual(self.app.session.execute(TEXT, ".tsl-snippet-title"), "Snippet · 1 field")
        self.click(".tsl-snippet-fill")
        self.type_into(".tsl-snippet-dialog__row input", "Ann")
        self.assertEqual(self.app.session.execute(TEXT, ".tsl-snippet-dialog__preview"), "Dear Ann,")
        self.screenshot("fill")
        self.click(".tsl-snippet-dialog__copy")
        self.assertTrue(self.app.wait_for("return document.querySelector('.tsl-snippet-dialog') === null"))
        deadline = time.monotonic() + 5
        while self.clipboard("UTF8_STRING") != b"Dear Ann," and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.clipboard("UTF8_STRING"), b"Dear Ann,")
        self.stored_matching(self.note_id("Letters"), r"::: snippet\n\nDear \{\{name:Customer name\}\},\n\n:::\n")

    def test_underscores_typed_in_blanks_stay_as_typed(self):
        self.open_note("Forms")
        self.type_keys(":::snippet {{_x:Label}} {{a:b_c}} and *kind*")
        tokens = "return [...document.querySelectorAll('.milkdown .tsl-snippet-token')].map((e) => e.textContent)"
        self.assertTrue(self.app.wait_for(f"{tokens}.length === 2"))
        self.assertEqual(self.app.session.execute(tokens), ["{{_x:Label}}", "{{a:b_c}}"])
        # Only the emphasis typed after the blanks is one.
        emphasis = "return [...document.querySelectorAll('.milkdown .tsl-snippet em')].map((e) => e.textContent)"
        self.assertEqual(self.app.session.execute(emphasis), ["kind"])
        # The name's leading "_" is written escaped and reads back as the same blank.
        self.stored_matching(self.note_id("Forms"), r"::: snippet\n\n\{\{\\_x:Label\}\} \{\{a:b_c\}\} and \*kind\*\n\n:::\n")
        self.click(".tsl-snippet-fill")
        labels = "return [...document.querySelectorAll('.tsl-snippet-dialog__row')].map((e) => e.textContent.trim())"
        self.assertTrue(self.app.wait_for(f"{labels}.length === 2"))
        self.assertEqual(self.app.session.execute(labels), ["Label", "b_c"])
        self.screenshot("underscores")


class SecretRevealTest(BlocksCase):
    @classmethod
    def start(cls):
        folder = tempfile.mkdtemp(prefix="tsl-keepass-")
        cls.keepass_log = os.path.join(folder, "requests.jsonl")
        config = os.path.join(folder, "config.json")
        entry = {"Name": "Site", "Login": "alice", "Password": "s3cret", "StringFields": []}
        with open(config, "w", encoding="utf-8") as out:
            json.dump({"associations": {SAVED_ID: SAVED_KEY}, "entries": {"site": [entry]}}, out)
        cls.keepass = subprocess.Popen(
            ["/usr/bin/python3", FAKE_KEEPASS, str(KEEPASS_PORT), config, cls.keepass_log],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        cls.addClassCleanup(cls.keepass.wait, timeout=10)
        cls.addClassCleanup(cls.keepass.stdin.close)
        said = cls.keepass.stdout.readline().strip()
        if said.startswith("busy"):
            # The client only ever asks the plug-in's standard port; another program holding it
            # says nothing about this application.
            raise unittest.SkipTest(f"the KeePassHttp stand-in cannot listen: {said}")
        if said != "ready":
            raise RuntimeError("the KeePassHttp stand-in did not start")
        super().start()

    def test_the_trigger_typed_in_a_code_block_opens_the_form_and_escape_takes_it_back(self):
        self.open_note("Config", "```\nPASS=\n```")
        self.click(".milkdown .cm-content")
        self.keys((CONTROL, END))
        self.type_x_keys("@secret ")
        self.shows(".tsl-secret-form .tsl-secret-form__entry")
        self.keys(("\ue00c",))
        self.assertTrue(self.app.wait_for("return document.querySelector('.tsl-secret-form') === null"))
        self.assertEqual(self.app.session.execute(TEXT, ".milkdown .cm-content"), "PASS=")

    def test_a_credential_typed_after_copy_with_secrets_goes_into_the_gate_and_the_note_keeps_its_text(self):
        text = "user @secret[provider=keepasshttp;vault=KeePass;entry=site;field=login] pass\n"
        self.open_note("Logins", text)
        note_id = self.note_id("Logins")
        self.keys((CONTROL, "a"))
        # The real pointer's right button: the automation's would drop Shift from later typing.
        x, y = self.app.session.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [Math.round(r.left + 20), Math.round(r.top + 10)]", RICH)
        x11.right_click(self.headless.display, self.app.session.browser_pid, x, y)
        self.click("[data-item='copy-with-secrets']")
        self.shows(".tsl-secret-gate__input")
        # Typed as the user does once the gate shows, without a click into it.
        gate_focused = self.focused(".tsl-secret-gate__input")
        self.type_x_keys(f"{SAVED_ID}:{SAVED_KEY}")
        self.assertEqual(self.value_becomes(".tsl-secret-gate__input", f"{SAVED_ID}:{SAVED_KEY}"), f"{SAVED_ID}:{SAVED_KEY}")
        self.assertTrue(gate_focused, "the gate's input did not get the focus")
        self.screenshot("gate-typed")
        self.type_x_keys("\n")
        self.assertEqual(self.app.wait_for(VALUE, ".tsl-secret-reveal__text"), "user alice pass")
        self.click(".tsl-secret-reveal__close")
        # Leaving the note stores what its editor holds: the text as it was.
        self.click_row("Logins (other)")
        self.assertEqual(self.stored_text(note_id, text), text)

    def requests(self):
        with open(self.keepass_log, encoding="utf-8") as log:
            return [json.loads(line) for line in log]

    def test_a_chip_checked_after_pairing_reveals_with_its_neighbour_after_one_prompt_and_the_clipboard_forgets(self):
        self.open_note("Accounts", "user @secret[entry=site;field=login] pass")
        self.keys((CONTROL, END))
        self.type_x_keys(" @secret ")
        self.type_into(".tsl-secret-form__entry", "site")
        self.click(".tsl-secret-form__check")
        self.click(".tsl-secret-gate__pair")
        self.shows(".tsl-secret-gate__continue")
        credential = self.app.session.execute(VALUE, ".tsl-secret-gate input[readonly]")
        self.assertRegex(credential, r"^[^:]+:[A-Za-z0-9+/]{43}=$")
        self.screenshot("paired")
        self.click(".tsl-secret-gate__continue")
        self.shows(".tsl-secret-form__found")
        self.click(".tsl-secret-form__save")
        expected = (
            "user @secret[provider=keepasshttp;vault=KeePass;entry=site;field=login] pass "
            "@secret[provider=keepasshttp;vault=KeePass;entry=site;field=password]\n"
        )
        self.assertEqual(self.stored_text(self.note_id("Accounts"), expected), expected)
        self.assertNotIn(credential, json.dumps(self.app.session.execute("return {...localStorage}")))

        before = len(self.requests())
        self.click(RICH)
        self.keys((CONTROL, "a"))
        self.app.session.execute("window.__tslAutomation.revealSelection()")
        self.type_into(".tsl-secret-gate__input", credential)
        self.click(".tsl-secret-gate__use")
        self.assertTrue(self.app.wait_for(VALUE, ".tsl-secret-reveal__text") == "user alice pass s3cret")
        # One prompt: the saved connection was checked and both references fetched, no new pairing.
        asked = self.requests()[before:]
        self.assertNotIn("associate", [request["RequestType"] for request in asked])
        self.assertEqual({request.get("entry") for request in asked if request["RequestType"] == "get-logins"}, {"site"})
        self.screenshot("revealed")

        self.click(".tsl-secret-reveal__copy")
        deadline = time.monotonic() + 5
        while self.clipboard("UTF8_STRING") != b"user alice pass s3cret" and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.clipboard("UTF8_STRING"), b"user alice pass s3cret")
        self.assertEqual(self.clipboard("x-kde-passwordManagerHint"), b"secret")
        # The reveal closes itself after 20 seconds and takes its copy back.
        deadline = time.monotonic() + 25
        while self.app.session.execute("return document.querySelector('.tsl-secret-reveal') !== null") and time.monotonic() < deadline:
            time.sleep(0.25)
        self.assertFalse(self.app.session.execute("return document.querySelector('.tsl-secret-reveal') !== null"))
        self.assertIn(self.clipboard("UTF8_STRING"), (None, b""))
        self.assertNotIn(credential, self.app.log_text())
        self.assertNotIn("s3cret", self.app.log_text())


if __name__ == "__main__":
    unittest.main()
