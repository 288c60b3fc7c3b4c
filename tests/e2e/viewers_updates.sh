#!/usr/bin/env bash
# The Updates window on the real program: "View Updates" marks the updates seen and hides the
# main window; "View It" and a double-click start the viewer with the update's path as its one
# argument; "Remove it" removes the first, a middle and the last remaining update, each the one
# clicked and only it; a viewer that cannot start gives a box; the close box brings back the
# main window as it was, with no new pass.
source "$(dirname "$0")/viewers_common.sh"

add_update() {  # $1: description, $2: path, $3: date and time
    sqlite3 "$store" "INSERT INTO updates VALUES ('$1', '$2', '1', '$3');"
}
in_order="SELECT group_concat(desc, ',') FROM (SELECT desc FROM updates ORDER BY rowid)"
listed() { query "$in_order"; }

make_store 6
sqlite3 "$store" "UPDATE temp SET ny = '2';"
mkdir -p "$work/my files"
odd="$work/my files/\"new\" list; \$HOME.txt"
printf 'news' >"$odd"
printf 'two' >"$work/two.txt"
printf 'changed before the start' >"$work/early.txt"
add_update "One" "$odd" "21/12/26 10:00:00"
add_update "Two" "$work/two.txt" "22/12/26 11:00:00"
add_update "Three" "$work/three.txt" "23/12/26 12:00:00"
add_update "Four" "$work/four.txt" "24/12/26 13:00:00"
add_link "Early" "$work/early.txt" 1
stand_in_viewer

start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 5 5  # the first pass logged the early change
[ "$(listed)" = "One,Two,Three,Four,Early" ]

press "Morvick Viewer V3.0" "View Updates"  # by the name it keeps while its caption blinks
window wait "Updates" 10 >/dev/null
wait_for "SELECT ny FROM temp" 5 1
[ "$(windows_titled "Morvick Viewer V3.0")" = 0 ] || fail "the main window is still shown"

press "Updates" "One"  # the first row
# A screen reader hears the date and the time as they show.
says "Updates" "21/12/26"
says "Updates" "10:00:00"
press "Updates" "View It"
expect_viewer_got "$odd"

press "Updates" "Remove it"  # on the first
wait_for "$in_order" 5 "Two,Three,Four,Early"
press "Updates" "Two"
keys_to "Updates" Down Down  # a middle one
press "Updates" "Remove it"
wait_for "$in_order" 5 "Two,Three,Early"
press "Updates" "Two"
keys_to "Updates" End  # the last one
press "Updates" "Remove it"
wait_for "$in_order" 5 "Two,Three"

double_press "Updates" "Two"  # the first row
expect_viewer_got "$work/two.txt"

broken_viewer
press "Updates" "View It"
wait_windows "Updates" 2
box_keys "Updates" Return
wait_windows "Updates" 1

printf 'changed while the window was open' >"$work/early.txt"
window close "Updates"
window wait "Morvick Viewer V3.0" 5 >/dev/null
# A new load of the main window would run its first pass within 2 s.
stays "$in_order" 2 "Two,Three" || fail "a pass ran on the return"
[ "$(query "SELECT ny FROM temp")" = "1" ] || fail "the new-updates flag changed"
[ "$(query "SELECT Desc || '|' || dato FROM link")" = "Early|24" ] || fail "the link changed"

window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { cat "$work/program.log" >&2; fail "the program ended with status $status"; }
[ "$(query "PRAGMA integrity_check")" = "ok" ]
echo "Updates marked seen, opened, removed one by one and returned without a new pass"
