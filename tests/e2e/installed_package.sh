#!/usr/bin/env bash
# The Debian package installs with apt-get, the program starts from its installed menu entry and
# shows its main window, and the package removes cleanly. $1: the package file. Needs root or
# sudo; says so and passes where neither is at hand.
set -euo pipefail
deb=$(realpath "$1")
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
else
    echo "skipped: installing a package needs root or sudo"
    exit 0
fi
entry=/usr/share/applications/example.taskerel.MorvickViewer.desktop
remove() { DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove -y -qq morvick-viewer >/dev/null; }

DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap remove EXIT
[ -f "$entry" ] || { echo "no menu entry at $entry" >&2; exit 1; }
[ -f /usr/share/icons/hicolor/48x48/apps/example.taskerel.MorvickViewer.png ]
# The program as the menu starts it: the entry's command line.
command=$(sed -n 's/^Exec=//p' "$entry")
program=$(command -v "${command%% *}")
[ "$program" = /usr/bin/morvick-viewer ] || { echo "the entry starts '$program'" >&2; exit 1; }

(
    source "$(dirname "$0")/common.sh" "$program"
    start_program
    window wait "Morvick Viewer V3.0" 15 >/dev/null
    wait_for "SELECT ny FROM temp" 5 1
    window close "Morvick Viewer V3.0"
    wait_for_exit
    [ "$status" = "0" ] || { echo "the installed program ended with status $status" >&2; exit 1; }
)
trap - EXIT
remove
[ ! -e /usr/bin/morvick-viewer ] && [ ! -e "$entry" ] || { echo "the package left files behind" >&2; exit 1; }
echo "the package installed, its program started from the menu entry and showed its window, and it was removed"
