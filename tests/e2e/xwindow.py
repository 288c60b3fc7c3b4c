#!/usr/bin/env python3
"""Finds a top-level window on the X display by its title and acts on it as a user would.

    xwindow.py wait TITLE [SECONDS]    waits until the window is there and prints its geometry
    xwindow.py close TITLE             asks the window to close, as its close box does
    xwindow.py gone TITLE [SECONDS]    waits until no window of that title is on the screen
"""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(WindowAttributes)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs


CLIENT_MESSAGE = 33
IS_VIEWABLE = 2


def find(display, title):
    root = x11.XDefaultRootWindow(display)
    pending = [root]
    while pending:
        window = pending.pop()
        name = ctypes.c_char_p()
        if x11.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
            found = name.value.decode("latin-1") == title
            x11.XFree(name)
            attributes = WindowAttributes()
            x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
            if found and attributes.map_state == IS_VIEWABLE:
                return window, attributes
        root_return, parent, children, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
        if x11.XQueryTree(display, window, ctypes.byref(root_return), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
            pending.extend(children[i] for i in range(count.value))
            if children:
                x11.XFree(children)
    return None, None


def close(display, window):
    """Asks the window to close, as its close box does."""
    event = ClientMessage()
    event.type = CLIENT_MESSAGE
    event.window = window
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    # Until the server answers: one that reads a client's last request only after the client
    # has gone drops it, and a loaded server often does.
    x11.XSync(display, 0)


def main():
    command, title = sys.argv[1], sys.argv[2]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    if command == "wait":
        deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 10)
        while time.monotonic() < deadline:
            window, attributes = find(display, title)
            if window:
                print(attributes.x, attributes.y, attributes.width, attributes.height)
                return
            time.sleep(0.1)
        sys.exit("no window named %r" % title)
    if command == "gone":
        deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 10)
        while time.monotonic() < deadline:
            if not find(display, title)[0]:
                return
            time.sleep(0.1)
        sys.exit("the window %r is still there" % title)
    if command == "close":
        window, _ = find(display, title)
        if not window:
            sys.exit("no window named %r" % title)
        close(display, window)
        return
    sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
