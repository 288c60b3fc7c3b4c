#!/usr/bin/env bash
# The desktop's notification daemon on a session bus of the check's own: a pass that logs
# changes shows one notification, "New Updates" with the count and the descriptions, known by
# the program's desktop entry; the next pass replaces it, counting every update not yet seen;
# its click does what "View Updates" does, also from the All Links window.
source "$(dirname "$0")/common.sh"
for tool in dunst dunstctl dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian dunst, dbus-daemon)"; exit 77; }
done
export SESSION_LOGS=$work

make_store 6
printf 'ten bytes!' >"$work/news.txt"
printf 'abc' >"$work/other.txt"
add_link "Board news" "$work/news.txt" 3
add_link "Other <file> & co" "$work/other.txt" 1

start_program dbus-run-session --config-file="$here/session-bus.conf" -- \
    bash "$here/in_session.sh" dunst --
window wait "Morvick Viewer V3.0" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 10 2

bus() {  # the session bus of the program itself
    local process
    for process in $(pgrep -s "$pid" -x morvick-viewer); do
        tr '\0' '\n' <"/proc/$process/environ" | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p'
        return
    done
}
address=$(bus)
dunst_ctl() { on_display env DBUS_SESSION_BUS_ADDRESS="$address" dunstctl "$@"; }

# Waits for the daemon to have run its rule's script for the $1-th notification.
notified() {
    local deadline=$((SECONDS + 10))
    until [ "$(grep -c '^--$' "$work/notified" 2>/dev/null)" = "$1" ]; do
        [ $SECONDS -le $deadline ] || { echo "notifications seen: $(cat "$work/notified" 2>/dev/null)" >&2; return 1; }
        sleep 0.1
    done
}
record() { awk -v n="$1" 'BEGIN { RS = "--\n" } NR == n { printf "%s", $0 }' "$work/notified"; }

notified 1
expected=$(printf '%s\n' "example.taskerel.MorvickViewer" "New Updates" "2 updates logged:" \
    "Board news" "Other <file> & co")
first=$(record 1)
[ "$(tail -n +2 <<<"$first")" = "$expected" ] || { echo "the first notification: $first" >&2; exit 1; }

# The next pass replaces it.
printf 'more' >>"$work/news.txt"
click "Morvick Viewer V3.0" 2527 907  # "Update Now"
wait_for "SELECT count(*) FROM updates" 10 3
notified 2
second=$(record 2)
[ "$(head -n 1 <<<"$second")" = "$(head -n 1 <<<"$first")" ] || { echo "the second notification got an id of its own" >&2; exit 1; }
unseen=$(printf '3 updates logged:\nBoard news\nOther <file> & co\nBoard news')
[ "$(tail -n +4 <<<"$second")" = "$unseen" ] || { echo "the second notification: $second" >&2; exit 1; }
[ "$(dunst_ctl count displayed)" = "1" ] || { echo "notifications shown: $(dunst_ctl count displayed)" >&2; exit 1; }

# Its click, from the All Links window, opens the Updates window.
click "Morvick Viewer V3.0" 847 907  # "View All links"
window wait "All Link's" 10 >/dev/null
[ "$(query "SELECT ny FROM temp")" = "2" ]
dunst_ctl action 0
wait_for "SELECT ny FROM temp" 10 1
window wait "Updates" 10 >/dev/null
window gone "All Link's" 5
window gone "Morvick Viewer V3.0" 5

dunst_ctl close-all
dunst_ctl history | python3 -c '
import json, sys
shown = [{key: value["data"] for key, value in entry.items()} for entry in json.load(sys.stdin)["data"][0]]
ours = [entry for entry in shown if entry["appname"] == "Morvick Viewer V3.0"]
assert len(ours) == 1, shown
entry = ours[0]
assert entry["summary"] == "New Updates", entry
assert entry["body"] == "3 updates logged:\nBoard news\nOther <file> & co\nBoard news", entry
assert entry["category"] == "found-by-desktop-entry", entry
assert entry["default_action_name"] == "default", entry
'
grep -q "no desktop notification service" "$work/program.log" && { echo "the program said it found no service" >&2; exit 1; }
echo "one notification, replaced by the next pass; its click opened the Updates window from All Links"
