#!/usr/bin/env bash
# A file that changed before the start is logged by the pass about a second after the start;
# closing the main window then ends the program with status 0.
source "$(dirname "$0")/common.sh"

make_store 6
printf 'ten bytes!' >"$work/news file.txt"
printf 'same' >"$work/same.txt"
add_link "Board news" "$work/news file.txt" 3
add_link "Unchanged" "$work/same.txt" 4

start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
started=$SECONDS
wait_for "SELECT count(*) FROM updates" 5 1
[ $((SECONDS - started)) -le 3 ] || { echo "the first pass came late" >&2; exit 1; }
[ "$(query "SELECT desc || '|' || dato FROM updates")" = "Board news|3" ]
[ "$(query "SELECT dato FROM link WHERE Desc = 'Board news'")" = "10" ]
[ "$(query "SELECT ny FROM temp")" = "2" ]

window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
[ "$(query "PRAGMA integrity_check")" = "ok" ]
echo "first pass logged the change; the close box ended the program with status 0"
