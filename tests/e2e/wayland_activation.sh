#!/usr/bin/env bash
# On a compositor with xdg-activation (sway, headless), a second start that its launcher gave no
# activation token asks the compositor for one and hands it to the running copy, whose window
# then takes the focus back from another workspace; the second start ends with status 0 at once.
source "$(dirname "$0")/common.sh"
for tool in sway swaymsg; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (Debian sway)"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform plugin is not installed (Debian qt6-wayland)"; exit 77; }

# sway refuses to run as root: there, it runs as nobody, in a runtime folder of its own.
compositor_runtime=$work/compositor-runtime
mkdir -p "$compositor_runtime" && chmod 700 "$compositor_runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: setpriv is not installed (Debian util-linux)"; exit 77; }
    chmod 711 "$work"
    chown nobody "$compositor_runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# An activation with a token the compositor gave moves the focus; any other only marks the window.
printf 'focus_on_window_activation focus\n' >"$work/sway.config"
XDG_RUNTIME_DIR=$compositor_runtime HOME=$compositor_runtime WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman setsid "${as_user[@]}" \
    sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
groups+=($!)
deadline=$((SECONDS + 10))
until display=$(ls "$compositor_runtime"/wayland-? 2>/dev/null) && [ -S "$display" ] &&
    ipc=$(ls "$compositor_runtime"/sway-ipc.*.sock 2>/dev/null) && [ -S "$ipc" ]; do
    [ $SECONDS -le $deadline ] || { echo "the compositor did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
    sleep 0.1
done
export WAYLAND_DISPLAY=$display SWAYSOCK=$ipc QT_QPA_PLATFORM=wayland
unset DISPLAY XDG_ACTIVATION_TOKEN
# Under AddressSanitizer, stacks unwound in full, as what Mesa keeps shows only so.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

# Whether the compositor gives the main window the focus, as its own tree says.
focused() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from nodes(child)
sys.exit(0 if any(n.get("app_id") == "example.taskerel.MorvickViewer" and n.get("focused")
                  for n in nodes(json.load(sys.stdin))) else 1)'
}
becomes_focused() {  # waits up to $1 seconds
    local deadline=$((SECONDS + $1))
    until focused; do
        [ $SECONDS -le $deadline ] || return 1
        sleep 0.1
    done
}

make_store 6
setsid "$program" >"$work/program.log" 2>&1 &
pid=$!
becomes_focused 15 || { echo "the main window never took the focus" >&2; cat "$work/program.log" >&2; exit 1; }
swaymsg workspace 2 >/dev/null
! focused || { echo "the main window kept the focus on another workspace" >&2; exit 1; }

started=$SECONDS
timeout 10 "$program" >"$work/second.log" 2>&1 ||
    { echo "the second start ended with status $?" >&2; cat "$work/second.log" >&2; exit 1; }
[ $((SECONDS - started)) -le 3 ] || { echo "the second start took $((SECONDS - started)) s" >&2; exit 1; }
[ ! -s "$work/second.log" ] || { echo "the second start said: $(cat "$work/second.log")" >&2; exit 1; }
becomes_focused 5 || { echo "the running copy did not take the focus with the second start's token" >&2; exit 1; }
kill -TERM "$pid"
wait_for_exit
[ "$status" = 0 ] || { echo "SIGTERM on Wayland: status $status" >&2; cat "$work/program.log" >&2; exit 1; }
echo "on sway: a second start without a token asked the compositor for one, and the running copy took the focus with it"
