"""A full disk during a pass: the store on a small file system made for the table (a tmpfs of
1 MiB, mounted as root), filled up to a few free bytes before a pass that logs 300 changes.
At every level the program lives on with its main window alone, says on standard error why the
pass stopped, once for a pass that stopped and never for one that did not, leaves no journal
and a sound store that holds each change with its new length or neither; once the space is
back, "Update Now" logs every change exactly once. A store in WAL mode that the program starts
on when the disk is full already is refused in the words of a full disk, and left byte for byte.
"""
import errno
import os
import shutil
import subprocess

from harness import MAIN_SIZE, Program, Sandbox, Skip, close_window, wait_until

LINKS = 300
# Free space when the pass begins, in KiB: from none to more than the pass needs.
LEVELS = [0, 4, 8, 12, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 128, 256]


class SmallDisk:
    def __init__(self, box):
        self.box = box
        self.mount = box.data
        self.filler = os.path.join(self.mount, "filler")
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", self.mount],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise Skip("no small file system could be mounted here (%s); this table needs root"
                       % (result.stderr.strip() or "mount failed"))
        os.makedirs(box.folder)

    def free(self):
        facts = os.statvfs(self.mount)
        return facts.f_bavail * facts.f_frsize

    def fill(self, leave):
        """Fills the file system, then frees `leave` bytes again."""
        filler = os.open(self.filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        try:
            for chunk in (1 << 16, 4096, 1):
                try:
                    while os.write(filler, b"\0" * chunk):
                        pass
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
            size = os.lseek(filler, 0, os.SEEK_END)
            os.ftruncate(filler, max(size - leave, 0))
        finally:
            os.close(filler)

    def empty(self):
        if os.path.exists(self.filler):
            os.unlink(self.filler)

    def unmount(self):
        subprocess.run(["umount", "-l", self.mount])


def level_case(row, program, disk, box, links, template, kib):
    disk.empty()
    for name in box.leftovers():
        os.unlink(os.path.join(box.folder, name))
    shutil.copyfile(template, box.store)
    disk.fill(kib * 1024)
    row.note("%d KiB free as the pass begins" % (disk.free() // 1024))
    logged = "SELECT count(*) FROM updates"
    with Program(program, box) as running:
        if not row.expect(running.main_window() is not None, "no main window: %s" % running.output()[-300:]):
            return
        ended = wait_until(lambda: running.pass_reports() or box.scalar(logged) == LINKS, 8)
        reports = running.pass_reports()
        stopped = box.scalar(logged) != LINKS
        row.note("the pass %s" % (("stopped: " + " | ".join(reports)) if reports else
                                  "logged all %d changes" % LINKS if ended else
                                  "stopped with %s changes logged and said nothing" % box.scalar(logged)))
        row.expect(running.running(), "the program ended: %s" % running.output()[-300:])
        # A pass that stopped says so once; one that logged everything says nothing.
        row.equal(len(reports), 1 if stopped else 0, "what standard error says of the pass, in lines")
        row.expect(all("full" in line for line in reports), "the cause is not the full disk")
        row.equal([size for _, size in running.windows()], [MAIN_SIZE], "the windows on the screen")
        row.equal(box.leftovers(), [], "what lies beside the store")
        row.equal(box.integrity(), "ok", "integrity on the full disk")
        check_each_change(row, box, links, allow_unlogged=True)

        disk.empty()
        running.click_update_now()
        done = wait_until(lambda: box.scalar(logged) == LINKS, 10)
        row.expect(done, "after the space came back, %s changes are logged" % box.scalar(logged))
        row.equal(running.pass_reports(), reports, "what standard error says once the space is back")
        status = running.close()
    row.equal(status, 0, "the exit status")
    row.equal(box.leftovers(), [], "what lies beside the store at the end")
    row.equal(box.integrity(), "ok", "integrity at the end")
    check_each_change(row, box, links, allow_unlogged=False)
    row.note("once the space was back: %d changes logged, each once" % box.scalar(logged))


def wal_store_at_the_start(row, program, disk, box, template):
    """The first touch of a WAL store makes its shared memory file, which the full disk refuses;
    SQLite calls that a disk I/O error, the operator is told the disk is full."""
    disk.empty()
    for name in box.leftovers():
        os.unlink(os.path.join(box.folder, name))
    shutil.copyfile(template, box.store)
    with open(box.store, "rb") as store:
        before = store.read()
    disk.fill(0)
    with Program(program, box) as running:
        shown = wait_until(lambda: next((window for window, size in running.windows() if size != MAIN_SIZE),
                                        None if running.running() else -1), 20)
        said = " ".join(line for line in running.output().splitlines() if line.strip())
        row.note("standard error: %s" % said)
        row.expect("cannot be used: the disk is full." in said, "the words are not those of a full disk")
        row.expect(shown is not None and shown > 0, "no message box")
        if shown and shown > 0:
            close_window(shown)
        status = running.wait(10)
    row.equal(status, 1, "the exit status")
    with open(box.store, "rb") as store:
        row.expect(store.read() == before, "the store was changed")
    row.note("beside the store, as SQLite left them: %s" % (box.leftovers() or "nothing"))


def check_each_change(row, box, links, allow_unlogged):
    """Each link logged at most once, with its old length; refreshed exactly when logged."""
    logged = {}
    for path, dato in box.query("SELECT path, dato FROM updates"):
        logged.setdefault(path, []).append(dato)
    datos = dict(box.query("SELECT path, dato FROM link"))
    for _, path, stored in links:
        entries = logged.get(path, [])
        refreshed = datos[path] == str(os.path.getsize(path))
        if entries == [stored] and refreshed:
            continue
        if allow_unlogged and not entries and datos[path] == stored:
            continue
        row.expect(False, "%s: logged %r, stored length %s" % (os.path.basename(path), entries, datos[path]))
        return


def run(program, table):
    box = Sandbox("disk")
    files = Sandbox("disk-files")
    disk = None
    try:
        disk = SmallDisk(box)
        links = [("Link %d" % i, files.file("watched %d.txt" % i, 20 + i % 50), str(10 + i % 50))
                 for i in range(LINKS)]
        files.make_store(links)
        template = files.path("template.mdb")
        shutil.copyfile(files.store, template)
        for kib in LEVELS:
            table.run("%d KiB free" % kib, level_case, program, disk, box, links, template, kib)
        files.make_store(links, journal="WAL")
        wal_template = files.path("template-wal.mdb")
        shutil.copyfile(files.store, wal_template)
        table.run("a WAL store, the disk full at the start", wal_store_at_the_start, program, disk, box,
                  wal_template)
    finally:
        if disk:
            disk.unmount()
        box.remove()
        files.remove()
