#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as its "Exit" does, here in the middle of a pass of
# 100,000 changes: the pass ends its transaction itself (committed, or rolled back), so that the
# store holds the whole pass or none of it with no journal left to recover, passes SQLite's
# integrity check, and the lock and the socket are gone; the exit status is 0.
source "$(dirname "$0")/common.sh"
command -v inotifywait >/dev/null || { echo "SKIP: inotifywait is not installed (Debian inotify-tools)"; exit 77; }

links=100000
folder=$(dirname "$store")
printf 'grown' >"$work/watched.txt"
for signal in TERM INT HUP; do
    rm -f "$store"
    make_store 6
    # Every link names the same file, which grew since: each is one change of the pass.
    sqlite3 "$store" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $links)
        INSERT INTO link SELECT 'Link ' || i, '$work/watched.txt', '1', '01/01/26 00:00:00' FROM n"
    # The pass keeps the links' pages as they were in the journal as it refreshes them: a journal
    # past a few pages is the pass's (the start's trial of the writes keeps a few pages only),
    # and it goes as the pass's transaction ends.
    rm -f "$work/events" && mkfifo "$work/events"
    setsid inotifywait -m -q -e create,modify --format '%f' "$folder" >"$work/events" &
    groups+=($!)
    exec 4<"$work/events"
    start_program
    while :; do
        read -r -t 30 changed <&4 || { echo "SIG$signal: no pass began" >&2; exit 1; }
        [ "$changed" = "data.mdb-journal" ] &&
            [ "$(stat -c %s "$folder/$changed" 2>/dev/null || echo 0)" -gt 262144 ] && break
    done
    kill "-$signal" "$(pgrep -s "$pid" -x morvick-viewer)"
    exec 4<&-
    wait_for_exit
    [ "$status" = 0 ] || { echo "SIG$signal during a pass: the program ended with status $status" >&2; cat "$work/program.log" >&2; exit 1; }
    leftovers=$(ls -A "$folder" | grep -vx "data.mdb" || true)
    [ -z "$leftovers" ] || { echo "SIG$signal: beside the store: $leftovers" >&2; exit 1; }
    [ "$(query "PRAGMA integrity_check")" = ok ] || { echo "SIG$signal: $(query "PRAGMA integrity_check")" >&2; exit 1; }
    logged=$(query "SELECT count(*) FROM updates")
    refreshed=$(query "SELECT count(*) FROM link WHERE dato = '5'")
    { [ "$logged $refreshed" = "0 0" ] || [ "$logged $refreshed" = "$links $links" ]; } ||
        { echo "SIG$signal: half a pass: $logged changes logged, $refreshed lengths refreshed" >&2; exit 1; }
    runtime=$(ls -A "$XDG_RUNTIME_DIR" | grep "^morvick-viewer-" || true)
    [ -z "$runtime" ] || { echo "SIG$signal: left in the runtime folder: $runtime" >&2; exit 1; }
    echo "SIG$signal during a pass: $logged of $links changes logged, status 0, nothing left behind"
done
