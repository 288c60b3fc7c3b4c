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

program=$(realpath "$program")
cd "$work/files"   # the folder the program starts in, which the picker shows first
start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 15 1   # the main window's first pass

press "Morvick Viewer V3.0" "Links Menu"
read -r x y width height < <(window wait "Link Menu" 10)
[ "$width x $height" = "388 x 325" ] || { echo "the Link Menu is $width x $height" >&2; exit 1; }
[ "$x $y" = "318 222" ] || { echo "the Link Menu stands at $x $y" >&2; exit 1; }
window gone "Morvick Viewer V3.0" 15 || { echo "the main window is still shown" >&2; exit 1; }

# Edit the second link's description.
press "Link Menu" "Board news"                # the first link
keys_to "Link Menu" Down                      # the second
press "Link Menu" "Edit Link"
press "Link Menu" "Edit :"                    # the edit box
keys_to "Link Menu" ctrl+a
type_to "Link Menu" "House rules"
press "Link Menu" "OK"
wait_for "SELECT Desc FROM link WHERE rowid = 2" 10 "House rules"
[ "$(query "SELECT Desc FROM link WHERE rowid = 1")" = "Board news" ]

# A new link to the file with blanks and quotes in its name, listed first in the start folder.
press "Link Menu" "Make a new link"
press "Link Menu" "Files > it's \"quoted\".txt"
press "Link Menu" "Description. Max 50 charts"
type_to "Link Menu" "Quoted"
press "Link Menu" "Make new Link"
wait_for "SELECT count(*) FROM link" 10 3
[ "$(query "SELECT path || '|' || dato FROM link WHERE rowid = 3")" = "$work/files/it's \"quoted\".txt|3" ]
[ -n "$(query "SELECT tid FROM link WHERE rowid = 3")" ]

# A new link to a file two folders down: open them in the folder list by the keyboard.
press "Link Menu" "Make a new link"
press "Link Menu" "Folders"                   # the folder list
keys_to "Link Menu" End Return                # its last entry: the subfolder "deep"
keys_to "Link Menu" End Return                # then "er"
press "Link Menu" "Files > inner.txt"
press "Link Menu" "Description. Max 50 charts"
type_to "Link Menu" "Inner again"
press "Link Menu" "Make new Link"
wait_for "SELECT count(*) FROM link" 10 4
[ "$(query "SELECT path || '|' || dato FROM link WHERE rowid = 4")" = "$work/files/deep/er/inner.txt|5" ]

# Delete the first link: "No" keeps it, "Yes" deletes it.
press "Link Menu" "Board news"
press "Link Menu" "Delete Link"
box_keys "Delete this Link" Escape
window gone "Delete this Link" 15
shows "Link Menu" "All Links > Board news"    # answered once the press has been handled
[ "$(query "SELECT count(*) FROM link")" = "4" ] || { echo "No deleted the link" >&2; exit 1; }
press "Link Menu" "Delete Link"
box_keys "Delete this Link" Return
wait_for "SELECT count(*) FROM link WHERE Desc = 'Board news'" 10 0
[ "$(query "SELECT count(*) FROM link")" = "3" ]

# The close box during an edit saves nothing; the main window loads afresh and its first tick
# runs a pass.
printf 'grown again' >>"$work/files/deep/er/inner.txt"
press "Link Menu" "House rules"               # now the first link
press "Link Menu" "Edit Link"
press "Link Menu" "Edit :"
type_to "Link Menu" " not saved"
window close "Link Menu"
window wait "Morvick Viewer V3.0" 15 >/dev/null
back=$SECONDS
wait_for "SELECT count(*) FROM updates" 5 3    # both links to inner.txt
[ $((SECONDS - back)) -le 3 ] || { echo "no pass soon after the return" >&2; exit 1; }

[ "$(query "SELECT count(*) FROM link WHERE Desc LIKE '%not saved%'")" = "0" ]
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
[ "$(query "PRAGMA integrity_check")" = "ok" ]
echo "the Link Menu edited, made and deleted links as the user asked"
