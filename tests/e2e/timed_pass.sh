#!/usr/bin/env bash
# With the clock starting at 13:59:50 and a check every 2 hours, a file that changes after the
# first pass is logged by the pass of 14:00:00, and not before.
source "$(dirname "$0")/common.sh"

make_store 4
printf 'changed before the start' >"$work/early.txt"
printf 'start' >"$work/watched.txt"
add_link "Early" "$work/early.txt" 1
add_link "Watched" "$work/watched.txt" 5

export FAKETIME_DONT_FAKE_MONOTONIC=1
start_program faketime "$(date +%F) 13:59:50"
began=$SECONDS
# The first pass shows itself by logging the file that changed before the start.
wait_for "SELECT count(*) FROM updates" 8 1
printf ' and more' >>"$work/watched.txt"
elapsed=$((SECONDS - began))
[ $elapsed -lt 8 ] || { echo "the first pass came $elapsed s after the start" >&2; exit 1; }
# Until 8 s after the start it is still before 14:00:00 on the program's clock.
stays "SELECT count(*) FROM updates" $((8 - elapsed)) 1 || { echo "logged before 14:00:00" >&2; exit 1; }
wait_for "SELECT count(*) FROM updates" 12 2
[ "$(query "SELECT desc || '|' || dato FROM updates WHERE rowid = 2")" = "Watched|5" ]
[ "$(query "SELECT dato FROM link WHERE Desc = 'Watched'")" = "14" ]
window close "Morvick Viewer V3.0"
wait_for_exit
echo "the 14:00:00 pass logged the change"
