#!/usr/bin/python3
"""Through the accessibility bus alone, as a screen reader or a test tool can: opens a message
box of each window that has one, presses that window's "Back to Main" while the box is open,
and checks that the program lives on, the window and its box stay, the press did nothing, and
that the window works on once the box is answered. Exits non-zero at the first fault."""
import sqlite3
import sys
import time

import pyatspi

from atspi import APP, application, fail, frame, press, read, showing, walk

BOX_ROLES = {pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG}
STORE = sys.argv[1]


def store(sql):
    with sqlite3.connect(STORE, timeout=5) as db:
        return db.execute(sql).fetchall()


def box(app, seconds=10):
    """The message box on screen, read as a dialog with its buttons."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.getRole() in BOX_ROLES and showing(window):
                return window
        time.sleep(0.1)
    fail("no message box shown")


def choose(window, entry):
    """Chooses a list's entry as a screen reader does, through the list's rows."""
    for control in walk(window):
        if control.getRole() != pyatspi.ROLE_LIST or not showing(control):
            continue
        for i in range(control.childCount):
            if control.getChildAtIndex(i).name == entry:
                control.queryTable().addRowSelection(i)
                return
    fail("%r lists no entry %r" % (window.name, entry))


def taken(control, what):
    """Waits until a press through the bus has been taken: the button shows itself pressed from
    the press until it sends its click, which the program has handled or held by the time it
    answers the next read of the button."""
    deadline = time.monotonic() + 10
    while pyatspi.STATE_PRESSED in control.getState().getStates():
        if time.monotonic() > deadline:
            fail("the press of %s was never taken" % what)
        time.sleep(0.05)


def gone(accessible, what):
    deadline = time.monotonic() + 10
    while showing(accessible):
        if time.monotonic() > deadline:
            fail("%s did not close" % what)
        time.sleep(0.05)


def back_while_box_open(app, title, opens_box, answer):
    """Opens the window's box, presses "Back to Main" meanwhile, then answers the box."""
    shown = frame(app, title)
    window = read(shown)
    opens_box(shown, window)
    message = box(app)
    texts = [c.name for c in walk(message) if c.getRole() == pyatspi.ROLE_LABEL]
    print("box over %r: %r" % (title, texts))
    press(window, "Back to Main")
    taken(window["Back to Main"], "\"Back to Main\" over %r" % title)
    application(seconds=2)  # the program is still on the bus
    if not showing(message):
        fail("the box over %r went with the press of \"Back to Main\"" % title)
    if not showing(frame(app, title, seconds=2)):
        fail("%r went while its box was open" % title)
    press(read(message, expected_role=message.getRole()), answer)
    gone(message, "the box over %r" % title)
    frame(app, title)  # the window stays, as without the press
    press(read(frame(app, title)), "Back to Main")
    return read(frame(app, APP))


def choosing(entry, button):
    """The steps that open a box: choose the entry, then press the button."""
    def steps(shown, window):
        choose(shown, entry)
        press(window, button)
    return steps


def save_without_record(shown, window):
    store("DELETE FROM ops")  # as another program may, while the window is open
    press(window, "Save")


# From the main window: the button that opens a window, its title, what opens its box, the
# box's answer, and the query whose count must not change.
WINDOWS = [
    ("Links Menu", "Link Menu", choosing("Board news", "Delete Link"), "No",
     "SELECT count(*) FROM link"),
    ("View All links", "All Link's", choosing("Gone", "View it"), "OK", None),
    ("View Updates", "Updates", choosing("Gone", "View It"), "OK",
     "SELECT count(*) FROM updates"),
    ("Config", "Config Morvick Viewer V3.0", save_without_record, "OK", None),
]


def main():
    app = application()
    main_window = read(frame(app, APP))
    for button, title, opens_box, answer, count in WINDOWS:
        before = store(count) if count else None
        press(main_window, button)
        main_window = back_while_box_open(app, title, opens_box, answer)
        if count and store(count) != before:
            fail("%r changed the store: %s gives %r, not %r" % (title, count, store(count), before))
    print("every window left through the bus while its box was open: the press waited")


if __name__ == "__main__":
    main()
