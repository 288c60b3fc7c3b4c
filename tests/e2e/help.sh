#!/usr/bin/env bash
# From the main window to help and about and back as the operator goes: help's command buttons
# only show help; "About" brings the main window back with the about window in front; about
# leads back to help, by its button and by its close box; help leads back to the main window.
source "$(dirname "$0")/common.sh"

main="Morvick Viewer V3.0"
help="Help in Morvick Viewer V3.0"
about="About Morvick Viewer V3.0"
make_store 6
printf 'grown' >"$work/news.txt"
add_link "News" "$work/news.txt" 3

start_program
window wait "$main" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 15 1  # the first pass
printf 'grown again' >"$work/news.txt"
press "$main" "Help"
window wait "$help" 10 >/dev/null
window gone "$main" 15

press "$help" "Update Now" "Scan Mode" "Config"
stays "SELECT count(*) FROM updates" 1 1 || { echo "a command of help ran a pass" >&2; exit 1; }
window wait "$help" 1 >/dev/null
window gone "Config Morvick Viewer V3.0" 1
window gone "$main" 1
[ "$(query "SELECT SE || '|' || pou || '|' || bou FROM ops")" = "6|2|2" ]

press "$help" "About"
window wait "$about" 10 >/dev/null
window wait "$main" 15 >/dev/null
window gone "$help" 15
press "$about" "Back to Main"  # which leads to help
window wait "$help" 10 >/dev/null
window gone "$about" 15
window wait "$main" 1 >/dev/null

press "$help" "About"
window wait "$about" 10 >/dev/null
window close "$about"
window wait "$help" 10 >/dev/null
window gone "$about" 15
press "$help" "Back to Main"
window gone "$help" 15
window wait "$main" 15 >/dev/null

window close "$main"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "help and about led where they should, and help's commands only showed help"
