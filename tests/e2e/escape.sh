#!/usr/bin/env bash
# Escape in every window, under a real window manager, with the focus where the operator left
# it: each window goes as its close box makes it go. The viewers, the Link Menu (also on its
# picker page, the folder list focused), the settings and help return to the main window; about
# returns to help with the main window still behind; in a box it answers "No". On the main
# window Escape does nothing: the program and its watch go on until "Exit".
source "$(dirname "$0")/common.sh"
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed (Debian openbox)"; exit 77; }
export SESSION_LOGS=$work

main="Morvick Viewer V3.0"
make_store 6
printf 'grown' >"$work/news.txt"
add_link "News" "$work/news.txt" 3

start_program bash "$here/in_session.sh" openbox --
window wait "$main" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 5 1  # the first pass

# Opens the window $2 by the main window's button $1, presses what follows $2 there, then
# Escape, and waits for the main window to come back.
escape_from() {
    local button=$1 title=$2
    shift 2
    press "$main" "$button"
    window wait "$title" 10 >/dev/null
    window gone "$main" 5
    local control
    for control in "$@"; do press "$title" "$control"; done
    keys_to "$title" Escape
    window gone "$title" 5 || { echo "Escape left \"$title\" open" >&2; exit 1; }
    window wait "$main" 10 >/dev/null
}
escape_from "View All links" "All Link's" "News"
escape_from "View Updates" "Updates" "News"
escape_from "Links Menu" "Link Menu" "News"
escape_from "Links Menu" "Link Menu" "Make a new link" "Folders"
escape_from "Config" "Config Morvick Viewer V3.0" "1 Hour"
[ "$(query "SELECT SE FROM ops")" = 6 ] || { echo "Escape saved the settings" >&2; exit 1; }
escape_from "Help" "Help in Morvick Viewer V3.0" "Config"

# In a box, Escape is its "No": the link stays.
press "$main" "Links Menu"
window wait "Link Menu" 10 >/dev/null
press "Link Menu" "News"
press "Link Menu" "Delete Link"
box_keys "Delete this Link" Escape
stays "SELECT count(*) FROM link" 1 1 || { echo "Escape in the box deleted the link" >&2; exit 1; }
keys_to "Link Menu" Escape
window wait "$main" 10 >/dev/null

# About goes back to help, which loads afresh; the main window stays behind it all along.
help="Help in Morvick Viewer V3.0"
about="About Morvick Viewer V3.0"
press "$main" "Help"
window wait "$help" 10 >/dev/null
press "$help" "About"
window wait "$about" 10 >/dev/null
keys_to "$about" Escape
window wait "$help" 10 >/dev/null
window gone "$about" 5
window wait "$main" 1 >/dev/null
keys_to "$help" Escape
window gone "$help" 5
window wait "$main" 5 >/dev/null

# The main window stays, and the program with it; "Exit" ends it.
keys_to "$main" Escape
sleep 1
running || { echo "Escape on the main window ended the program" >&2; exit 1; }
window wait "$main" 1 >/dev/null || { echo "Escape on the main window closed it" >&2; exit 1; }
press "$main" "Exit"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "Escape went as each window's close box goes, also from about to help and from a box's No, and left the main window be"
