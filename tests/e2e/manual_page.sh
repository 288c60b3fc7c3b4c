#!/usr/bin/env bash
# The manual page as man shows it: no warning of the formatter, and what a user looks it up
# for: how the program ends, what of the environment it reads, and the files it keeps.
# $1: the page (gzipped, as installed).
set -euo pipefail
page=$1
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$page" 2>"$warnings")
[ ! -s "$warnings" ] || { echo "man warns about $page:" >&2; cat "$warnings" >&2; exit 1; }
for heading in "EXIT STATUS" ENVIRONMENT FILES; do
    grep -qx "$heading" <<<"$text" || { echo "the manual page has no $heading" >&2; exit 1; }
done
for word in XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM \
    '$XDG_DATA_HOME/taskerel/morvick30/data.mdb' \
    '$XDG_CONFIG_HOME/autostart/example.taskerel.MorvickViewer.desktop' \
    '$XDG_RUNTIME_DIR/morvick-viewer-KEY.lock' '$XDG_RUNTIME_DIR/morvick-viewer-KEY'; do
    grep -qF -- "$word" <<<"$text" || { echo "the manual page does not name $word" >&2; exit 1; }
done
