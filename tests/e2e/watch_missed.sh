#!/usr/bin/env bash
# "Notice changes at once" on does not take the place of the schedule: a file on a FUSE mount
# whose write goes behind it, which the watch cannot see and whose poll is an hour away, is
# logged by the pass of 14:00:00 (the clock starting at 13:59:52, a check every 2 hours), once,
# while a change in a watched folder is logged at once.
source "$(dirname "$0")/common.sh"
for tool in faketime bindfs fusermount3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ "$(id -u)" = 0 ] && [ -e /dev/fuse ] || { echo "SKIP: mounting FUSE needs root and /dev/fuse"; exit 77; }
mkdir -p "$work/behind" "$work/fuse" "$work/local"
bindfs "$work/behind" "$work/fuse" || { echo "SKIP: bindfs cannot mount here"; exit 77; }
trap 'fusermount3 -u "$work/fuse" 2>/dev/null; end_groups; rm -rf "$work"' EXIT

make_store 4
printf 'polled\n' >"$work/behind/polled.log"
printf 'local\n' >"$work/local/local.log"
add_link "Behind the mount" "$work/fuse/polled.log" 7
add_link "Watched" "$work/local/local.log" 6
"$program" --set watch=on --set poll-seconds=3600 >/dev/null

export FAKETIME_DONT_FAKE_MONOTONIC=1
start_program faketime "$(date +%F) 13:59:52"
began=$SECONDS
window wait "Morvick Viewer V3.0" 15 >/dev/null
said() { grep -qF "Linked files cannot be watched for changes (a fuse filesystem): 1 link is polled every 3600 s instead." "$work/program.log"; }
until said; do
    [ $((SECONDS - began)) -lt 6 ] || { echo "the poll was not said: $(cat "$work/program.log")" >&2; exit 1; }
    sleep 0.05
done
printf 'behind the mount\n' >>"$work/behind/polled.log"
printf 'more\n' >>"$work/local/local.log"
wait_for "SELECT group_concat(desc) FROM updates" 4 "Watched"
elapsed=$((SECONDS - began))
[ $elapsed -lt 7 ] || { echo "the watched change came $elapsed s after the start" >&2; exit 1; }
# Until 8 s after the start it is still before 14:00:00 on the program's clock.
stays "SELECT count(*) FROM updates" $((7 - elapsed)) 1 || { echo "the polled file was logged before 14:00:00" >&2; exit 1; }
wait_for "SELECT group_concat(desc) FROM updates" 12 "Watched,Behind the mount"
stays "SELECT count(*) FROM updates" 2 2
window close "Morvick Viewer V3.0"
wait_for_exit
echo "the 14:00:00 pass logged what the watch could not see, once"
