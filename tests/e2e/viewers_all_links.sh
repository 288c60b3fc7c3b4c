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

press "Morvick Viewer V3.0" "View All links"
window wait "All Link's" 10 >/dev/null
[ "$(windows_titled "Morvick Viewer V3.0")" = 0 ] || fail "the main window is still shown"

double_press "All Link's" "Board news"  # the first row
expect_viewer_got "$odd"
press "All Link's" "Board news"
keys_to "All Link's" Down  # the second row: the same description, another path
press "All Link's" "View it"
expect_viewer_got "$work/second.txt"
press "All Link's" "Board news"
keys_to "All Link's" Tab Tab Return  # past the path box to "View it", from the keyboard
expect_viewer_got "$odd"

broken_viewer
press "All Link's" "View it"
wait_windows "All Link's" 2
box_keys "All Link's" Return
wait_windows "All Link's" 1

no_viewer
press "All Link's" "Board news"
keys_to "All Link's" End  # the link whose file is not there
press "All Link's" "View it"
wait_windows "All Link's" 2
box_keys "All Link's" Return
wait_windows "All Link's" 1
[ ! -f "$VIEWER_OUT" ] || fail "a viewer was started"

printf 'changed while the window was open' >"$work/second.txt"
press "All Link's" "Board news"
keys_to "All Link's" Return  # the default button, "Back to Main"
window wait "Morvick Viewer V3.0" 5 >/dev/null
# A new load of the main window would run its first pass within 2 s.
stays "SELECT count(*) FROM updates" 2 1 || fail "a pass ran on the return"
[ "$(query "SELECT dato FROM link WHERE path = '$work/second.txt'")" = "4" ] || fail "the store changed"

window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { cat "$work/program.log" >&2; fail "the program ended with status $status"; }
echo "All Links listed, opened, reported failed launches and returned without a new pass"
