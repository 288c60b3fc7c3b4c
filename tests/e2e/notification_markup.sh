#!/usr/bin/env bash
# Descriptions written in markup's own characters (bold, a link, a picture, ampersands, angle
# brackets) reach the desktop's notification as the text they are, whether its service reads
# markup in the body or shows the body as it comes: each service a stand-in on the check's
# session bus that records what it would show. Two passes each: one whose descriptions would be
# well-formed markup (bold, a link and a picture drawn, were they not escaped), one whose
# ampersands and brackets would not be.
source "$(dirname "$0")/common.sh"
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null ||
    { echo "SKIP: no GObject introspection for Python (Debian python3-gi)"; exit 77; }
start_screen
start_bus
screen_started=1

elements=(
    '<b>Board</b> news'
    '<a href="https://example.org/">the link</a>'
    '<img src="file:///etc/hostname" alt="a picture"/> a picture'
)
characters=(
    'Tom & Jerry "quoted"'
    '&amp; &lt;escaped already&gt;'
    'a < b > c'
)

# Logs the descriptions given, each as a new link of a changed file.
add_changed() {
    local description
    for description in "$@"; do
        links=$((links + 1))
        printf 'changed' >"$work/file$links.txt"
        add_link "$description" "$work/file$links.txt" 1
    done
}

# Waits for the service's $1-th notification and checks that it shows the descriptions given.
shows_as_text() {
    local count=$1 deadline=$((SECONDS + 15))
    shift
    until [ "$(wc -l <"$work/notified" 2>/dev/null || echo 0)" -ge "$count" ]; do
        [ $SECONDS -le $deadline ] || { echo "the $service service got no notification $count" >&2; exit 1; }
        sleep 0.1
    done
    /usr/bin/python3 - "$work/notified" "$count" "$service" "$@" <<'PY'
import json, sys
path, count, service, descriptions = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
records = [json.loads(line) for line in open(path)]
shown = records[count - 1]
expected = "\n".join(["%d updates logged:" % len(descriptions)] + descriptions)
assert len(records) == count, "the %s service got %d notifications, not %d" % (service, len(records), count)
assert shown["summary"] == "New Updates", shown
if shown["text"] is None:
    sys.exit("the %s service cannot read the body as markup (%s): %r" % (service, shown["error"], shown["body"]))
if shown["text"] != expected or shown["elements"]:
    sys.exit("the %s service shows %r, drawing %s, not %r (the body as sent: %r)"
             % (service, shown["text"], shown["elements"] or "no markup", expected, shown["body"]))
PY
}

for service in markup plain; do
    rm -f "$store" "$work/notified"
    make_store 6
    links=0
    add_changed "${elements[@]}"
    rm -f "$work/ready" && mkfifo "$work/ready"
    setsid /usr/bin/python3 "$here/notification_server.py" "$service" "$work/notified" >"$work/ready" &
    server=$!
    groups+=($server)
    read -r -t 10 answer <"$work/ready" || true
    [ "$answer" = "ready" ] || { echo "the $service service did not start" >&2; exit 1; }

    start_program
    window wait "Morvick Viewer V3.0" 15 >/dev/null
    shows_as_text 1 "${elements[@]}"
    # Seen, so that the next notification counts the next pass's updates alone.
    press "Morvick Viewer V3.0" "View Updates"
    press "Updates" "Back to Main"
    window wait "Morvick Viewer V3.0" 10 >/dev/null
    add_changed "${characters[@]}"
    press "Morvick Viewer V3.0" "Update Now"
    shows_as_text 2 "${characters[@]}"

    window close "Morvick Viewer V3.0"
    wait_for_exit
    [ "$status" = "0" ] || { echo "the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
    kill -- "-$server"
done
echo "descriptions in markup's characters reached a service that reads markup and one that does not as their text"
