"""A user's key presses on the virtual display, through the X test extension (libXtst), for the
application's own GTK dialogs, which no portal answers."""
import ctypes
import re
import subprocess
import time

REVERT_TO_PARENT = 2
CURRENT_TIME = 0
# A dialog may close between the look and the key press: an X error then is no reason to end.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
IGNORE_ERRORS = ERROR_HANDLER(lambda display, event: 0)


def window_id(title):
    """The X window titled `title` while it is shown, else None."""
    info = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True)
    if info.returncode != 0 or "IsViewable" not in info.stdout:
        return None
    return int(re.search(r"Window id: (0x[0-9a-f]+)", info.stdout).group(1), 16)


class Keyboard:
    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
        self.x11.XSetErrorHandler.restype = ctypes.c_void_p
        self.x11.XSetErrorHandler(IGNORE_ERRORS)
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("the display cannot be opened")

    def press(self, window, key):
        """Gives `window` the keyboard focus (there is no window manager to do it) and presses
        `key`."""
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(key.encode()))
        self.x11.XSetInputFocus(self.display, window, REVERT_TO_PARENT, CURRENT_TIME)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)

    def raise_window(self, window):
        """Puts `window` above the others, as a click on it would with a window manager."""
        self.x11.XRaiseWindow(self.display, window)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def raise_window(title):
    keyboard = Keyboard()
    try:
        shown = window_id(title)
        if shown is not None:
            keyboard.raise_window(shown)
        return shown is not None
    finally:
        keyboard.close()


def confirm_dialog(title, timeout=60.0):
    """Waits for the dialog titled `title` and presses Return in it until it has gone (its
    default button may wait for the dialog to load). Answers whether it went."""
    keyboard = Keyboard()
    try:
        deadline = time.monotonic() + timeout
        shown = None
        while shown is None and time.monotonic() < deadline:
            shown = window_id(title)
            time.sleep(0.1)
        while shown is not None and time.monotonic() < deadline:
            time.sleep(1.0)
            keyboard.press(shown, "Return")
            time.sleep(0.5)
            shown = window_id(title)
        return shown is None and time.monotonic() < deadline
    finally:
        keyboard.close()
