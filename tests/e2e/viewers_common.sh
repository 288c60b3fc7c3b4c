# Shared by the checks of the All Links and Updates windows: a stand-in viewer on the path that
# notes the arguments it was given, and a count of the windows of a title.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

viewer_dir=$work/viewer
export VIEWER_OUT=$work/viewer-arguments
mkdir -p "$viewer_dir"
export PATH=$viewer_dir:$PATH

# A notepad.exe that writes how many arguments it was given, then each on a line of its own.
stand_in_viewer() {
    cat >"$viewer_dir/notepad.exe" <<'SH'
#!/bin/sh
printf '%s\n' "$#" "$@" >"$VIEWER_OUT.tmp" && mv "$VIEWER_OUT.tmp" "$VIEWER_OUT"
SH
    chmod +x "$viewer_dir/notepad.exe"
}

# A notepad.exe that cannot be started: its interpreter is not there.
broken_viewer() {
    printf '#!/nonexistent/interpreter\n' >"$viewer_dir/notepad.exe"
    chmod +x "$viewer_dir/notepad.exe"
}

no_viewer() { rm -f "$viewer_dir/notepad.exe"; }

# Waits for the stand-in to be started and checks that it got $1 as its one argument.
expect_viewer_got() {
    local deadline=$((SECONDS + 10)) expected
    while [ ! -f "$VIEWER_OUT" ] && [ $SECONDS -le $deadline ]; do sleep 0.1; done
    [ -f "$VIEWER_OUT" ] || { echo "the viewer was not started for $1" >&2; return 1; }
    expected=$(printf '1\n%s' "$1")
    [ "$(cat "$VIEWER_OUT")" = "$expected" ] || {
        echo "the viewer got: $(cat "$VIEWER_OUT")" >&2
        return 1
    }
    rm -f "$VIEWER_OUT"
}

# How many windows titled $1 are on screen: a message box bears its window's caption.
windows_titled() { { on_display xdotool search --onlyvisible --name "^$1\$" || true; } | wc -l; }

# Waits up to 10 s for $2 windows titled $1.
wait_windows() {
    local deadline=$((SECONDS + 10))
    while [ "$(windows_titled "$1")" != "$2" ]; do
        [ $SECONDS -le $deadline ] || { echo "not $2 windows titled $1" >&2; return 1; }
        sleep 0.1
    done
}

# Clicks $4 times (once if not given) at $2, $3 pixels inside the window titled $1, as it stands
# at 15 twips a pixel; the virtual screen's 9-point desktop font makes every window 9/8 as large.
# The checks here press controls by name (press in common.sh); a step that needs the click's
# effect waits for it.
click_in() {
    local id
    id=$(on_display xdotool search --onlyvisible --name "^$1\$" | head -1)
    on_display xdotool mousemove --window "$id" $(($2 * 9 / 8)) $(($3 * 9 / 8)) \
        click --repeat "${4:-1}" --delay 120 1
}

# Presses keys on the window that has the keyboard (keys_to in common.sh waits for it first).
key() { on_display xdotool key "$@"; }

fail() {
    echo "$1" >&2
    exit 1
}
