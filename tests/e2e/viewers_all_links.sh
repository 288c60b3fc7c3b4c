#!/usr/bin/env bash
# The All Links window on the real program: "View All links" hides the main window; a
# double-click or "View it" starts the viewer with the row's path as its one argument, blanks,
# quotes, "$HOME" and ";" as they stand; a viewer that cannot start, or a missing file with no
# viewer, gives a box and the window stays; Enter on the list presses "Back to Main", which
# brings back the main window as it was, with no new pass.
source "$(dirname "$0")/viewers_common.sh"

make_store 6
mkdir -p "$work/my files"
odd="$work/my files/\"new\" list; \$HOME.txt"
printf 'news' >"$odd"
printf 'list' >"$work/second.txt"
printf 'changed before the start' >"$work/early.txt"
add_link "Board news" "$odd" 4
add_link "Board news" "$work/second.txt" 4
add_link "Early" "$work/early.txt" 1
add_link "" "$work/gone.txt" 0
stand_in_viewer

start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 5 1  # the first pass has run

click_in "Morvick Viewer V3.0" 56 60  # "View All links"
window wait "All Link's" 10 >/dev/null
[ "$(windows_titled "Morvick Viewer V3.0")" = 0 ] || fail "the main window is still shown"

click_in "All Link's" 60 22 2  # a double-click on the first row
expect_viewer_got "$odd"
click_in "All Link's" 60 22
key Down  # the second row: the same description, another path
click_in "All Link's" 44 188  # "View it"
expect_viewer_got "$work/second.txt"
click_in "All Link's" 60 22
key Tab Tab Return  # past the path box to "View it", from the keyboard
expect_viewer_got "$odd"

broken_viewer
click_in "All Link's" 44 188
wait_windows "All Link's" 2
key Return
wait_windows "All Link's" 1

no_viewer
click_in "All Link's" 60 22
key End  # the link whose file is not there
click_in "All Link's" 44 188
wait_windows "All Link's" 2
key Return
wait_windows "All Link's" 1
[ ! -f "$VIEWER_OUT" ] || fail "a viewer was started"

printf 'changed while the window was open' >"$work/second.txt"
click_in "All Link's" 60 22
key Return  # the default button, "Back to Main"
window wait "Morvick Viewer V3.0" 5 >/dev/null
sleep 2  # a new load of the main window would run its first pass by now
[ "$(query "SELECT count(*) FROM updates")" = "1" ] || fail "a pass ran on the return"
[ "$(query "SELECT dato FROM link WHERE path = '$work/second.txt'")" = "4" ] || fail "the store changed"

window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { cat "$work/program.log" >&2; fail "the program ended with status $status"; }
echo "All Links listed, opened, reported failed launches and returned without a new pass"
