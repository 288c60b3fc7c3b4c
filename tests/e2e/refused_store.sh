#!/usr/bin/env bash
# A store whose link table refuses what the program writes there: the program says so in a
# message box and ends with a non-zero status once the box is closed. The box comes after the
# main window shows, yet no pass runs while it is open: a link whose file changed is not logged,
# and the store is left byte for byte.
source "$(dirname "$0")/common.sh"

make_store 6
sqlite3 "$store" "DROP TABLE link; CREATE TABLE link (Desc, path, dato CHECK (dato <> ''), tid);"
printf 'changed' >"$work/news.txt"
add_link "Board news" "$work/news.txt" 1
cp "$store" "$work/before"

start_program
# The box bears the main window's caption and comes once the main window has shown, since the
# writes are tried at its first show: the window of that caption is the box once it is no longer
# the main window's size.
box_shown() {
    local deadline=$((SECONDS + 15)) geometry
    while [ $SECONDS -le $deadline ]; do
        geometry=$(window wait "Morvick Viewer V3.0" 1 2>/dev/null) && [ "${geometry#* * }" != "379 178" ] && return 0
        sleep 0.1
    done
    echo "no box came; the window of the caption: ${geometry:-none}" >&2
    return 1
}
box_shown
# Longer than the first pass waits after a start.
stays "SELECT count(*) FROM updates" 2 0
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" != "0" ] || { echo "the program ended with status 0" >&2; exit 1; }
grep -q 'refuses what the program writes' "$work/program.log" ||
    { echo "the refusal was not said: $(cat "$work/program.log")" >&2; exit 1; }
cmp "$store" "$work/before"
echo "the refusing store was refused with status $status, nothing logged, the file as it was"
