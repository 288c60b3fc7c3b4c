#!/usr/bin/env bash
# The close box asked for while the screen's server is too busy to read the request until the
# asking tool has ended: the window closes all the same and the program ends with status 0. A
# server drops the last request of a client that has gone before it was read, so each check's
# close (xwindow.py) must wait for the server's answer; without that, one check in a few dozen
# on a loaded machine left the program running with its window on the screen.
source "$(dirname "$0")/common.sh"

make_store 6
start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
server=${groups[0]}  # Xvfb
# The tool finds the window and names its atoms while the server answers; then it stops the
# server and asks for the close, and the server reads the request only once the tool has ended
# (the tool as it was: at once), or after a second (the tool that waits for the answer).
python3 - "$here" "$server" "$work/stopped" <<'PYTHON' &
import os
import signal
import sys

sys.path.insert(0, sys.argv[1])
import xwindow

display = xwindow.x11.XOpenDisplay(None)
window, _ = xwindow.find(display, "Morvick Viewer V3.0")
for name in (b"WM_PROTOCOLS", b"WM_DELETE_WINDOW"):
    xwindow.x11.XInternAtom(display, name, 0)
os.kill(int(sys.argv[2]), signal.SIGSTOP)
open(sys.argv[3], "w").close()
xwindow.close(display, window)
PYTHON
tool=$!
wait_until 15 test -e "$work/stopped" || { kill -CONT "$server"; echo "the tool did not stop the server" >&2; exit 1; }
ended() { ! kill -0 "$1" 2>/dev/null; }
wait_until 1 ended "$tool" || true
kill -CONT "$server"
wait "$tool" || { echo "the tool ended with status $?" >&2; exit 1; }
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; exit 1; }
echo "the close asked for while the screen's server was stopped closed the window"
