#!/usr/bin/env bash
# What each update keeps of its file's text, with "keep-changes" on, on the real program: files
# appended to, rotated by logrotate (copytruncate and create), replaced by rename, grown by
# gigabytes of holes, binary, not UTF-8, unreadable to the program, and a FIFO, which is never
# read. The text is read back from the store, from the Updates window through the accessibility
# bus and from the notification a service that reads markup shows; another program's delete of
# an update and its row id taken again shows no text, and the next pass removes the text left
# over; "Remove it" removes the text with its update; a touch, with same-length rewrites
# noticed, is logged once.
source "$(dirname "$0")/common.sh"
command -v logrotate >/dev/null || { echo "SKIP: logrotate is not installed (Debian logrotate)"; exit 77; }
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null ||
    { echo "SKIP: no GObject introspection for Python (Debian python3-gi)"; exit 77; }

main="Morvick Viewer V3.0"
# Numbers are written as this locale writes them, with a comma between thousands.
export LC_ALL=C.UTF-8
updates="Updates"
logs=$work/logs
mkdir -p "$logs"
make_store 6
GiB=$((1024 * 1024 * 1024))

printf 'boot\n' >"$logs/app.log"
printf 'day one\n' >"$logs/copy.log"
printf 'day one\n' >"$logs/create.log"
printf 'draft\n' >"$logs/doc.txt"
printf 'start\n' >"$logs/big.dat" && truncate -s $((10 * GiB)) "$logs/big.dat"
printf 'text\n' >"$logs/bin.dat"
printf 'top secret\n' >"$logs/secret.log"
mkfifo "$logs/pipe"
printf 'caf\xc3\xa9\n' >"$logs/latin.txt"
for name in app.log copy.log create.log doc.txt big.dat bin.dat secret.log pipe latin.txt; do
    add_link "$name" "$logs/$name" "$(stat -c %s "$logs/$name")"
done
"$program" --store "$store" --set keep-changes=on >/dev/null

rm -f "$work/ready" && mkfifo "$work/ready"
start_screen
start_bus
screen_started=1
setsid /usr/bin/python3 "$here/notification_server.py" markup "$work/notified" >"$work/ready" &
groups+=($!)
read -r -t 10 answer <"$work/ready" || true
[ "$answer" = "ready" ] || { echo "the notification service did not start" >&2; exit 1; }
# Without the powers that let root read any file, a file no one may read is unreadable to it too.
start_program setpriv --bounding-set -dac_override,-dac_read_search
window wait "$main" 15 >/dev/null
# The first pass takes its first look at each regular file.
wait_for "SELECT count(*) FROM sqlite_master WHERE name = 'morvick_link_looks'" 10 1
wait_for "SELECT count(*) FROM morvick_link_looks" 10 8
[ "$(query "SELECT count(*) FROM updates")" = 0 ]

printf 'user joined\nuser left\n' >>"$logs/app.log"
cat >"$work/logrotate.conf" <<CONF
$logs/copy.log {
    copytruncate
    rotate 2
    nocompress
}
$logs/create.log {
    create
    rotate 2
    nocompress
}
CONF
logrotate -f -s "$work/logrotate.state" "$work/logrotate.conf"
[ -e "$logs/copy.log.1" ] && [ -e "$logs/create.log.1" ] || { echo "logrotate rotated nothing" >&2; exit 1; }
printf 'day two begins\n' >>"$logs/copy.log"
printf 'day two, a new file\n' >>"$logs/create.log"
printf 'final text\n' >"$logs/doc.tmp" && mv "$logs/doc.tmp" "$logs/doc.txt"
printf 'end\n' | dd of="$logs/big.dat" bs=1 seek=$((15 * GiB)) conv=notrunc status=none
printf '\0\1\2' >>"$logs/bin.dat"
printf 'more\n' >>"$logs/secret.log" && chmod 000 "$logs/secret.log"
printf '\xe9t\xe9\n' >>"$logs/latin.txt"

read_so_far() { sed -n 's/^rchar: //p' "/proc/$pid/io"; }
before=$(read_so_far)
press "$main" "Update Now"
wait_for "SELECT count(*) FROM updates" 10 8
read=$(($(read_so_far) - before))
# 5 GiB were added to big.dat: the pass reads its ends alone, beside the store's pages.
[ "$read" -lt $((8 * 1024 * 1024)) ] || { echo "the pass read $read bytes" >&2; exit 1; }

kept=$(query "SELECT u.desc, k.kind, k.is_binary, k.byte_count, k.note, hex(k.kept)
              FROM updates u JOIN morvick_kept_text k ON k.update_id = u.rowid ORDER BY u.rowid")
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
expected="app.log|added|0|22||$(hex $'user joined\nuser left\n')
copy.log|rewritten|0|15||$(hex $'day two begins\n')
create.log|rewritten|0|20||$(hex $'day two, a new file\n')
doc.txt|rewritten|0|11||$(hex $'final text\n')
big.dat|added|1|$((5 * GiB + 4))||
bin.dat|added|1|3||
secret.log|added|0|5|The text could not be read: Permission denied.|
latin.txt|added|0|4||E974E90A"
[ "$kept" = "$expected" ] || { printf 'kept:\n%s\nexpected:\n%s\n' "$kept" "$expected" >&2; exit 1; }
[ "$(query "SELECT count(*) FROM updates WHERE desc = 'pipe'")" = 0 ]

# The notification gives each named update's first added line after its description.
/usr/bin/python3 - "$work/notified" <<'PY'
import json, sys
shown = [json.loads(line) for line in open(sys.argv[1])][-1]
expected = "8 updates logged:\napp.log: user joined\ncopy.log: day two begins\ncreate.log: day two, a new file\nand 5 more"
assert shown["text"] == expected, shown
PY

# The Updates window, read as a screen reader reads it.
press "$main" "View Updates"
window wait "$updates" 10 >/dev/null
shows_text() {  # $1: the update, $2: the heading, $3: the bytes shown
    press "$updates" "Updates > $1"
    printf '%s' "$3" >"$work/expected"
    on_display /usr/bin/python3 "$here/kept_text.py" "$2" "$work/expected"
}
shows_text app.log "Added 22 bytes:" $'user joined\nuser left\n'
shows_text copy.log "Rewritten: 15 bytes from the file's start:" $'day two begins\n'
shows_text create.log "Rewritten: 20 bytes from the file's start:" $'day two, a new file\n'
shows_text big.dat "binary, 5,368,709,124 bytes added" ""
shows_text secret.log "Added 5 bytes. The text could not be read: Permission denied." ""
shows_text latin.txt "Added 4 bytes:" $'\xe9t\xe9\n'
press "$updates" "Back to Main"
window wait "$main" 10 >/dev/null

# Another program deletes the last update and logs one of its own, which takes its row id.
last=$(query "SELECT max(rowid) FROM updates")
query "DELETE FROM updates WHERE rowid = $last;
       INSERT INTO updates VALUES ('latin.txt', '$logs/latin.txt', '4', '')"
[ "$(query "SELECT max(rowid) FROM updates")" = "$last" ]
press "$main" "View Updates"
window wait "$updates" 10 >/dev/null
shows_text latin.txt "No text was kept for this update." ""
# "Remove it" takes the text with its update.
removed=$(query "SELECT rowid FROM updates WHERE desc = 'app.log'")
press "$updates" "Updates > app.log" "Remove it"
wait_for "SELECT count(*) FROM updates WHERE rowid = $removed" 10 0
[ "$(query "SELECT count(*) FROM morvick_kept_text WHERE update_id = $removed")" = 0 ]
press "$updates" "Back to Main"
window wait "$main" 10 >/dev/null
# The next pass removes the text that lost its update.
press "$main" "Update Now"
wait_for "SELECT count(*) FROM morvick_kept_text WHERE update_id = $last" 10 0
[ "$(query "SELECT count(*) FROM morvick_kept_text")" = 6 ]

# With same-length rewrites noticed, set while the program runs, a touch is logged once.
offline() { env -u DISPLAY QT_QPA_PLATFORM=xcb "$program" --store "$store" "$@"; }
offline --set same-length=on >/dev/null
touch -d '2020-01-01 00:00:00.000000001' "$logs/copy.log"
press "$main" "Update Now"
wait_for "SELECT count(*) FROM updates WHERE desc = 'copy.log'" 10 2
[ "$(query "SELECT dato FROM updates WHERE desc = 'copy.log' ORDER BY rowid DESC LIMIT 1")" = 15 ]
touch -d '2020-01-01 00:00:00.000000002' "$logs/doc.txt"
press "$main" "Update Now"
wait_for "SELECT count(*) FROM updates WHERE desc = 'doc.txt'" 10 2
[ "$(query "SELECT count(*) FROM updates WHERE desc = 'copy.log'")" = 2 ]

window close "$main"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "each way of changing a file kept what it changed, in the store, the window and the notification"
