#!/usr/bin/env bash
# "Notice changes at once" on, against what folders and links do to a watch: a folder deleted and
# made again, a folder renamed away and back, a folder reached through a symbolic link, a folder
# of 100,000 files changing at once (more events than the kernel keeps), a FIFO and a device
# linked, and the system's limit of watches reached half-way (in a user namespace of its own,
# whose limit is the check's, so that no other program loses a watch). Nothing blocks: the main
# window answers throughout; nothing is logged twice; nothing is lost.
source "$(dirname "$0")/common.sh"
main="Morvick Viewer V3.0"
count() { query "SELECT count(*) FROM updates"; }
logged() { query "SELECT group_concat(desc, ',') FROM (SELECT desc FROM updates ORDER BY rowid)"; }
append() { printf '%s\n' "${2:-more}" >>"$1"; }
# The main window answers: a press of "Update Now" through the accessibility bus is taken, and
# its pass logs what the watch has not yet.
answers() { press "$main" "Update Now"; }

make_store 7
f=$work/f
mkdir -p "$f/again" "$f/moved" "$f/real" "$f/many" "$f/odd"
append "$f/again/a.log" a
append "$f/moved/m.log" m
append "$f/real/r.log" r
ln -s "$f/real" "$f/alias"
mkfifo "$f/odd/fifo"
for name in again/a moved/m real/r; do
    add_link "${name#*/}" "$f/$name.log" 2
done
add_link "through the alias" "$f/alias/r.log" 2
add_link "fifo" "$f/odd/fifo" 0
add_link "device" /dev/null 0
# 100,000 files, ten of them linked.
python3 - "$f/many" <<'PY'
import os, sys
for i in range(100000):
    with open(os.path.join(sys.argv[1], "n%d.txt" % i), "w") as file:
        file.write("x")
PY
for i in 0 11111 22222 33333 44444 55555 66666 77777 88888 99999; do add_link "n$i" "$f/many/n$i.txt" 1; done
"$program" --set watch=on --set poll-seconds=5 >/dev/null

start_program
window wait "$main" 15 >/dev/null
is() { [ "$(eval "$1")" = "$2" ]; }
expect() {  # $1: what; $2: seconds; $3: the logged descriptions, in order
    wait_until "$2" is logged "$3" || { echo "$1: logged '$(logged)', not '$3'" >&2; exit 1; }
    echo "$1: logged as it should"
}
# The first pass logs nothing: every stored length is the file's.
stays "SELECT count(*) FROM updates" 2 0

# Deleted and made again: watched again through the folder above, its new file logged.
rm -r "$f/again"
mkdir "$f/again"
append "$f/again/a.log" "back with more"
expect "a folder deleted and made again" 8 "a"
append "$f/again/a.log"
expect "and watched again after" 8 "a,a"

# Renamed away: its link is missing and its file there is no link's; back, it is watched again.
mv "$f/moved" "$f/elsewhere"
append "$f/elsewhere/m.log"
grep_said() { grep -qF "$1" "$work/program.log"; }
wait_until 8 grep_said "A linked file is missing: m ($f/moved/m.log)" ||
    { echo "the renamed folder's link was not told missing: $(cat "$work/program.log")" >&2; exit 1; }
stays "SELECT count(*) FROM updates" 2 2
mv "$f/elsewhere" "$f/moved"
expect "a folder renamed away and back" 8 "a,a,m"

# Through a symbolic link: one watch for both names, each link logged once.
append "$f/real/r.log"
expect "a folder through a symbolic link" 8 "a,a,m,r,through the alias"

# The FIFO and the device are never opened: a writer to the FIFO finds no reader.
touch "$f/odd/fifo"
python3 - "$f/odd/fifo" <<'PY'
import errno, os, sys
try:
    os.close(os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK))
    sys.exit("the program opened the FIFO")
except OSError as error:
    if error.errno != errno.ENXIO:
        raise
PY
answers
stays "SELECT count(*) FROM updates" 1 5

# 100,000 files at once: more events than the kernel keeps; a pass over every link logs the ten,
# once each, and the window answers meanwhile.
python3 - "$f/many" <<'PY'
import os, sys
for i in range(100000):
    with open(os.path.join(sys.argv[1], "n%d.txt" % i), "a") as file:
        file.write("y")
PY
answers
many=a,a,m,r,through\ the\ alias$(for i in 0 11111 22222 33333 44444 55555 66666 77777 88888 99999; do printf ',n%s' $i; done)
expect "100,000 files changing at once" 15 "$many"
stays "SELECT count(*) FROM updates" 3 15
window close "$main"
wait_for_exit

# The limit of watches reached half-way: in a user namespace whose limit is 3, the first folders
# are watched and the rest polled (Qt may take a watch of its own), which standard error says;
# both kinds are logged.
limited() {
    unshare --user --map-root-user sh -c \
        'echo 3 > /proc/sys/user/max_inotify_watches || exit 77; exec "$@"' sh "$@"
}
if ! limited true 2>/dev/null; then
    echo "SKIP: no user namespace with a limit of its own here"
    exit 0
fi
sqlite3 "$store" "DELETE FROM link; DELETE FROM updates;"
for i in 1 2 3 4 5 6; do
    mkdir -p "$f/limit$i"
    append "$f/limit$i/l.log" l
    add_link "limit$i" "$f/limit$i/l.log" 2
done
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 setsid unshare --user --map-root-user sh -c \
    'echo 3 > /proc/sys/user/max_inotify_watches && exec "$0"' "$program" >"$work/program.log" 2>&1 &
pid=$!
window wait "$main" 15 >/dev/null
said_limit() {
    grep -qE "^Linked files cannot be watched for changes \(the system's limit of watches is reached \(fs.inotify.max_user_watches\)\): [3-6] links are polled every 5 s instead.$" "$work/program.log"
}
wait_until 10 said_limit || { echo "the limit was not said: $(cat "$work/program.log")" >&2; exit 1; }
append "$f/limit1/l.log"
expect "a watched folder, below the limit" 8 "limit1"
append "$f/limit6/l.log"
expect "a polled folder, past the limit" 12 "limit1,limit6"
window close "$main"
wait_for_exit
echo "nothing blocked, nothing was logged twice, nothing was lost"
