#!/usr/bin/env bash
# "Notice changes at once" on, in a desktop session with its notification daemon: each way a
# linked file changes (an append, a save by a rename, logrotate's copytruncate and create, a new
# file under a link's name, a delete and a comeback) is logged once, and notified, within
# seconds of the write, timed from the write to the logged row and to the notification; a link
# that goes missing is told once on standard error and in a notification of its own; a file on a
# FUSE mount whose writes go behind it is polled; the link health shows how each is watched,
# read through the accessibility bus.
source "$(dirname "$0")/common.sh"
for tool in dunst dunstctl logrotate; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian dunst, logrotate)"; exit 77; }
done
export SESSION_LOGS=$work
main="Morvick Viewer V3.0"

# Every 24 hours: no pass of the schedule comes during the check but the first.
make_store 7
logs=$work/logs
mkdir -p "$logs"
for name in append rename copytruncate create gone; do
    printf '%s\n' "$name" >"$logs/$name.log"
    add_link "${name^}" "$logs/$name.log" "$(stat -c %s "$logs/$name.log")"
done
add_link "Later" "$logs/later.log" 0
# A FUSE mount whose writes go behind it, where the program is let mount one.
fuse=
if [ "$(id -u)" = 0 ] && command -v bindfs >/dev/null && [ -e /dev/fuse ]; then
    mkdir -p "$work/behind" "$work/fuse"
    printf 'polled\n' >"$work/behind/polled.log"
    if bindfs "$work/behind" "$work/fuse" 2>/dev/null; then
        fuse=$work/fuse
        trap 'fusermount3 -u "$work/fuse" 2>/dev/null; end_groups; rm -rf "$work"' EXIT
        add_link "Polled" "$fuse/polled.log" 7
    fi
fi
"$program" --set watch=on --set poll-seconds=5 >/dev/null

# On the check's own session bus, where the accessibility bus is too.
start_program bash "$here/in_session.sh" dunst --
window wait "$main" 15 >/dev/null
# The first pass, whose link that is missing is told, in a notification of its own.
notes() {
    local count
    count=$(grep -c '^--$' "$work/notified" 2>/dev/null) || true
    echo "${count:-0}"
}
notified() { [ "$(notes)" -ge "$1" ]; }
wait_until 15 notified 1 || { echo "no notification of the missing link: $(cat "$work/program.log")" >&2; exit 1; }
grep -qxF "A linked file is missing: Later ($logs/later.log)" "$work/program.log"
if [ -n "$fuse" ]; then
    grep -qF "Linked files cannot be watched for changes (a fuse filesystem): 1 link is polled every 5 s instead." "$work/program.log"
fi
[ "$(query "SELECT count(*) FROM updates")" = 0 ]

milliseconds() { date +%s%3N; }
logged() { [ "$(query "SELECT count(*) FROM updates")" = "$1" ]; }
rows=0
# Makes the change $2 (a command) to the link described $1 and waits for its logged row and its
# notification; says how long each took after the write. A change is settled a quiet second after
# its last event and five seconds after its first at most: later than that, and under load, it is
# a fault.
timed() {
    local link=$1 began logged_ms notified_ms before
    shift
    before=$(notes)
    began=$(milliseconds)
    "$@"
    rows=$((rows + 1))
    wait_until 8 logged $rows || { echo "$link: not logged: $(query "SELECT desc FROM updates")" >&2; exit 1; }
    logged_ms=$(($(milliseconds) - began))
    wait_until 8 notified $((before + 1)) || { echo "$link: no notification" >&2; exit 1; }
    notified_ms=$(($(milliseconds) - began))
    [ "$(query "SELECT desc FROM updates ORDER BY rowid DESC LIMIT 1")" = "$link" ]
    echo "$link: logged $logged_ms ms, notified $notified_ms ms after the write"
}
cat >"$work/rotate.conf" <<CONF
$logs/copytruncate.log {
    copytruncate
    rotate 2
}
$logs/create.log {
    create
    rotate 2
}
CONF
rotate() { logrotate -f -s "$work/rotate.state" "$work/rotate.conf"; }
save_by_rename() { printf 'saved anew\n' >"$logs/.rename.tmp" && mv "$logs/.rename.tmp" "$logs/rename.log"; }

timed Append sh -c "printf 'more\n' >>'$logs/append.log'"
timed Rename save_by_rename
# One run of logrotate rotates both, one by copy and truncate, one by a new file.
before=$(notes)
began=$(milliseconds)
rotate
rows=$((rows + 2))
wait_until 8 logged $rows || { echo "rotations: $(query "SELECT desc FROM updates")" >&2; exit 1; }
echo "logrotate: both logged $(($(milliseconds) - began)) ms after the rotation"
[ "$(query "SELECT group_concat(desc || ':' || dato) FROM (SELECT * FROM updates WHERE rowid > 2 ORDER BY desc)")" = "Copytruncate:13,Create:7" ]
[ "$(query "SELECT dato FROM link WHERE Desc IN ('Copytruncate', 'Create')")" = "$(printf '0\n0')" ]
wait_until 8 notified $((before + 1))
timed Later sh -c "printf 'made later\n' >'$logs/later.log'"

# Gone: told once, in its own notification, and not logged; back: logged.
before=$(notes)
rm "$logs/gone.log"
wait_until 8 notified $((before + 1)) || { echo "the missing file was not notified" >&2; exit 1; }
grep -qxF "A linked file is missing: Gone ($logs/gone.log)" "$work/program.log"
record() { awk -v n="$1" 'BEGIN { RS = "--\n" } NR == n { printf "%s", $0 }' "$work/notified"; }
[ "$(record "$((before + 1))" | tail -n 2)" = "$(printf 'A linked file is missing\nGone (%s)' "$logs/gone.log")" ]
# It took the place of the missing link told before, and left the updates' one on the screen.
[ "$(dunstctl count displayed)" = 2 ] || { echo "notifications shown: $(dunstctl count displayed)" >&2; exit 1; }
click "$main" 2527 907  # "Update Now"
stays "SELECT count(*) FROM updates" 2 "$rows"
[ "$(grep -c 'A linked file is missing: Gone' "$work/program.log")" = 1 ]
timed Gone sh -c "printf 'back again\n' >'$logs/gone.log'"

if [ -n "$fuse" ]; then
    # Behind the mount: no event, found by the poll of its folder.
    timed Polled sh -c "printf 'behind the mount\n' >>'$work/behind/polled.log'"
fi
[ "$(query "SELECT count(*) FROM updates")" = "$rows" ]

# The link health, read as a screen reader reads it.
press "$main" "Config"
window wait "Config Morvick Viewer V3.0" 10 >/dev/null
press "Config Morvick Viewer V3.0" "More options…"
window wait "More options" 10 >/dev/null
press "More options" "Changes between passes > Link health…"
window wait "Link health" 10 >/dev/null
# The main window is unloaded behind the settings window: nothing is watched, as last seen.
says "Link health" "Nothing is watched while the main window is unloaded (Links Menu or Config open). The links as the watch last saw them:"
shows "Link health" "Watched at once: 6 links in 1 folder"
shows "Link health" "Missing: 0 links"
if [ -n "$fuse" ]; then
    shows "Link health" "Polled, on a filesystem that tells a watch nothing (a fuse filesystem): 1 link"
    shows "Link health" "$fuse/polled.log"
fi
window close "Link health"
window wait "More options" 10 >/dev/null
window close "More options"
window wait "Config Morvick Viewer V3.0" 10 >/dev/null
window close "Config Morvick Viewer V3.0"
window wait "$main" 10 >/dev/null
# Back: a first pass again, which finds everything logged already.
stays "SELECT count(*) FROM updates" 3 "$rows"
window close "$main"
wait_for_exit
echo "every change was logged once, and each missing link told once"
