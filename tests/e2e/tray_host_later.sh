#!/usr/bin/env bash
# A StatusNotifierItem host that comes after the program, as a panel started beside it at login
# does (a stand-in watcher on the check's own session bus): the program's item registers with
# it once it comes, and again after it restarts, with the program's name, icon and menu; while
# it shows the item, the icon leaves the X11 tray that was there from the start, and comes back
# to it when the watcher goes. The host's click brings back the minimised window; the menu's
# "View Updates", "Update Now" and "Exit" do what the main window's buttons do, from any window.
source "$(dirname "$0")/common.sh"
for tool in trayer import; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian trayer, imagemagick)"; exit 77; }
done
/usr/bin/python3 -c 'import gi' 2>/dev/null || { echo "SKIP: python3-gi is not installed"; exit 77; }
export SESSION_LOGS=$work
main="Morvick Viewer V3.0"

make_store 6
printf 'same' >"$work/news.txt"
add_link "News" "$work/news.txt" 4

start_program bash "$here/in_session.sh" trayer --
window wait "$main" 15 >/dev/null
# Docked in the X11 tray: the program found no host and took the X11 tray, for good as far as
# Qt's own tray icon goes. The watcher comes after that.
on_display python3 "$here/tray.py" icon morvick-viewer 10 >/dev/null
copy=$(pgrep -s "$pid" -x morvick-viewer)
item=org.kde.StatusNotifierItem-$copy-1
host() { /usr/bin/python3 "$here/sni_host.py" "$@"; }
host get "$item" Id >/dev/null || { echo "the program's item is not on the bus" >&2; exit 1; }

# Waits up to $2 seconds for the watcher's log to name the item $1 times.
registered() {
    local deadline=$((SECONDS + $2))
    until [ "$(grep -cx "$item" "$work/watcher.log" 2>/dev/null)" = "$1" ]; do
        [ $SECONDS -le $deadline ] || { echo "the watcher saw: $(cat "$work/watcher.log" 2>/dev/null)" >&2; return 1; }
        sleep 0.1
    done
}
start_watcher() {
    setsid /usr/bin/python3 "$here/sni_host.py" watcher "$work/watcher.log" >"$work/watcher.out" 2>&1 &
    watcher=$!
    groups+=($watcher)
}
stop_watcher() { kill -- "-$watcher"; wait "$watcher" 2>/dev/null || true; }

start_watcher
registered 1 10
on_display python3 "$here/tray.py" gone morvick-viewer 5
[ "$(host get "$item" Id)" = "example.taskerel.MorvickViewer" ]
[ "$(host get "$item" Title)" = "$main" ]
[ "$(host get "$item" Menu)" = "/MenuBar" ]
sizes=$(host get "$item" IconPixmap)
[[ "$sizes" == *16x16*32x32* ]] || { echo "the item's icon comes in $sizes" >&2; exit 1; }
[ "$(host menu "$item")" = "$(printf '%s\n' "Show $main" "View Updates" "Update Now" "More options…" "Exit")" ]
[ -z "$(host get "$item" ToolTip)" ]
query "UPDATE temp SET ny = '2'"
deadline=$((SECONDS + 5))
until [ "$(host get "$item" ToolTip)" = "New Updates" ]; do
    [ $SECONDS -le $deadline ] || { echo "the item's tool tip stays '$(host get "$item" ToolTip)'" >&2; exit 1; }
    sleep 0.1
done

# The host's click brings back the minimised window.
click "$main" 2527 1867  # "Scan Mode"
scan_caption_shown
host activate "$item"
scan_caption_gone

# "View Updates" from the All Links window: the Updates window, the updates seen.
press "$main" "View All links"
window wait "All Link's" 10 >/dev/null
host choose "$item" "View Updates"
window wait "Updates" 10 >/dev/null
window gone "All Link's" 5
wait_for "SELECT ny FROM temp" 5 1

# "Update Now" from the Updates window: back to the main window, and a pass logs the change.
printf 'grown' >"$work/news.txt"
host choose "$item" "Update Now"
window wait "$main" 10 >/dev/null
window gone "Updates" 5
wait_for "SELECT count(*) FROM updates" 5 1

# The watcher goes: the icon is back in the X11 tray. It comes back: the item registers again.
stop_watcher
on_display python3 "$here/tray.py" icon morvick-viewer 10 >/dev/null
start_watcher
registered 2 10
on_display python3 "$here/tray.py" gone morvick-viewer 5

first=$pid
host choose "$item" "Exit"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
kill -- "-$first" 2>/dev/null || true  # its X11 tray

# A watcher there at the start, beside an X11 tray: the item alone, never a second icon.
: >"$work/watcher.log"
start_program bash "$here/in_session.sh" trayer --
window wait "$main" 15 >/dev/null
item=org.kde.StatusNotifierItem-$(pgrep -s "$pid" -x morvick-viewer)-1
registered 1 10
undocked() { ! on_display python3 "$here/tray.py" icon morvick-viewer 0 >/dev/null 2>&1; }
holds 2 undocked || { echo "the icon is in the X11 tray beside the item" >&2; exit 1; }
host choose "$item" "Exit"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; exit 1; }
echo "the item registered with a watcher that came later and again after it restarted, the X11 tray gave way to it, and its click and menu did what the buttons do"
