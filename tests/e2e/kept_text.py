#!/usr/bin/python3
"""Reads the Updates window's kept text through the accessibility bus, as a screen reader does:

    kept_text.py HEADING FILE

waits until the window shows a text control named HEADING (the words that say what the text
is) and checks that it holds the bytes of FILE as the window shows them: as UTF-8, each byte
that is no UTF-8 a replacement character. Waits give up after MORVICK_E2E_WAIT seconds."""
import sys

import pyatspi

from atspi import application, fail
from controls import shown_below, until, windows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    heading = sys.argv[1]
    with open(sys.argv[2], "rb") as expected_file:
        expected = expected_file.read().decode("utf-8", "replace")
    app = application()

    def texts():
        return [child for window in windows(app, "Updates") for child in shown_below(window)
                if child.getRole() == pyatspi.ROLE_TEXT and child.name == heading]

    control = until(texts, lambda: "the Updates window shows no text named %r: its texts are %r" % (
        heading, [child.name for window in windows(app, "Updates") for child in shown_below(window)
                  if child.getRole() == pyatspi.ROLE_TEXT]))[0]
    if pyatspi.STATE_EDITABLE in control.getState().getStates():
        fail("the kept text %r can be edited" % heading)
    text = control.queryText()
    shown = text.getText(0, text.characterCount)
    if shown != expected:
        fail("the kept text %r reads %r, not %r" % (heading, shown, expected))


if __name__ == "__main__":
    main()
