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


def back_while_box_open(app, title, opens_box, answer):
    """Opens the window's box, presses "Back to Main" meanwhile, then answers the box."""
    shown = frame(app, title)
    window = read(shown)
    opens_box(shown, window)
    message = box(app)
    texts = [c.name for c in walk(message) if c.getRole() == pyatspi.ROLE_LABEL]
    print("box over %r: %r" % (title, texts))
    press(window, "Back to Main")
    time.sleep(1.5)  # a press through the bus is taken a moment later
    application(seconds=2)  # the program is still on the bus
    if not showing(message):
        fail("the box over %r went with the press of \"Back to Main\"" % title)
    if not showing(frame(app, title, seconds=2)):
        fail("%r went while its box was open" % title)
    press(read(message, expected_role=message.getRole()), answer)
    time.sleep(0.5)
    if showing(message):
        fail("the box over %r did not close" % title)
    frame(app, title)  # the window stays, as without the press
    press(read(frame(app, title)), "Back to Main")
    return read(frame(app, APP))


def main():
    app = application()
    main_window = read(frame(app, APP))

    def delete_link(shown, window):
        choose(shown, "Board news")
        press(window, "Delete Link")

    press(main_window, "Links Menu")
    main_window = back_while_box_open(app, "Link Menu", delete_link, "No")
    if store("SELECT count(*) FROM link") != [(2,)]:
        fail("a link was deleted")

    def view_missing(shown, window):
        choose(shown, "Gone")
        press(window, "View it")

    press(main_window, "View All links")
    main_window = back_while_box_open(app, "All Link's", view_missing, "OK")

    def view_missing_update(shown, window):
        choose(shown, "Gone")
        press(window, "View It")

    press(main_window, "View Updates")
    main_window = back_while_box_open(app, "Updates", view_missing_update, "OK")
    if store("SELECT count(*) FROM updates") != [(1,)]:
        fail("an update was removed")

    def save_without_record(shown, window):
        store("DELETE FROM ops")
        press(window, "Save")

    press(main_window, "Config")
    back_while_box_open(app, "Config Morvick Viewer V3.0", save_without_record, "OK")
    print("every window left through the bus while its box was open: the press waited")


if __name__ == "__main__":
    main()
