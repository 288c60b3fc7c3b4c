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
window wait "Morvick Viewer V3.0" 15 >/dev/null
# Longer than the first pass waits after a start.
stays "SELECT count(*) FROM updates" 2 0
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" != "0" ] || { echo "the program ended with status 0" >&2; exit 1; }
grep -q 'refuses what the program writes' "$work/program.log" ||
    { echo "the refusal was not said: $(cat "$work/program.log")" >&2; exit 1; }
cmp "$store" "$work/before"
echo "the refusing store was refused with status $status, nothing logged, the file as it was"
