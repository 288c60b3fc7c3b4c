#!/usr/bin/env bash
# "Back to Main" pressed through the accessibility bus while a window's message box is open: in
# the Link Menu's "Are you sure ?", All Link's and Updates' failed launches and the settings
# window's failing "Save". The program lives on, nothing is done meanwhile, and each window
# works on once its box is answered. Needs the bus's own packages (at-spi2-core,
# python3-pyatspi, dbus-daemon).
source "$(dirname "$0")/common.sh"

make_store 6
printf 'news' >"$work/news.txt"
add_link "Board news" "$work/news.txt" 4
add_link "Gone" "$work/gone.txt" 0
sqlite3 "$store" "INSERT INTO updates VALUES ('Gone', '$work/gone.txt', '01/01/26', '00:00:00');"
# No viewer: the launch of a file that is not there fails with a box.
export PATH=/usr/bin:/bin QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    "$1" >"$2/program.log" 2>&1 &
    program=$!
    /usr/bin/python3 "$3/atspi_boxes.py" "$4"
    status=$?
    if ! kill -0 $program 2>/dev/null; then
        wait $program
        echo "the program ended with status $?" >&2
        status=1
    fi
    kill $program 2>/dev/null
    exit $status' _ "$program" "$work" "$here" "$store" >"$work/boxes.log" 2>&1 || {
    cat "$work/boxes.log" "$work/program.log" >&2
    exit 1
}
grep -E "^(box over|every)" "$work/boxes.log"
