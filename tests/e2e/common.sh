# Shared by the end-to-end checks: a store of our own in a temporary data folder, the real
# program on a virtual screen and a session bus of its own, helpers that press its controls by
# their accessible names and wait for what each step needs, and helpers to read the store.
set -euo pipefail

program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# The program, the screen and the buses each run in a process group of their own, so that
# nothing of them outlives the check.
groups=()
end_groups() {
    local group
    if [ -n "${pid:-}" ]; then
        # The program ends on SIGTERM as "Exit" does, letting go of its lock and socket on the
        # way: a copy started after this one must not find them still held and hand over to it.
        kill -- "-$pid" 2>/dev/null || true
        wait_until 15 ended || kill -KILL -- "-$pid" 2>/dev/null || true
    fi
    # A group that a check ended itself is gone already.
    for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
    return 0
}
trap 'end_groups; rm -rf "$work"' EXIT

export XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/runtime
# A bus address that leads nowhere until the check starts its own: else the program starts a
# session bus that outlives the check.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/no-bus
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
store=$XDG_DATA_HOME/taskerel/morvick30/data.mdb
mkdir -p "$(dirname "$store")"

make_store() {  # the four tables, made by the sqlite3 tool; $1: SE
    sqlite3 "$store" <<SQL
CREATE TABLE link (Desc TEXT, path TEXT, dato TEXT, tid TEXT);
CREATE TABLE updates (desc TEXT, path TEXT, dato TEXT, tid TEXT);
CREATE TABLE ops (SE TEXT, pou TEXT, bou TEXT);
CREATE TABLE temp (ny TEXT);
INSERT INTO ops VALUES ('$1', '2', '2');
INSERT INTO temp VALUES ('1');
SQL
}

add_link() {  # $1: description, $2: path, $3: stored length
    sqlite3 "$store" "INSERT INTO link VALUES ('$1', '$2', '$3', '01/01/26 00:00:00');"
}

query() { sqlite3 -cmd ".timeout 2000" "$store" "$1"; }

# Waits up to $2 seconds for the query $1 to print $3.
wait_for() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -le $deadline ]; do
        [ "$(query "$1")" = "$3" ] && return 0
        sleep 0.1
    done
    echo "after $2 s, '$1' gives '$(query "$1")', not '$3'" >&2
    return 1
}

# Starts a virtual screen of the size $1 (1024x768x24 if not given) and sets DISPLAY. Xvfb picks
# a free display itself and says which, so checks that start at once never race for one.
start_screen() {
    local number=""
    rm -f "$work/display" && mkfifo "$work/display"
    setsid Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset \
        3>"$work/display" >"$work/screen.log" 2>&1 &
    groups+=($!)
    read -r -t 30 number <"$work/display" || true
    [ -n "$number" ] || { echo "Xvfb did not start: $(cat "$work/screen.log")" >&2; return 1; }
    export DISPLAY=:$number
}

# Starts a session bus of its own with the accessibility bus on it, and waits until that
# answers, so the program finds it at its start. The bus starts no other service.
start_bus() {
    local address="" tries=0
    rm -f "$work/bus" && mkfifo "$work/bus"
    setsid dbus-daemon --config-file="$here/session-bus.conf" --nofork --nopidfile \
        --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
    groups+=($!)
    read -r -t 30 address <"$work/bus" || true
    [ -n "$address" ] || { echo "the session bus did not start" >&2; return 1; }
    export DBUS_SESSION_BUS_ADDRESS=$address
    setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    groups+=($!)
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; do
        tries=$((tries + 1))
        [ $tries -lt 200 ] || { echo "the accessibility bus did not start" >&2; return 1; }
        sleep 0.05
    done
}

# Starts the program on a virtual screen of its own, with any wrapper given before it; the
# screen and the bus come with the first start and stay for those after it.
start_program() {
    if [ -z "${screen_started:-}" ]; then
        start_screen
        start_bus
        screen_started=1
    fi
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 setsid "$@" "$program" >"$work/program.log" 2>&1 &
    pid=$!
}

# Waits for the program to end and sets $status to its exit status. One that has not ended
# within 30 s fails the check, with the windows on its screen, what it said, and whether its
# windows asked once more to close end it: a close that was lost, or a program that is stuck.
wait_for_exit() {
    local deadline=$((SECONDS + 30)) titles title
    while running; do
        if [ $SECONDS -gt $deadline ]; then
            titles=$(on_display xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sort)
            echo "the program did not end within 30 s; the windows shown: $(uniq -c <<<"$titles")" >&2
            echo "its threads: $(sed -n 's/^State:[[:space:]]*//p' /proc/"$pid"/task/*/status | sort | uniq -c)" >&2
            while read -r title; do
                [ -z "$title" ] || window close "$title" 2>/dev/null || true
            done < <(uniq <<<"$titles")
            deadline=$((SECONDS + 5))
            while running && [ $SECONDS -le $deadline ]; do sleep 0.1; done
            running && echo "closed once more, it did not end either" >&2 || echo "closed once more, it ended" >&2
            cat "$work/program.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    status=0
    wait "$pid" || status=$?
    pid=
}
running() { [ -e "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null; }
ended() { ! running; }

# Runs a command on the program's display, the check's own screen.
on_display() { "$@"; }

# Runs xwindow.py on the program's display.
window() { on_display python3 "$here/xwindow.py" "$@"; }

# Waits until the minimised main window shows "Is in Scan mode Now". Its captions take turns
# every 2 s, seven to a round: that one comes 2 to 4 s after the window is minimised and then
# only a round (14 s) later, so the wait outlasts a round and a half.
scan_caption_shown() { window wait "Is in Scan mode Now" 25 >/dev/null; }

# Waits until the main window, shown again, has left its Scan mode captions: its caption is the
# program's name from the captions' next turn, at most 2 s after it was restored.
scan_caption_gone() { window gone "Is in Scan mode Now" 10; }

# A variable of the program's own environment.
program_env() {
    local process value
    for process in $(pgrep -s "$pid" -f "$program"); do
        value=$(tr '\0' '\n' <"/proc/$process/environ" 2>/dev/null | sed -n "s/^$1=//p") || true
        if [ -n "$value" ]; then
            echo "$value"
            return
        fi
    done
}

# Clicks the window titled $1 where a user would: at $2, $3 twips from its client area's corner.
# The virtual screen's desktop font is Qt's own 9 points at 96 dpi: 3 pixels to 40 twips.
click() {
    local x y width height
    read -r x y width height < <(window wait "$1" 10)
    on_display xdotool mousemove --sync $((x + $2 * 3 / 40)) $((y + $3 * 3 / 40)) click 1
}

# Presses each control named (an accessible name, or names from a group down to it joined by
# " > ") of the window titled $1 with the pointer, in turn, once each is shown and enabled; all
# are found before the first press, so that presses can fall while the program is busy.
press() { on_display /usr/bin/python3 "$here/controls.py" press "$@"; }

# Double-clicks the control named $2 of the window titled $1.
double_press() { on_display /usr/bin/python3 "$here/controls.py" double "$@"; }

# Waits until the window titled $1 shows the control named $2.
shows() { on_display /usr/bin/python3 "$here/controls.py" shown "$@"; }

# Waits until a label of the window titled $1 is heard, by its accessible name, as $2.
says() { on_display /usr/bin/python3 "$here/controls.py" says "$@"; }

# Presses keys (xdotool names) once the window titled $1 has the keyboard.
keys_to() {
    on_display /usr/bin/python3 "$here/controls.py" active "$1"
    on_display xdotool key --delay 50 "${@:2}"
}

# The same for a message box titled $1, which may bear its window's caption.
box_keys() {
    on_display /usr/bin/python3 "$here/controls.py" active "$1" box
    on_display xdotool key --delay 50 "${@:2}"
}

# Types the text $2 once the window titled $1 has the keyboard.
type_to() {
    on_display /usr/bin/python3 "$here/controls.py" active "$1"
    on_display xdotool type --delay 20 "$2"
}

# Checks that the query $1 keeps printing $3 for $2 seconds: what must not happen meanwhile.
stays() {
    holds "$2" query_is "$1" "$3" || {
        echo "within $2 s, '$1' gave '$(query "$1")', not '$3'" >&2
        return 1
    }
}
query_is() { [ "$(query "$1")" = "$2" ]; }

# Checks that the command keeps succeeding for $1 seconds.
holds() {
    local end=$(($(microseconds) + $1 * 1000000))
    shift
    while [ "$(microseconds)" -lt $end ]; do
        "$@" || return 1
        sleep 0.1
    done
    "$@"
}

microseconds() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# Waits up to $1 seconds for the command that follows to succeed.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -le $deadline ] || return 1
        sleep 0.05
    done
}

# Runs the program, then the Python script given with its arguments, on a virtual screen of size
# $1 with a session and an accessibility bus of their own. The script's status is the result,
# and a program that ended before the script did fails it.
with_accessibility_bus() {
    local status=0
    start_screen "$1"
    shift
    start_bus
    screen_started=1
    start_program
    /usr/bin/python3 "$@" || status=$?
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || echo "the program ended with status $?" >&2
        status=1
    fi
    end_groups  # the program, its screen and its buses, before another start
    pid= groups=() screen_started=
    return $status
}
