#!/usr/bin/env bash
# A click with the mouse on the blank part of each list, below its entries, after a click on an
# entry: All Link's, Updates, the Link Menu's links and the picker's files. The choice stays,
# no box comes up and the window shows what it showed. Read back through the accessibility bus
# (at-spi2-core, python3-pyatspi, dbus-daemon); clicked with xdotool.
source "$(dirname "$0")/common.sh"

make_store 6
printf 'a' >"$work/a.txt"
printf 'b' >"$work/b.txt"
add_link "First" "$work/a.txt" 1
add_link "Second" "$work/b.txt" 1
sqlite3 "$store" "INSERT INTO updates VALUES ('First', '$work/a.txt', '01/01/26', '00:00:00');
                  INSERT INTO updates VALUES ('Second', '$work/b.txt', '01/01/26', '00:00:00');"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The picker lists the files of the folder the program starts in.
cd "$work"

with_accessibility_bus 1280x1024x24 "$here/atspi_blank.py" >"$work/blank.log" 2>&1 || {
    cat "$work/blank.log" "$work/program.log" >&2
    exit 1
}
grep -E "kept|every" "$work/blank.log"
