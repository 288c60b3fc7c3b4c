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

with_accessibility_bus 1280x1024x24 "$here/atspi_boxes.py" "$store" >"$work/boxes.log" 2>&1 || {
    cat "$work/boxes.log" "$work/program.log" >&2
    exit 1
}
grep -E "^(box over|every)" "$work/boxes.log"
