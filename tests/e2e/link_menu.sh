#!/usr/bin/env bash
# The Link Menu driven as a user drives it, with the mouse and the keyboard: it opens in place of
# the main window, edits a link, makes links to files in a nested folder and one with blanks and
# quotes in its name, deletes a link after "No" and then "Yes", and its close box during an edit
# saves nothing and brings the main window back with a pass about a second later.
source "$(dirname "$0")/common.sh"

make_store 6
mkdir -p "$work/files/deep/er"
printf 'grown since' >"$work/files/news.txt"
printf '12345' >"$work/files/deep/er/inner.txt"
printf 'abc' >"$work/files/it's \"quoted\".txt"
add_link "Board news" "$work/files/news.txt" 3
add_link "Rules" "$work/files/deep/er/inner.txt" 5

# Clicks at a place in a window's client area, in pixels from its top left corner as it stands
# at 15 twips a pixel; the virtual screen's 9-point desktop font makes every window 9/8 as large.
click() {  # $1: window title, $2 $3: place
    local x y rest
    read -r x y rest < <(window wait "$1" 10)
    on_display xdotool mousemove $((x + $2 * 9 / 8)) $((y + $3 * 9 / 8)) click 1
    sleep 0.3
}
keys() { on_display xdotool key --delay 50 "$@"; sleep 0.3; }
type_text() { on_display xdotool type --delay 20 "$1"; sleep 0.3; }

program=$(realpath "$program")
cd "$work/files"   # the folder the program starts in, which the picker shows first
start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 5 1   # the main window's first pass

click "Morvick Viewer V3.0" 56 124            # "Links Menu"
read -r x y width height < <(window wait "Link Menu" 10)
[ "$width x $height" = "388 x 325" ] || { echo "the Link Menu is $width x $height" >&2; exit 1; }
[ "$x $y" = "318 222" ] || { echo "the Link Menu stands at $x $y" >&2; exit 1; }
if window wait "Morvick Viewer V3.0" 1 >/dev/null 2>&1; then
    echo "the main window is still shown" >&2; exit 1
fi

# Edit the second link's description.
click "Link Menu" 40 32                       # the first link
keys Down                                      # the second
click "Link Menu" 208 268                     # "Edit Link"
click "Link Menu" 188 241                     # the edit box
keys ctrl+a
type_text "House rules"
click "Link Menu" 208 268                     # "OK"
wait_for "SELECT Desc FROM link WHERE rowid = 2" 3 "House rules"
[ "$(query "SELECT Desc FROM link WHERE rowid = 1")" = "Board news" ]

# A new link to the file with blanks and quotes in its name, listed first in the start folder.
click "Link Menu" 124 268                     # "Make a new link"
click "Link Menu" 230 23                      # its entry in the file list
click "Link Menu" 170 241                     # the description box
type_text "Quoted"
click "Link Menu" 52 268                      # "Make new Link"
wait_for "SELECT count(*) FROM link" 3 3
[ "$(query "SELECT path || '|' || dato FROM link WHERE rowid = 3")" = "$work/files/it's \"quoted\".txt|3" ]
[ -n "$(query "SELECT tid FROM link WHERE rowid = 3")" ]

# A new link to a file two folders down: open them in the folder list by the keyboard.
click "Link Menu" 124 268                     # "Make a new link"
click "Link Menu" 60 45                       # the folder list
keys End Return                               # its last entry: the subfolder "deep"
keys End Return                               # then "er"
click "Link Menu" 230 23                      # "inner.txt"
click "Link Menu" 170 241
type_text "Inner again"
click "Link Menu" 52 268                      # "Make new Link"
wait_for "SELECT count(*) FROM link" 3 4
[ "$(query "SELECT path || '|' || dato FROM link WHERE rowid = 4")" = "$work/files/deep/er/inner.txt|5" ]

# Delete the first link: "No" keeps it, "Yes" deletes it.
click "Link Menu" 40 32
click "Link Menu" 44 268                      # "Delete Link"
window wait "Delete this Link" 5 >/dev/null
keys Escape
sleep 0.5
[ "$(query "SELECT count(*) FROM link")" = "4" ] || { echo "No deleted the link" >&2; exit 1; }
click "Link Menu" 44 268
window wait "Delete this Link" 5 >/dev/null
keys Return
wait_for "SELECT count(*) FROM link WHERE Desc = 'Board news'" 3 0
[ "$(query "SELECT count(*) FROM link")" = "3" ]

# The close box during an edit saves nothing; the main window loads afresh and its first tick
# runs a pass.
printf 'grown again' >>"$work/files/deep/er/inner.txt"
click "Link Menu" 40 32
click "Link Menu" 208 268                     # "Edit Link"
click "Link Menu" 188 241
type_text " not saved"
window close "Link Menu"
window wait "Morvick Viewer V3.0" 5 >/dev/null
back=$SECONDS
wait_for "SELECT count(*) FROM updates" 5 3    # both links to inner.txt
[ $((SECONDS - back)) -le 3 ] || { echo "no pass soon after the return" >&2; exit 1; }

[ "$(query "SELECT count(*) FROM link WHERE Desc LIKE '%not saved%'")" = "0" ]
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
[ "$(query "PRAGMA integrity_check")" = "ok" ]
echo "the Link Menu edited, made and deleted links as the user asked"
