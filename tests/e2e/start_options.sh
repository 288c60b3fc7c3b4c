#!/usr/bin/env bash
# The start-up options: --autostart writes a valid entry and removes it, and refuses "maybe";
# --store makes a missing store good and watches it, and refuses a folder with the store's own
# message and status 1; --minimized starts in Scan mode with its first pass as usual.
source "$(dirname "$0")/common.sh"
export XDG_CONFIG_HOME=$work/config
entry=$XDG_CONFIG_HOME/autostart/example.taskerel.MorvickViewer.desktop

# Needs no screen.
env -u DISPLAY "$program" --autostart on >"$work/said" 2>&1
grep -qF "Wrote the autostart entry $entry" "$work/said"
grep -qx 'Exec=morvick-viewer --minimized' "$entry"
if command -v desktop-file-validate >/dev/null; then
    [ -z "$(desktop-file-validate "$entry" 2>&1)" ] || { desktop-file-validate "$entry" >&2; exit 1; }
else
    echo "note: desktop-file-validate is not installed; the entry was not validated"
fi
env -u DISPLAY "$program" --autostart off >"$work/said" 2>&1
grep -qF "Removed the autostart entry $entry" "$work/said"
[ ! -e "$entry" ]
status=0
env -u DISPLAY "$program" --autostart maybe >"$work/said" 2>&1 || status=$?
[ "$status" = 1 ] || { echo "--autostart maybe ended with status $status" >&2; exit 1; }
grep -qF -- '--autostart takes "on" or "off", not "maybe".' "$work/said"
[ ! -e "$entry" ]

# A store of its own, made where none was.
other=$work/elsewhere/mine.mdb
mkdir -p "$(dirname "$other")"
start_program bash "$here/in_session.sh" -- --store "$other"
window wait "Morvick Viewer V3.0" 15 >/dev/null
tables="SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)"
[ "$(sqlite3 "$other" "$tables")" = "link,ops,temp,updates" ]
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = 0 ] || { echo "the program ended with status $status" >&2; exit 1; }
[ ! -e "$store" ] || { echo "the usual store was made too" >&2; exit 1; }

# Minimised from the start, as Scan mode leaves it, and its first pass runs.
printf 'ten bytes!' >"$work/news.txt"
# No pop-up, which would restore the window at once.
sqlite3 "$other" "INSERT INTO link VALUES ('News', '$work/news.txt', '3', '01/01/26 00:00:00'); UPDATE ops SET pou = '2'"
start_program bash "$here/in_session.sh" -- --minimized --store "$other"
# An iconic window is not mapped where no window manager is; its caption is there all the same.
captions() { on_display xdotool search --classname morvick-viewer getwindowname %@ 2>/dev/null; }
deadline=$((SECONDS + 10))
until captions | grep -qx "Is in Scan mode Now" &&
    [ "$(sqlite3 -cmd ".timeout 2000" "$other" "SELECT count(*) FROM updates")" = 1 ]; do
    [ $SECONDS -le $deadline ] || { echo "no Scan mode caption or no first pass: $(captions)" >&2; exit 1; }
    sleep 0.1
done
kill "$(pgrep -s "$pid" -x morvick-viewer)"
wait_for_exit

# A folder is no store.
mkdir "$work/folder"
start_program bash "$here/in_session.sh" -- --store "$work/folder"
window wait "Morvick Viewer V3.0" 15 >/dev/null
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = 1 ] || { echo "--store on a folder ended with status $status" >&2; exit 1; }
grep -qF "The store \"$work/folder\" cannot be used: it is not a file." "$work/program.log"
[ -z "$(ls -A "$work/folder")" ]
echo "--autostart wrote, removed and refused; --store made its own store and refused a folder; --minimized started in Scan mode"
