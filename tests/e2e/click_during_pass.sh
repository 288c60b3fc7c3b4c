#!/usr/bin/env bash
# A pass that waits for a store another program holds; a click on "View Updates" that falls
# then waits too. Once the other program lets go, the pass logs its change and raises the flag,
# and only then is the click handled, once: the flag is down again, the main window is hidden
# and the Updates window shows.
source "$(dirname "$0")/viewers_common.sh"

make_store 6
printf 'ten bytes!' >"$work/news.txt"
printf 'changed before the start' >"$work/early.txt"
add_link "Board news" "$work/news.txt" 10
add_link "Early" "$work/early.txt" 1

start_program
window wait "Morvick Viewer V3.0" 15 >/dev/null
wait_for "SELECT count(*) FROM updates" 5 1  # the first pass after the start logs the early change alone
printf 'three' >"$work/news.txt"

# The other program takes the store's write lock and keeps it until the check lets it go (a
# minute at most), which it does once both clicks have fallen: well within the 5 s that a pass
# waits for the store, counted from "Update Now".
sqlite3 "$store" >"$work/holder.log" 2>&1 <<SQL &
BEGIN IMMEDIATE;
.shell touch '$work/held'
.shell i=0; while [ ! -e '$work/let go' ] && [ \$i -lt 1200 ]; do sleep 0.05; i=\$((i + 1)); done
COMMIT;
SQL
holder=$!
while [ ! -f "$work/held" ]; do sleep 0.05; done

# "Update Now": the pass waits for the store; then "View Updates", while it waits.
press "Morvick Viewer V3.0" "Update Now" "View Updates"
kill -0 "$holder" 2>/dev/null || fail "the other program let go before the clicks"
[ "$(windows_titled "Updates")" = 0 ] || fail "the click was handled inside the pass"
[ "$(query "SELECT count(*) FROM updates")" = 1 ] || fail "the pass did not wait for the store"
touch "$work/let go"
wait "$holder"

wait_for "SELECT count(*) FROM updates" 10 2
window wait "Updates" 10 >/dev/null
wait_for "SELECT ny FROM temp" 5 1
[ "$(windows_titled "Morvick Viewer V3.0")" = 0 ] || fail "the main window is still shown"
one_updates_window() { [ "$(windows_titled "Updates")" = 1 ]; }
holds 1 one_updates_window || fail "the Updates window is not shown once"
[ "$(query "SELECT ny FROM temp")" = "1" ] || fail "the flag went up again"
echo "the click waited for the pass, which waited for the store; then it was handled once"
