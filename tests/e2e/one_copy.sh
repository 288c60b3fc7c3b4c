#!/usr/bin/env bash
# One copy per store: a second start on the store brings back the running copy's minimised
# window and ends with status 0; --new-instance and another store each run a copy beside it;
# after the copy is killed, the lock and socket it left are taken over by the next start; without
# XDG_RUNTIME_DIR, the program says in one line where they are, and one copy runs all the same.
source "$(dirname "$0")/common.sh"

make_store 6
start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
copy() { pgrep -s "$pid" -x morvick-viewer; }
first=$(copy)
main_windows() { on_display xdotool search --onlyvisible --name '^Morvick Viewer V3.0$' | wc -l; }
captions() { on_display xdotool search --classname morvick-viewer getwindowname %@ | sort -u; }
# Waits up to $2 seconds for $1 main windows on the screen.
main_windows_become() {
    local deadline=$((SECONDS + $2))
    until [ "$(main_windows)" = "$1" ]; do
        [ $SECONDS -le $deadline ] || { echo "$(main_windows) main windows, not $1" >&2; return 1; }
        sleep 0.1
    done
}

click "Morvick Viewer V3.0" 2527 1867  # "Scan Mode"
scan_caption_shown
started=$SECONDS
on_display timeout 10 "$program" >"$work/second.log" 2>&1 || { echo "the second start ended with status $?" >&2; cat "$work/second.log" >&2; exit 1; }
[ $((SECONDS - started)) -le 3 ] || { echo "the second start took $((SECONDS - started)) s" >&2; exit 1; }
[ ! -s "$work/second.log" ] || { echo "the second start said: $(cat "$work/second.log")" >&2; exit 1; }
scan_caption_gone
for _ in $(seq 10); do
    [ "$(captions)" = "Morvick Viewer V3.0" ] || { echo "the first copy still cycles its caption: $(captions)" >&2; exit 1; }
    sleep 0.5
done
main_windows_become 1 1

# Beside it: another copy on the same store, and a copy on another store.
for options in "--new-instance" "--store $work/other.mdb"; do
    # shellcheck disable=SC2086  # the options are words
    DISPLAY=$(program_env DISPLAY) XAUTHORITY=$(program_env XAUTHORITY) \
        "$program" $options >"$work/beside.log" 2>&1 &
    beside=$!
    main_windows_become 2 15 || { cat "$work/beside.log" >&2; exit 1; }
    kill "$beside"
    wait "$beside" || true
    main_windows_become 1 15
done
[ -f "$work/other.mdb" ] || { echo "the other store was not made" >&2; exit 1; }

# A killed copy leaves its socket; the next start takes it over.
kill -KILL "$first"
wait_for_exit
ls "$XDG_RUNTIME_DIR"/morvick-viewer-* >/dev/null
start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
on_display timeout 10 "$program" || { echo "the start after the taken over copy ended with status $?" >&2; exit 1; }
main_windows_become 1 1
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }

# Without XDG_RUNTIME_DIR, one line of the program's own says where the lock and the socket
# went, in place of Qt's warnings, and a second start finds the running copy all the same.
mkdir -p "$work/tmp"
unset_runtime=(env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp")
start_program "${unset_runtime[@]}"
window wait "Morvick Viewer V3.0" 15 >/dev/null
on_display "${unset_runtime[@]}" timeout 10 "$program" >"$work/second.log" 2>&1 || { echo "the second start without XDG_RUNTIME_DIR ended with status $?" >&2; cat "$work/second.log" >&2; exit 1; }
main_windows_become 1 1
folder=$work/tmp/runtime-$(id -un)
said="morvick-viewer: XDG_RUNTIME_DIR is not set: the lock and the socket that keep one copy per store are in $folder."
for log in program second; do
    [ "$(cat "$work/$log.log")" = "$said" ] || { echo "the $log start said: $(cat "$work/$log.log")" >&2; exit 1; }
done
ls "$folder"/morvick-viewer-*.lock >/dev/null
window close "Morvick Viewer V3.0"
wait_for_exit
[ "$status" = "0" ] || { echo "the program ended with status $status" >&2; exit 1; }
echo "a second start raised the first copy; --new-instance and another store ran beside it; a killed copy's socket was taken over; without XDG_RUNTIME_DIR one line named the folder that held them"
