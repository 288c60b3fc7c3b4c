# Shared by the end-to-end checks: a store of our own in a temporary data folder, the real
# program on a virtual screen, and small helpers to read the store while it runs.
set -euo pipefail

program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# The program runs in a process group of its own, so that nothing of it outlives the check.
trap '[ -n "${pid:-}" ] && kill -- "-$pid" 2>/dev/null; rm -rf "$work"' EXIT

export XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/runtime
# A bus address that leads nowhere: else the program starts a session bus that outlives the check.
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

# Starts the program on a virtual screen of its own, with any wrapper given before it.
start_program() {
    setsid xvfb-run -a -s "-screen 0 1024x768x24" "$@" "$program" >"$work/program.log" 2>&1 &
    pid=$!
}

# Waits for the program to end and sets $status to its exit status.
wait_for_exit() {
    status=0
    wait "$pid" || status=$?
    pid=
}

# Runs a command on the program's display, once xvfb-run has given it one.
on_display() {
    local display="" tries=0
    while [ -z "$display" ] && [ $tries -lt 100 ]; do
        display=$(program_env DISPLAY)
        [ -n "$display" ] || sleep 0.1
        tries=$((tries + 1))
    done
    DISPLAY=$display XAUTHORITY=$(program_env XAUTHORITY) "$@"
}

# Runs xwindow.py on the program's display.
window() { on_display python3 "$here/xwindow.py" "$@"; }

# A variable of the program's own environment, as xvfb-run set it.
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
click() {
    local x y width height
    read -r x y width height < <(window wait "$1" 10)
    on_display xdotool mousemove --sync $((x + $2 / 15)) $((y + $3 / 15)) click 1
}

# Runs the program, then the Python script given with its arguments, on a virtual screen of size
# $1 with an accessibility bus of their own. The script's status is the result, and a program
# that ended before the script did fails it.
with_accessibility_bus() {
    local screen=$1
    shift
    xvfb-run -a -s "-screen 0 $screen" dbus-run-session -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        "$1" >"$2/program.log" 2>&1 &
        program=$!
        shift 2
        /usr/bin/python3 "$@"
        status=$?
        if ! kill -0 $program 2>/dev/null; then
            wait $program
            echo "the program ended with status $?" >&2
            status=1
        fi
        kill $program 2>/dev/null
        exit $status' _ "$program" "$work" "$@"
}
