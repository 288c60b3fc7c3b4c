#!/usr/bin/env bash
# The options of the program's own: --set and --options need no screen and refuse a bad name,
# a bad value and a store that cannot be used with status 1; the "More options" window, reached
# from the settings window, shows what the store holds, saves what is chosen and goes back to
# the settings window as the operator left it.
source "$(dirname "$0")/common.sh"

main="Morvick Viewer V3.0"
config="Config Morvick Viewer V3.0"
make_store 6

# No window system: with no display at all, Qt's X11 plugin could not start.
offline() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@"; }
said() { grep -qxF -- "$1" "$work/said" || { echo "said: $(cat "$work/said"), not: $1" >&2; exit 1; }; }
offline --options >"$work/said" 2>&1
[ "$(cat "$work/said")" = "$(printf 'keep-changes=off\nkept-text-limit=64\nsame-length=off\nwatch=off\npoll-seconds=60')" ]
[ "$(query "SELECT count(*) FROM sqlite_master WHERE name = 'morvick_options'")" = 0 ]
offline --set keep-changes=on --set kept-text-limit=8 >"$work/said" 2>&1
said "keep-changes=on (was off)"
said "kept-text-limit=8 (was 64)"
[ "$(query "SELECT value FROM morvick_options WHERE name = 'kept-text-limit'")" = 8 ]

refused() {  # $1: what it says; the rest: the arguments
    local expected=$1 status=0
    shift
    offline "$@" >"$work/said" 2>&1 || status=$?
    [ "$status" = 1 ] || { echo "$* ended with status $status" >&2; exit 1; }
    grep -qF -- "$expected" "$work/said" || { echo "$* said: $(cat "$work/said")" >&2; exit 1; }
}
refused 'there is no option "keep"' --set keep=on
refused 'same-length takes "on" or "off", not "yes".' --set same-length=yes
printf 'notes\n' >"$work/notes.txt"
refused "cannot be used: the file is not a database." --store "$work/notes.txt" --options
[ "$(cat "$work/notes.txt")" = notes ]
# A store another program holds past the wait is refused as at the start, and gets nothing.
python3 - "$store" "$work/held" "$work/let-go" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
open(sys.argv[2], "w").close()
deadline = time.monotonic() + 60
while not os.path.exists(sys.argv[3]) and time.monotonic() < deadline:
    time.sleep(0.05)
PY
holder=$!
until [ -e "$work/held" ]; do sleep 0.05; done
refused "another program keeps it locked." --set same-length=on
touch "$work/let-go"
wait "$holder"
[ "$(query "SELECT count(*) FROM morvick_options WHERE name = 'same-length'")" = 0 ]

start_program
window wait "$main" 15 >/dev/null
press "$main" "Config"
window wait "$config" 10 >/dev/null
press "$config" "30 Min."
press "$config" "More options…"
window wait "More options" 10 >/dev/null
window gone "$config" 5
shows "More options" "Kept text > Keep what changed"
press "More options" "Same-length rewrites > Notice same-length rewrites"
press "More options" "Save"
window wait "$config" 10 >/dev/null
window gone "More options" 5
offline --options >"$work/said" 2>&1
said "keep-changes=on"
said "kept-text-limit=8"
said "same-length=on"
# Escape leaves as the close box does, writing nothing, also from the number's box.
press "$config" "More options…"
window wait "More options" 10 >/dev/null
press "More options" "Kept text > Keep what changed" "Kept text > Kept text in all, at most"
keys_to "More options" Escape
window gone "More options" 5 || { echo "Escape left More options open" >&2; exit 1; }
window wait "$config" 10 >/dev/null
offline --options >"$work/said" 2>&1
said "keep-changes=on"
# The settings window kept its choice, unsaved, until its own Save.
[ "$(query "SELECT SE FROM ops")" = 6 ]
press "$config" "Save"
window wait "$main" 10 >/dev/null
[ "$(query "SELECT SE FROM ops")" = 2 ]

window close "$main"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "the options were set and listed with no screen and saved from the More options window"
