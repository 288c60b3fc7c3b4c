#!/usr/bin/env bash
# The start-up options: --autostart writes a valid entry and removes it, and refuses "maybe";
# --store makes a missing store good and watches it, and refuses a folder with the store's own
# message and status 1; --minimized starts in Scan mode with its first pass as usual, iconic
# under openbox and xfwm4.
source "$(dirname "$0")/common.sh"
export XDG_CONFIG_HOME=$work/config
entry=$XDG_CONFIG_HOME/autostart/example.taskerel.MorvickViewer.desktop

# Needs no screen.
env -u DISPLAY "$program" --autostart on >"$work/said" 2>&1
grep -qF "Wrote the autostart entry $entry" "$work/said"
grep -qxF "Exec=$(realpath "$program") --minimized" "$entry"
grep -qxF "TryExec=$(realpath "$program")" "$entry"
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

# Minimised from the start, as Scan mode leaves it, under each window manager: the window
# manager itself holds the window iconic, and keeps it so; the caption cycles and the first pass
# runs; a second start brings the window back.
printf 'ten bytes!' >"$work/news.txt"
# No pop-up, which would restore the window at once.
sqlite3 "$other" "INSERT INTO link VALUES ('News', '$work/news.txt', '3', '01/01/26 00:00:00'); UPDATE ops SET pou = '2'"
export SESSION_LOGS=$work
# The state that the window manager gives the program's window it manages: WM_STATE's, then
# "hidden" when _NET_WM_STATE holds _NET_WM_STATE_HIDDEN.
managed_state() {
    local window state
    for window in $(on_display xdotool search --classname morvick-viewer 2>/dev/null); do
        state=$(on_display xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p')
        [ -n "$state" ] || continue
        on_display xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && state+=" hidden"
        echo "$state"
    done
}
managed_state_is() { [ "$(managed_state)" = "$1" ]; }
captions() { on_display xdotool search --classname morvick-viewer getwindowname %@ 2>/dev/null; }
for manager in openbox xfwm4; do
    command -v "$manager" >/dev/null || { echo "$manager is not installed (Debian $manager)" >&2; exit 1; }
    sqlite3 "$other" "DELETE FROM updates; UPDATE link SET dato = '3'"
    start_program bash "$here/in_session.sh" "$manager" -- --minimized --store "$other"
    deadline=$((SECONDS + 15))
    until managed_state_is "Iconic hidden" &&
        [ "$(sqlite3 -cmd ".timeout 2000" "$other" "SELECT count(*) FROM updates")" = 1 ]; do
        [ $SECONDS -le $deadline ] || { echo "$manager: the window is '$(managed_state)', captioned '$(captions)'" >&2; exit 1; }
        sleep 0.1
    done
    # The Scan mode captions take turns every 2 s, seven to a round: this one comes once a round.
    deadline=$((SECONDS + 25))
    until captions | grep -qx "Is in Scan mode Now"; do
        [ $SECONDS -le $deadline ] || { echo "$manager: the window is captioned '$(captions)'" >&2; exit 1; }
        sleep 0.1
    done
    holds 2 managed_state_is "Iconic hidden" || { echo "$manager: the window became '$(managed_state)'" >&2; exit 1; }
    on_display timeout 10 "$program" --store "$other" || { echo "$manager: the second start ended with status $?" >&2; exit 1; }
    deadline=$((SECONDS + 5))
    until managed_state_is "Normal"; do
        [ $SECONDS -le $deadline ] || { echo "$manager: the second start left the window '$(managed_state)'" >&2; exit 1; }
        sleep 0.1
    done
    window wait "Morvick Viewer V3.0" 5 >/dev/null
    kill -- "-$pid"  # the program and its window manager
    wait_for_exit
done

# A folder is no store.
mkdir "$work/folder"
start_program bash "$here/in_session.sh" -- --store "$work/folder"
window wait "Morvick Viewer V3.0" 15 >/dev/null
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = 1 ] || { echo "--store on a folder ended with status $status" >&2; exit 1; }
grep -qF "The store \"$work/folder\" cannot be used: it is not a file." "$work/program.log"
[ -z "$(ls -A "$work/folder")" ]
echo "--autostart wrote, removed and refused; --store made its own store and refused a folder; --minimized started iconic in Scan mode under openbox and xfwm4"
