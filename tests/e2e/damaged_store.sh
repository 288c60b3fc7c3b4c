#!/usr/bin/env bash
# A file at the store's place that is not a database: the program says so in a message box,
# ends with a non-zero status once the box is closed, and leaves the file byte for byte.
source "$(dirname "$0")/common.sh"

printf 'These are notes of mine, not a database.\n' >"$store"
cp "$store" "$work/before"

start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" != "0" ] || { echo "the program ended with status 0" >&2; exit 1; }
cmp "$store" "$work/before"
[ "$(ls -A "$(dirname "$store")")" = "data.mdb" ] || { echo "files were left beside the store" >&2; exit 1; }
echo "the damaged store was refused with status $status and left as it was"
