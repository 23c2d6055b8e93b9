"""What a window manager would do for the user on the headless display: find a process's windows
and ask them to close. There is no window manager under Xvfb, so the tests do it themselves."""

import time

from Xlib import X, Xatom, display as xdisplay, error as xerror, protocol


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
