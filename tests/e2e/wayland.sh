#!/usr/bin/env bash
# Natively on Wayland, on a headless compositor: the program starts without X, its first pass
# logs the change, and every window opens and is used through the accessibility bus.
source "$(dirname "$0")/common.sh"
for tool in weston dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian weston, dbus-daemon, at-spi2-core)"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform plugin is not installed (Debian qt6-wayland)"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

setsid weston --backend=headless-backend.so --use-pixman --socket=morvick-wayland --width=1024 \
    --height=768 --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
trap 'kill -- "-$compositor" 2>/dev/null; [ -n "${pid:-}" ] && kill -- "-$pid" 2>/dev/null; rm -rf "$work"' EXIT
deadline=$((SECONDS + 10))
until [ -S "$XDG_RUNTIME_DIR/morvick-wayland" ]; do
    [ $SECONDS -le $deadline ] || { echo "the compositor did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
    sleep 0.1
done

make_store 6
printf 'news' >"$work/news.txt"
add_link "Board news" "$work/news.txt" 3

env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=morvick-wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    setsid dbus-run-session --config-file="$here/session-bus.conf" -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        "$1" >"$2/program.log" 2>&1 &
        program=$!
        # The walk leaves the main window; its first pass comes first.
        deadline=$((SECONDS + 20))
        until [ "$(sqlite3 -cmd ".timeout 2000" "$4" "SELECT count(*) FROM updates")" = 1 ]; do
            [ $SECONDS -le $deadline ] || { echo "no first pass" >&2; exit 1; }
            sleep 0.1
        done
        /usr/bin/python3 "$3/atspi.py"
        status=$?
        kill $program 2>/dev/null
        exit $status' _ "$program" "$work" "$here" "$store" >"$work/read.log" 2>&1 &
pid=$!
wait_for_exit
[ "$status" = 0 ] || { cat "$work/read.log" "$work/program.log" >&2; exit 1; }
[ "$(query "SELECT desc || '|' || dato FROM updates")" = "Board news|3" ]
! grep -i "platform plugin\|xcb" "$work/program.log" || { echo "the program did not run on Wayland" >&2; exit 1; }
echo "on Wayland: $(tail -n 1 "$work/read.log"); the first pass logged the change"
