#!/usr/bin/python3
"""Uses the program as a screen reader's user would, through the accessibility bus only: it
reads every window, checks that each control can be told apart and pressed, and moves from
window to window by pressing buttons. Prints what it read; exits non-zero at the first fault."""
import sys
import time

import pyatspi

APP = "Morvick Viewer V3.0"
CONTROLS = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT,
            pyatspi.ROLE_LIST, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE}


def fail(message):
    sys.exit("accessibility: " + message)


def application(seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP:
                return app
        time.sleep(0.2)
    fail("no application named %r on the bus" % APP)


def showing(accessible):
    return pyatspi.STATE_SHOWING in accessible.getState().getStates()


def frame(app, title, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name == title and showing(window):
                return window
        time.sleep(0.1)
    fail("no window %r shown" % title)


def walk(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from walk(child)


def read(window, expected_role=pyatspi.ROLE_FRAME):
    """Checks the window and returns its shown controls by name."""
    if window.getRole() != expected_role:
        fail("%r is a %s, not a frame" % (window.name, window.getRoleName()))
    controls = {}
    print("window %r" % window.name)
    for control in walk(window):
        if control.getRole() not in CONTROLS or not showing(control):
            continue
        name = control.name
        if not name.strip():
            fail("a %s of %r has no name" % (control.getRoleName(), window.name))
        states = control.getState().getStates()
        if control.getRole() == pyatspi.ROLE_PUSH_BUTTON and pyatspi.STATE_ENABLED in states:
            actions = control.queryAction()
            names = [actions.getName(k) for k in range(actions.nActions)]
            if not any(n.lower() in ("press", "click") for n in names):
                fail("button %r of %r cannot be pressed (%s)" % (name, window.name, names))
        extents = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print("  %-12s %-28r %4d,%4d %4dx%-4d%s" % (
            control.getRoleName(), name, extents.x, extents.y, extents.width, extents.height,
            "" if pyatspi.STATE_ENABLED in states else " disabled"))
        controls.setdefault(name, control)
    return controls


def appears(shown, name, seconds=10):
    """Waits until the window shows a control of that name, as a press takes effect later."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for control in walk(shown):
            if control.name == name and showing(control) and control.getRole() in CONTROLS:
                return
        time.sleep(0.1)
    fail("%r shows no control named %r" % (shown.name, name))


def press(controls, name):
    if name not in controls:
        fail("no control named %r" % name)
    actions = controls[name].queryAction()
    for k in range(actions.nActions):
        if actions.getName(k).lower() in ("press", "click"):
            actions.doAction(k)
            return
    fail("%r has no press action" % name)


def main():
    app = application()
    main_window = read(frame(app, APP))
    for button, title, back in [("View All links", "All Link's", "Back to Main"),
                                ("View Updates", "Updates", "Back to Main"),
                                ("Config", "Config Morvick Viewer V3.0", "Back to Main"),
                                ("Links Menu", "Link Menu", None),
                                ("Help", "Help in Morvick Viewer V3.0", None)]:
        press(main_window, button)
        shown = frame(app, title)
        window = read(shown)
        if title == "Link Menu":
            entries = [c for c in walk(shown) if c.getRole() == pyatspi.ROLE_LIST_ITEM]
            if not any(e.name == "Board news" for e in entries):
                fail("the Link Menu's list does not read out its link")
            press(window, "Make a new link")
            appears(shown, "Make new Link")
            press(read(shown), "Back")
            appears(shown, "Edit Link")
            window = read(shown)
            back = "Back to Main"
        if title.startswith("Help"):
            press(window, "About")
            about = read(frame(app, "About Morvick Viewer V3.0"))
            press(about, "Back to Main")
            window = read(frame(app, title))
            back = "Back to Main"
        press(window, back)
        main_window = read(frame(app, APP))
    print("every window read and used through the accessibility bus")


if __name__ == "__main__":
    main()
