"""What a window manager and the user's keyboard and pointer would do on the headless display:
find a process's windows, ask them to close, answer its file dialogs by typing and its context
menu by a right-click and keys. There is no window manager under Xvfb, so the tests do it
themselves."""

import time

from Xlib import XK, X, Xatom, display as xdisplay, error as xerror, protocol
from Xlib.ext import xtest


def _toplevels(connection, pid):
    """The process's mapped top-level windows (GTK names its process in _NET_WM_PID)."""
    pid_atom = connection.intern_atom("_NET_WM_PID")
    found = []
    for window in connection.screen().root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            owner = window.get_full_property(pid_atom, Xatom.CARDINAL)
        except xerror.XError:
            continue  # gone while we looked
        if owner is not None and pid in owner.value:
            found.append(window)
    return found


def _transient(window):
    try:
        return window.get_wm_transient_for() is not None
    except xerror.XError:
        return False


def close_window(display_name, pid, dialog=False, timeout=30):
    """Asks the process's main window (or, with `dialog`, a dialog over it) to close, as a click
    on its close button would; waits for it to appear first, and asks again while it stays (a
    window that has only just appeared may miss the first request). Answers whether it closed."""
    connection = xdisplay.Display(display_name)
    # A window may be gone by the time a request reaches it; that is what was asked for.
    connection.set_error_handler(lambda *_: None)
    try:
        protocols = connection.intern_atom("WM_PROTOCOLS")
        delete = connection.intern_atom("WM_DELETE_WINDOW")
        deadline = time.monotonic() + timeout
        asked = False
        while True:
            windows = [w for w in _toplevels(connection, pid) if _transient(w) == dialog]
            if asked and not windows:
                return True
            if time.monotonic() > deadline:
                return False
            for window in windows:
                message = protocol.event.ClientMessage(
                    window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
                )
                window.send_event(message, event_mask=X.NoEventMask)
                asked = True
            connection.flush()
            time.sleep(0.25 if windows else 0.05)
    finally:
        connection.close()


# Keysym names of the characters that are not their own.
_KEYSYM_NAMES = {
    " ": "space", "/": "slash", "-": "minus", ".": "period", "_": "underscore", "~": "asciitilde",
    ":": "colon", "=": "equal", "+": "plus", "@": "at", "!": "exclam", "\n": "Return", "\t": "Tab",
    # The automation's codes of the keys a journey also sends through it.
    "\ue007": "Return", "\ue004": "Tab", "\ue014": "Right", "\ue00c": "Escape",
}


def _press(connection, keysym):
    """One key as the keyboard would give it, with Shift held when the keysym wants it."""
    code = connection.keysym_to_keycode(keysym)
    if code == 0:
        raise ValueError(f"no key gives keysym {keysym:#x}")
    shift = connection.keycode_to_keysym(code, 0) != keysym
    shift_code = connection.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
    if shift:
        xtest.fake_input(connection, X.KeyPress, shift_code)
    xtest.fake_input(connection, X.KeyPress, code)
    xtest.fake_input(connection, X.KeyRelease, code)
    if shift:
        xtest.fake_input(connection, X.KeyRelease, shift_code)
    connection.sync()
    time.sleep(0.02)


def choose_folder(display_name, pid, path, timeout=30):
    """Answers the process's open folder dialog with `path`, as a user types it: the first "/"
    opens the chooser's location entry and the rest goes in there; Delete drops what the entry
    completed on its own (a trailing "/" would open the folder instead of choosing it), and Return
    chooses. Answers whether a dialog was there to answer."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        if not _focus_dialog(connection, pid, timeout):
            return False
        _type(connection, path)
        time.sleep(1)
        _press(connection, XK.string_to_keysym("Delete"))
        _press(connection, XK.string_to_keysym("Return"))
        return True
    finally:
        connection.close()


def type_path_into_dialog(display_name, pid, path, timeout=30):
    """Answers the process's open or save file dialog with `path`, as a user types it: Control+A
    selects what the name field holds (a save dialog's suggested name), the typed path replaces it
    (in an open dialog the first "/" opens the location entry), and Return chooses. Answers
    whether a dialog was there to answer."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        if not _focus_dialog(connection, pid, timeout):
            return False
        control = connection.keysym_to_keycode(XK.string_to_keysym("Control_L"))
        xtest.fake_input(connection, X.KeyPress, control)
        _press(connection, XK.string_to_keysym("a"))
        xtest.fake_input(connection, X.KeyRelease, control)
        connection.sync()
        _type(connection, path)
        time.sleep(0.5)
        _press(connection, XK.string_to_keysym("Return"))
        return True
    finally:
        connection.close()


def _focus_dialog(connection, pid, timeout):
    """Waits for the process's dialog and gives it the keyboard; answers whether one came."""
    deadline = time.monotonic() + timeout
    while True:
        dialogs = [w for w in _toplevels(connection, pid) if _transient(w)]
        if dialogs:
            break
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    # No window manager gives the dialog the focus; a dialog just shown takes a moment to
    # answer keys at all.
    time.sleep(1)
    dialogs[0].set_input_focus(X.RevertToParent, X.CurrentTime)
    connection.sync()
    time.sleep(0.5)
    return True


def _type(connection, text):
    for char in text:
        _press(connection, XK.string_to_keysym(_KEYSYM_NAMES.get(char, char)))


def type_text(display_name, pid, text):
    """Types the text into the process's main window as its user's keyboard would, Shift held
    for capitals ("\n" is Return, "\t" Tab); the keys go to whatever has the page's focus."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        main = next(w for w in _toplevels(connection, pid) if not _transient(w))
        main.set_input_focus(X.RevertToParent, X.CurrentTime)
        connection.sync()
        _type(connection, text)
    finally:
        connection.close()


def _popups(connection):
    """The mapped override-redirect windows: menus that GTK pops up."""
    found = []
    for window in connection.screen().root.query_tree().children:
        try:
            attributes = window.get_attributes()
        except xerror.XError:
            continue
        if attributes.map_state == X.IsViewable and attributes.override_redirect:
            found.append(window.id)
    return found


def _click(connection, pid, x, y, button):
    main = next(w for w in _toplevels(connection, pid) if not _transient(w))
    main.set_input_focus(X.RevertToParent, X.CurrentTime)
    at = main.translate_coords(connection.screen().root, x, y)
    xtest.fake_input(connection, X.MotionNotify, x=at.x, y=at.y)
    connection.sync()
    time.sleep(0.2)
    xtest.fake_input(connection, X.ButtonPress, button)
    xtest.fake_input(connection, X.ButtonRelease, button)
    connection.sync()


def _right_click(connection, pid, x, y):
    _click(connection, pid, x, y, 3)


def left_click(display_name, pid, x, y):
    """Clicks the process's main window at (x, y) with the real pointer's first button."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        _click(connection, pid, x, y, 1)
    finally:
        connection.close()


def right_click(display_name, pid, x, y):
    """Right-clicks the process's main window at (x, y) with the real pointer: the release is the
    right button's, which the automation's own pointer does not always give under load."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        _right_click(connection, pid, x, y)
    finally:
        connection.close()


def turn_wheel_down(display_name, pid, x, y, turns):
    """Turns the real pointer's wheel down `turns` notches over the process's main window at (x, y)."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        main = next(w for w in _toplevels(connection, pid) if not _transient(w))
        at = main.translate_coords(connection.screen().root, x, y)
        xtest.fake_input(connection, X.MotionNotify, x=at.x, y=at.y)
        connection.sync()
        time.sleep(0.2)
        # Button 5 is the wheel's downward notch.
        for _ in range(turns):
            xtest.fake_input(connection, X.ButtonPress, 5)
            xtest.fake_input(connection, X.ButtonRelease, 5)
            connection.sync()
    finally:
        connection.close()


def choose_last_context_menu_item(display_name, pid, x, y, timeout=30):
    """Right-clicks the process's main window at (x, y) with the real pointer and chooses the last
    item of the menu that opens, as Up then Return on the keyboard do. Answers whether a menu
    opened."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        before = set(_popups(connection))
        _right_click(connection, pid, x, y)
        deadline = time.monotonic() + timeout
        while not set(_popups(connection)) - before:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        # A menu just shown takes a moment to answer keys.
        time.sleep(1)
        _press(connection, XK.string_to_keysym("Up"))
        time.sleep(0.3)
        _press(connection, XK.string_to_keysym("Return"))
        return True
    finally:
        connection.close()


def window_title(display_name, pid):
    """The title of the process's main window as the window manager would show it."""
    connection = xdisplay.Display(display_name)
    try:
        name = connection.intern_atom("_NET_WM_NAME")
        utf8 = connection.intern_atom("UTF8_STRING")
        for window in _toplevels(connection, pid):
            if not _transient(window):
                title = window.get_full_property(name, utf8)
                return None if title is None else title.value.decode()
        return None
    finally:
        connection.close()


def capture(display_name, pid, left, top, width, height):
    """What the display shows of the process's main window from (left, top), `width` by `height`:
    rows of (red, green, blue), read from the screen itself rather than asked of the page."""
    connection = xdisplay.Display(display_name)
    connection.set_error_handler(lambda *_: None)
    try:
        main = next(w for w in _toplevels(connection, pid) if not _transient(w))
        image = main.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF)
        depth_bytes = len(image.data) // (width * height)
        data = image.data
        # Xvfb's 24-bit screen holds a pixel as blue, green, red and a pad byte.
        return [
            [(data[i + 2], data[i + 1], data[i]) for i in range(row * width * depth_bytes, (row + 1) * width * depth_bytes, depth_bytes)]
            for row in range(height)
        ]
    finally:
        connection.close()
