#!/usr/bin/python3
"""With the mouse, as a user does, and reading back through the accessibility bus: in every list
of the program (All Link's, Updates, the Link Menu's links and the picker's files) a click on
an entry, then one on the blank part below the entries. The entry stays chosen, no box comes
up and what the click on the entry showed stays shown. Exits non-zero at the first fault."""
import subprocess
import time

import pyatspi

from atspi import APP, appears, application, fail, frame, press, read, showing, walk

BOX_ROLES = {pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG}


def click_at(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)


def until(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def named(window, role, name):
    for control in walk(window):
        if control.getRole() == role and control.name == name and showing(control):
            return control
    fail("%r shows no %s named %r" % (window.name, pyatspi.Accessible.getRoleName(role), name))


def entry(listed, name):
    for i in range(listed.childCount):
        child = listed.getChildAtIndex(i)
        if child.name == name:
            return child
    fail("the list %r has no entry %r" % (listed.name, name))


def selected(accessible):
    return pyatspi.STATE_SELECTED in accessible.getState().getStates()


def enabled(accessible):
    return pyatspi.STATE_ENABLED in accessible.getState().getStates()


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def focused(accessible):
    return pyatspi.STATE_FOCUSED in accessible.getState().getStates()


def handled_so_far(app, shown, where):
    """Waits until the program has handled the clicks given so far: clicks a text field of the
    window, which takes the keyboard and changes nothing it shows, and waits for the field to
    have it. The program takes its input in the order given, so every click before has been
    handled by then; a box that one of them opened would keep the field from the keyboard."""
    fields = [c for c in walk(shown) if c.getRole() == pyatspi.ROLE_TEXT and showing(c) and enabled(c)
              and not focused(c)]
    if not fields:
        fail("%r shows no text field to click after the others" % shown.name)
    field = fields[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(field.x + field.width // 2, field.y + field.height // 2)
    if not until(lambda: focused(fields[0])):
        no_box(app, where)
        fail("%r did not take the keyboard after a click in %r" % (fields[0].name, where))


def no_box(app, where):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.getRole() in BOX_ROLES and showing(window):
            fail("a box came up in %r: %r" % (where, [c.name for c in walk(window)]))


def blank_click_keeps(app, shown, list_name, chosen, kept):
    """Clicks the entry, then below the entries; `kept` reads what the first click showed."""
    listed = named(shown, pyatspi.ROLE_LIST, list_name)
    box = entry(listed, chosen).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(box.x + box.width // 2, box.y + box.height // 2)
    if not until(lambda: selected(entry(listed, chosen))):
        fail("a click on %r in %r did not choose it" % (chosen, list_name))
    shown_before = kept()
    area = listed.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(area.x + area.width // 2, area.y + area.height - 8)
    handled_so_far(app, shown, list_name)
    no_box(app, list_name)
    if not selected(entry(listed, chosen)):
        fail("a click below the entries of %r dropped the choice of %r" % (list_name, chosen))
    if kept() != shown_before:
        fail("a click below the entries of %r changed %r into %r" % (list_name, shown_before,
                                                                     kept()))
    print("%-10r kept %r: %r" % (list_name, chosen, shown_before))


def main():
    app = application()
    main_window = read(frame(app, APP))
    for button, title, list_name, chosen in [("View All links", "All Link's", "All Link's",
                                              "Second"),
                                             ("View Updates", "Updates", "Updates", "Second"),
                                             ("Links Menu", "Link Menu", "All Links", "Second")]:
        press(main_window, button)
        shown = frame(app, title)
        window = read(shown)
        path = named(shown, pyatspi.ROLE_TEXT, "Path :")
        buttons = [c for c in walk(shown) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        blank_click_keeps(app, shown, list_name, chosen,
                          lambda: (text_of(path), [enabled(b) for b in buttons]))
        if title == "Link Menu":
            press(window, "Make a new link")
            appears(shown, "Make new Link")
            make = named(shown, pyatspi.ROLE_PUSH_BUTTON, "Make new Link")
            blank_click_keeps(app, shown, "Files", "b.txt", lambda: enabled(make))
            press(read(shown), "Back")
            appears(shown, "Edit Link")
            window = read(shown)
        press(window, "Back to Main")
        main_window = read(frame(app, APP))
    print("every list kept its choice through a click below its entries")


if __name__ == "__main__":
    main()
