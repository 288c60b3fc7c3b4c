#!/usr/bin/env bash
# The desktop session natively on Wayland, on a headless compositor (weston, which has no
# xdg-activation): --minimized maps the main window and has the compositor minimise it at once,
# as the protocol has no minimised start, and it stays so; a second start passes its launcher's
# activation token on, or without one finds none to ask for, and ends with status 0 at once; SIGTERM ends the program with status 0.
source "$(dirname "$0")/common.sh"
for tool in weston weston-screenshooter convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian weston, imagemagick)"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform plugin is not installed (Debian qt6-wayland)"; exit 77; }

# --debug lets weston-screenshooter take the compositor's own picture of the screen.
setsid weston --backend=headless-backend.so --use-pixman --debug --socket=morvick-session \
    --width=800 --height=600 --idle-time=0 >"$work/weston.log" 2>&1 &
groups+=($!)
deadline=$((SECONDS + 10))
until [ -S "$XDG_RUNTIME_DIR/morvick-session" ]; do
    [ $SECONDS -le $deadline ] || { echo "the compositor did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
    sleep 0.1
done
export WAYLAND_DISPLAY=morvick-session QT_QPA_PLATFORM=wayland
unset DISPLAY
# Under AddressSanitizer, stacks unwound in full, as what Mesa keeps shows only so.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

# Whether the compositor shows the main window: its banner's blues, on the compositor's grey.
shown() {
    local shot
    (cd "$work" && rm -f wayland-screenshot-*.png && weston-screenshooter >/dev/null 2>&1)
    shot=$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || { echo "no picture of the screen" >&2; exit 1; }
    convert "$shot" rgb:- | /usr/bin/python3 -c '
import sys
data = sys.stdin.buffer.read()
blue = sum(1 for i in range(0, len(data), 3) if data[i + 2] > 90 and data[i + 2] - data[i] > 60)
sys.exit(0 if blue > 2000 else 1)'
}
hidden() { ! shown; }

make_store 6
program_on_wayland() { setsid "$program" "$@" >"$work/program.log" 2>&1 & pid=$!; }

# Shown as the program starts: the picture tells a window from none.
program_on_wayland
deadline=$((SECONDS + 15))
until shown; do
    [ $SECONDS -le $deadline ] || { echo "the main window never showed" >&2; cat "$work/program.log" >&2; exit 1; }
done
kill -TERM "$pid"
wait_for_exit
[ "$status" = 0 ] || { echo "SIGTERM on Wayland: status $status" >&2; cat "$work/program.log" >&2; exit 1; }

program_on_wayland --minimized
deadline=$((SECONDS + 15))
until ls "$XDG_RUNTIME_DIR"/morvick-viewer-*.lock >/dev/null 2>&1 &&
    [ -S "$(ls "$XDG_RUNTIME_DIR"/morvick-viewer-*.lock | sed 's/\.lock$//')" ]; do
    [ $SECONDS -le $deadline ] || { echo "the program did not start" >&2; cat "$work/program.log" >&2; exit 1; }
    sleep 0.1
done
# It may show for an instant as it maps; then it is minimised, and stays so.
deadline=$((SECONDS + 5))
until hidden; do
    [ $SECONDS -le $deadline ] || { echo "--minimized on Wayland left the window shown" >&2; exit 1; }
done
holds 2 hidden || { echo "the minimised window came back by itself" >&2; exit 1; }

# With its launcher's token, and with none: it asks the compositor for one, which has nothing to
# give, and hands its request over all the same.
for token in launcher-token ""; do
    started=$SECONDS
    XDG_ACTIVATION_TOKEN=$token timeout 10 "$program" >"$work/second.log" 2>&1 ||
        { echo "the second start (token '$token') ended with status $?" >&2; cat "$work/second.log" >&2; exit 1; }
    [ $((SECONDS - started)) -le 3 ] || { echo "the second start (token '$token') took $((SECONDS - started)) s" >&2; exit 1; }
    [ ! -s "$work/second.log" ] || { echo "the second start (token '$token') said: $(cat "$work/second.log")" >&2; exit 1; }
done
kill -0 "$pid" || { echo "the first copy ended" >&2; exit 1; }
kill -TERM "$pid"
wait_for_exit
[ "$status" = 0 ] || { echo "SIGTERM on Wayland: status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "on Wayland: --minimized minimised the window as it mapped; a second start handed over its token and ended; SIGTERM ended the program with status 0"
