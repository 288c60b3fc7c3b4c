#!/usr/bin/env bash
# Runs the program in a desktop session of its own, on the screen and the session bus it was
# started on, with the desktop's parts that the check asks for started first:
#     in_session.sh [dunst] [trayer] -- [program options] PROGRAM
# Each part is ready before the program starts; its output goes to $SESSION_LOGS/<part>.log.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

parts=()
while [ "$1" != "--" ]; do parts+=("$1"); shift; done
shift
program=${!#}
options=("${@:1:$#-1}")

# Waits up to 10 seconds for the command to succeed.
ready() {
    local deadline=$((SECONDS + 10))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -le $deadline ] || { echo "in_session: not ready: $*" >&2; exit 1; }
        sleep 0.05
    done
}

# A window manager has taken the screen once it names itself on the root window.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }

for part in "${parts[@]}"; do
    case $part in
        openbox)
            openbox --sm-disable >"$SESSION_LOGS/openbox.log" 2>&1 &
            ready managed
            ;;
        xfwm4)
            # Its settings come from the Xfconf service, which this session's bus does not start.
            xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd | head -n 1)
            "$xfconfd" >"$SESSION_LOGS/xfconfd.log" 2>&1 &
            xfwm4 --sm-client-disable >"$SESSION_LOGS/xfwm4.log" 2>&1 &
            ready managed
            ;;
        dunst)
            # The rule's script is named by its full path.
            sed "s|@NOTIFIED@|$here/notified.sh|" "$here/dunstrc" >"$SESSION_LOGS/dunstrc"
            dunst -config "$SESSION_LOGS/dunstrc" >"$SESSION_LOGS/dunst.log" 2>&1 &
            ready dunstctl is-paused
            ;;
        trayer)
            trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel \
                --height 32 --transparent false --tint 0x404040 >"$SESSION_LOGS/trayer.log" 2>&1 &
            ready python3 "$here/tray.py" ready
            ;;
        *) echo "in_session: no part called $part" >&2; exit 2 ;;
    esac
done
exec "$program" "${options[@]}"
