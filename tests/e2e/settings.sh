#!/usr/bin/env bash
# The settings window as the operator uses it: it shows the stored codes, "Save" writes all
# three codes and brings back a fresh main window that checks at once; while it is open nothing
# is checked; Enter ("Back to Main") and the close box leave the options as they were.
source "$(dirname "$0")/common.sh"

main="Morvick Viewer V3.0"
config="Config Morvick Viewer V3.0"
make_store " 3x"
query "UPDATE ops SET pou = '1', bou = '9'"
printf 'first' >"$work/news.txt"
printf 'changed before the start' >"$work/early.txt"
add_link "News" "$work/news.txt" 5
add_link "Early" "$work/early.txt" 1

start_program
window wait "$main" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 5 1  # the first pass logs the early change alone
press "$main" "Config"
window wait "$config" 10 >/dev/null
window gone "$main" 5
printf 'second' >"$work/news.txt"
stays "SELECT count(*) FROM updates" 2 1 || { echo "a pass ran behind the settings" >&2; exit 1; }

press "$config" "10 Min."
press "$config" "Pop-up on Updates > No"
press "$config" "Save"
window wait "$main" 10 >/dev/null
window gone "$config" 5
[ "$(query "SELECT SE || '|' || pou || '|' || bou FROM ops")" = "1|2|9" ]
wait_for "SELECT count(*) FROM updates" 5 2  # the first pass of the fresh main window

press "$main" "Config"
window wait "$config" 10 >/dev/null
press "$config" "24 Hour"
keys_to "$config" Return
window wait "$main" 10 >/dev/null
press "$main" "Config"
window wait "$config" 10 >/dev/null
press "$config" "30 Min."
window close "$config"
window wait "$main" 10 >/dev/null
[ "$(query "SELECT SE || '|' || pou || '|' || bou FROM ops")" = "1|2|9" ]

window close "$main"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "the settings were shown, saved once and left alone twice"
