#!/usr/bin/env bash
# A tray host on the screen: the program's icon docks in it, marked while the new-updates flag
# is "2" (as another program sets it too); a click on it brings back the minimised main window;
# its menu's "Exit" ends the program with status 0.
source "$(dirname "$0")/common.sh"
for tool in trayer dbus-run-session import; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian trayer, dbus-daemon, imagemagick)"; exit 77; }
done
export SESSION_LOGS=$work

make_store 6
printf 'same' >"$work/same.txt"
add_link "Unchanged" "$work/same.txt" 4

start_program dbus-run-session --config-file="$here/session-bus.conf" -- \
    bash "$here/in_session.sh" trayer --
window wait "Morvick Viewer V3.0" 15 >/dev/null
read -r icon x y < <(on_display python3 "$here/tray.py" icon morvick-viewer 10)
picture() { on_display import -window "$icon" rgb:- | md5sum; }

# Waits up to 5 seconds for the icon's picture to be $1 (same) or not (other) than $2.
icon_becomes() {
    local deadline=$((SECONDS + 5)) now
    while [ $SECONDS -le $deadline ]; do
        now=$(picture)
        if { [ "$1" = same ] && [ "$now" = "$2" ]; } || { [ "$1" = other ] && [ "$now" != "$2" ]; }; then
            return 0
        fi
        sleep 0.1
    done
    echo "the tray icon did not become $1" >&2
    return 1
}
plain=$(picture)
query "UPDATE temp SET ny = '2'"
icon_becomes other "$plain"
query "UPDATE temp SET ny = '1'"
icon_becomes same "$plain"

# Minimised, the caption cycles; after a click on the icon it comes back to the program's name
# at the caption's next step, and stays.
click "Morvick Viewer V3.0" 2527 1867  # "Scan Mode"
scan_caption_shown
on_display xdotool mousemove --sync "$x" "$y" click 1
scan_caption_gone
captions() { on_display xdotool search --classname morvick-viewer getwindowname %@ | sort -u; }
for _ in $(seq 10); do
    [ "$(captions)" = "Morvick Viewer V3.0" ] || { echo "the main window still cycles its caption: $(captions)" >&2; exit 1; }
    sleep 0.5
done

# The menu's last entry, "Exit".
# The pointer is there already: a --sync move would wait for a motion that never comes.
shown() { on_display xdotool search --onlyvisible --classname morvick-viewer | wc -l; }
before=$(shown)
on_display xdotool mousemove "$x" "$y" click 3
deadline=$((SECONDS + 5))
until [ "$(shown)" -gt "$before" ]; do
    [ $SECONDS -le $deadline ] || { echo "the tray icon's menu did not open" >&2; exit 1; }
    sleep 0.1
done
on_display xdotool key Up
# The program ends on this key, and its screen with it, maybe before xdotool has let go of it.
on_display xdotool key Return || true
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "the tray icon marked the new updates, brought back the minimised window and ended the program"
