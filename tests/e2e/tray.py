#!/usr/bin/env python3
"""The desktop's tray as the checks see it, on the X display.

    tray.py ready                 succeeds once a tray host owns the screen's tray
    tray.py icon CLASS [SECONDS]  waits for CLASS's icon docked in the tray; prints its id and
                                  its centre on the screen
    tray.py gone CLASS [SECONDS]  waits until no icon of CLASS is docked in the tray
"""
import ctypes
import sys
import time

from xwindow import IS_VIEWABLE, Window, WindowAttributes, x11

x11.XGetSelectionOwner.restype = Window
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


class ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


x11.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ClassHint)]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(Window)]


def tray_owner(display):
    return x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0))


def children(display, window):
    root, parent, found, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(found), ctypes.byref(count)):
        return [], None
    listed = [found[i] for i in range(count.value)]
    if found:
        x11.XFree(found)
    return listed, parent.value


def docked_icon(display, wanted):
    """A viewable window of the class that sits inside another client's window: an icon the
    tray host has taken in."""
    root = x11.XDefaultRootWindow(display)
    pending = [(child, False) for child in children(display, root)[0]]
    while pending:
        window, inside = pending.pop()
        hint = ClassHint()
        mine = False
        if x11.XGetClassHint(display, window, ctypes.byref(hint)):
            mine = (hint.res_name or b"").decode() == wanted
        attributes = WindowAttributes()
        x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
        if mine and inside and attributes.map_state == IS_VIEWABLE:
            return window, attributes
        # Below a top-level window of another class, a window of ours has been taken in.
        pending.extend((child, inside or (hint.res_name is not None and not mine))
                       for child in children(display, window)[0])
    return None, None


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    command = sys.argv[1]
    if command == "ready":
        sys.exit(0 if tray_owner(display) else 1)
    if command == "icon":
        wanted = sys.argv[2]
        deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 10)
        while time.monotonic() < deadline:
            window, attributes = docked_icon(display, wanted)
            if window:
                x, y, unused = ctypes.c_int(), ctypes.c_int(), Window()
                x11.XTranslateCoordinates(display, window, x11.XDefaultRootWindow(display), 0, 0,
                                          ctypes.byref(x), ctypes.byref(y), ctypes.byref(unused))
                print(window, x.value + attributes.width // 2, y.value + attributes.height // 2)
                return
            time.sleep(0.1)
        sys.exit("no icon of %r in the tray" % wanted)
    if command == "gone":
        wanted = sys.argv[2]
        deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 10)
        while docked_icon(display, wanted)[0]:
            if time.monotonic() > deadline:
                sys.exit("the icon of %r is still in the tray" % wanted)
            time.sleep(0.1)
        return
    sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
