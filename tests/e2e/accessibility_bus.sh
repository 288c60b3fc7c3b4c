#!/usr/bin/env bash
# A screen reader's view: every window read and used through the accessibility bus alone, on an
# ordinary screen and on one scaled to 2. Needs the bus's own packages (at-spi2-core,
# python3-pyatspi, dbus-daemon).
source "$(dirname "$0")/common.sh"

make_store 6
printf 'news' >"$work/news.txt"
add_link "Board news" "$work/news.txt" 4

for scale in 1 2; do
    export QT_SCALE_FACTOR=$scale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    with_accessibility_bus 2048x1536x24 "$here/atspi.py" >"$work/read-$scale.log" 2>&1 || {
        cat "$work/read-$scale.log" >&2
        exit 1
    }
    echo "scale $scale: $(tail -n 1 "$work/read-$scale.log")"
    # What was read, kept where asked for a look.
    if [ -n "${MORVICK_A11Y_LOG:-}" ]; then
        cp "$work/read-$scale.log" "$MORVICK_A11Y_LOG-$scale"
    fi
done
