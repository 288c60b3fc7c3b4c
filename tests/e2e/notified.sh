#!/bin/sh
# Run by the notification daemon for each notification that its desktop entry picks out: notes
# the notification's id, desktop entry, summary and body, then a line "--".
printf '%s\n%s\n%s\n%s\n--\n' "$DUNST_ID" "$DUNST_DESKTOP_ENTRY" "$DUNST_SUMMARY" "$DUNST_BODY" \
    >>"$SESSION_LOGS/notified"
