#!/usr/bin/env bash
# With the clock starting at 13:59:50 and a check every 2 hours, a file that changes after the
# first pass is logged by the pass of 14:00:00, and not before.
source "$(dirname "$0")/common.sh"

make_store 4
printf 'start' >"$work/watched.txt"
add_link "Watched" "$work/watched.txt" 5

export FAKETIME_DONT_FAKE_MONOTONIC=1
start_program faketime "$(date +%F) 13:59:50"
began=$SECONDS
window wait "Morvick Viewer V3.0" 15 >/dev/null
sleep 3   # the first pass has run and found nothing
[ "$(query "SELECT count(*) FROM updates")" = "0" ]
printf ' and more' >>"$work/watched.txt"
sleep $((7 - (SECONDS - began)))   # still before 14:00:00 on the program's clock
[ "$(query "SELECT count(*) FROM updates")" = "0" ] || { echo "logged before 14:00:00" >&2; exit 1; }
wait_for "SELECT count(*) FROM updates" 10 1
[ "$(query "SELECT dato FROM link")" = "14" ]
[ "$(query "SELECT ny FROM temp")" = "2" ]
window close "Morvick Viewer V3.0"
wait_for_exit
echo "the 14:00:00 pass logged the change"
