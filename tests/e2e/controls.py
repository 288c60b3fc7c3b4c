#!/usr/bin/python3
"""Finds the program's controls by their accessible names, as a screen reader does, and acts on
them with the real pointer and keyboard, as a user does; every step waits for what it needs.

    controls.py press WINDOW CONTROL...   clicks each control in its middle, in turn; all are
                                          found, shown and enabled, before the first click
    controls.py double WINDOW CONTROL     double-clicks the control
    controls.py shown WINDOW CONTROL      waits until the window shows the control
    controls.py says WINDOW TEXT          waits until a label of the window is heard as TEXT
    controls.py active WINDOW [box]       waits until the window (or a message box of that
                                          title) has the keyboard

CONTROL is an accessible name, or names from a group down to the control, joined by " > "
("Pop-up on Updates > No"). Several windows may bear one title (a message box bears its
window's caption): a control is looked for in each of them. Waits give up after
MORVICK_E2E_WAIT seconds (10 unless set).
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi import application, fail, showing

SECONDS = float(os.environ.get("MORVICK_E2E_WAIT", "10"))
WINDOWS = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_WINDOW}
BOXES = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}
# Names that only caption or hold others: a control is never one of these.
HOLDERS = {pyatspi.ROLE_LABEL, pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_IMAGE,
           pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_SCROLL_BAR} | WINDOWS


def states(accessible):
    return accessible.getState().getStates()


def until(found, what):
    """Polls found() until it gives something; fails with what() when the wait runs out."""
    deadline = time.monotonic() + SECONDS
    while True:
        try:
            value = found()
        except GLib.Error:  # a control that went away while it was read; read again
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            fail(what())
        time.sleep(0.05)


def windows(app, title):
    shown = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == title and showing(window):
            shown.append(window)
    return shown


def shown_below(accessible):
    """Its shown descendants, none under a hidden one: a page put away keeps its items'
    own shown state."""
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None and showing(child):
            yield child
            yield from shown_below(child)


def within(accessible, path):
    """The shown descendants named as the path's last part, below others named as its parts."""
    if not path:
        return [accessible]
    head, rest = path[0], path[1:]
    matches = []
    for child in shown_below(accessible):
        if child.name == head and (rest or child.getRole() not in HOLDERS):
            matches.extend(within(child, rest))
    return matches


def control(app, title, name):
    """Waits until a window titled so shows the named control, enabled; gives it."""
    path = name.split(" > ")

    def found():
        for window in windows(app, title):
            for match in within(window, path):
                if pyatspi.STATE_ENABLED in states(match):
                    return match
        return None

    def what():
        if not windows(app, title):
            return "no window %r shown" % title
        shown = [m for w in windows(app, title) for m in within(w, path)]
        return "%r shows %s" % (title, "%r disabled" % name if shown else "no control %r" % name)

    return until(found, what)


def middle(accessible):
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(place, times=1):
    x, y = place
    subprocess.run(["xdotool", "mousemove", str(x), str(y),
                    "click", "--repeat", str(times), "--delay", "120", "1"], check=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    command, title, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    app = application()
    if command == "press" and names:
        for place in [middle(control(app, title, name)) for name in names]:
            click(place)
    elif command == "double" and len(names) == 1:
        click(middle(control(app, title, names[0])), 2)
    elif command == "shown" and len(names) == 1:
        control(app, title, names[0])
    elif command == "says" and len(names) == 1:
        def heard():
            return [child.name for window in windows(app, title)
                    for child in shown_below(window) if child.getRole() == pyatspi.ROLE_LABEL]
        until(lambda: names[0] in heard(),
              lambda: "%r says no %r: its labels say %r" % (title, names[0], heard()))
    elif command == "active" and names in ([], ["box"]):
        roles = BOXES if names else WINDOWS
        until(lambda: any(w.getRole() in roles and pyatspi.STATE_ACTIVE in states(w)
                          for w in windows(app, title)),
              lambda: "no %s %r has the keyboard" % ("box" if names else "window", title))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
