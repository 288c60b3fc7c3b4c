"""Two copies of the program on one store, and another program that edits, appends and deletes
links while the program runs: every change is logged exactly once, by whichever pass comes
first, and nothing else is logged: no update for a deleted link, none doubled because a pass
worked on the table as it stood before another program's commit.
"""
import os
import random
import sqlite3
import threading
import time

from harness import LINK_TID, Program, Sandbox, wait_until


class Store:
    """The sandbox's store as the table's other program sees it: plain SQL, one commit a step."""

    def __init__(self, box):
        self.box = box
        self.serial = 0

    def sql(self, statement, args=()):
        db = sqlite3.connect(self.box.store, timeout=10, isolation_level=None)
        try:
            db.execute(statement, args)
        finally:
            db.close()

    def link(self, desc, length, stored):
        """A new watched file and its link; gives the path."""
        self.serial += 1
        path = self.box.file("watched %d.txt" % self.serial, length)
        self.sql("INSERT INTO link VALUES (?, ?, ?, ?)", (desc, path, str(stored), LINK_TID))
        return path

    def sentinel(self):
        """A link whose file never changes: every pass looks at it and logs nothing."""
        path = self.box.file("sentinel.txt", 8)
        self.sql("INSERT INTO link VALUES ('Sentinel', ?, '8', ?)", (path, LINK_TID))
        return path

    def links(self):
        return self.box.query("SELECT rowid, Desc, path, dato FROM link ORDER BY rowid")

    def log(self):
        return self.box.query("SELECT desc, path, dato FROM updates ORDER BY rowid")

    def logged(self, path):
        return self.box.scalar("SELECT count(*) FROM updates WHERE path = ?", (path,))


def grow(path):
    with open(path, "ab") as out:
        out.write(b"+")


def expect_log(row, store, expected):
    """expected: (desc, path, old length) of each change, in any order; nothing else logged."""
    log = store.log()
    row.note("%d changes logged" % len(log))
    missing = [e for e in expected if log.count(e) == 0]
    doubled = [e for e in expected if log.count(e) > 1]
    stray = [entry for entry in log if entry not in expected]
    row.expect(not missing, "%d changes not logged, as %s" % (len(missing), missing[:2]))
    row.expect(not doubled, "%d changes logged more than once, as %s" % (len(doubled), doubled[:2]))
    row.expect(not stray, "%d stray updates, as %s" % (len(stray), stray[:2]))
    for _, _, path, dato in store.links():
        if os.path.exists(path) and dato != str(os.path.getsize(path)):
            row.expect(False, "%s keeps the length %s" % (os.path.basename(path), dato))
            break


def pass_of(program, store, row):
    """Runs an "Update Now" of the copy and waits for its pass: a new changed link at the end
    of the table shows it, since a pass works on the table as it stands when it begins."""
    desc = "Marker %d" % (store.serial + 1)
    marker = store.link(desc, 4, 3)
    program.click_update_now()
    done = wait_until(lambda: store.logged(marker), 5)
    row.expect(done, "the pass of %s did not log its marker" % program.name)
    return (desc, marker, "3")


def start(executable, box, name):
    """A copy of the program under strace, which notes its every look at a file: a pass looks at
    each link's file once it has the write lock and has read the links, so the looks at the
    sentinel's file show each pass that has run, one that logs nothing too."""
    looks = box.path(name + ".looks")
    # Two copies on one store: the second would otherwise hand over to the first and end.
    program = Program(executable, box, name, arguments=["--new-instance"],
                      wrapper=["strace", "-f", "-qq", "--seccomp-bpf", "-e", "signal=none",
                               "-e", "trace=%stat,%lstat,%fstat,statx", "-s", "4096", "-o", looks])
    program.looks = looks
    return program.start()


def looks_at(program, path):
    """How many times the program has looked at the file so far."""
    try:
        with open(program.looks, errors="replace") as trace:
            return sum('"%s"' % path in line for line in trace)
    except FileNotFoundError:
        return 0


def passes_looked(row, sentinel, *programs, since=None):
    """Waits until each program's passes have looked at the sentinel more often than they had
    (since: the looks counted before, none if not given): each has run a pass since."""
    since = since or [0] * len(programs)
    done = wait_until(lambda: all(looks_at(p, sentinel) > n for p, n in zip(programs, since)), 10)
    return row.expect(done, "no pass of %s looked at its links" % " or ".join(
        p.name for p, n in zip(programs, since) if looks_at(p, sentinel) <= n))


def finish(row, *programs):
    for program in programs:
        status = program.close()
        row.equal(status, 0, "the exit status of %s" % program.name)
        row.equal(program.pass_reports(), [], "what %s said of its passes" % program.name)


def same_second(row, executable):
    with Sandbox("copies") as box:
        store = Store(box)
        box.make_store()
        expected = [("Link %d" % i, store.link("Link %d" % i, 20 + i % 7, 1), "1") for i in range(1000)]
        sentinel = store.sentinel()
        a, b = start(executable, box, "copy A"), start(executable, box, "copy B")
        try:
            row.expect(a.main_window() and b.main_window(), "a copy showed no main window")
            # Each has read its links under the lock; the close waits for the passes to end.
            if passes_looked(row, sentinel, a, b):
                row.note("both copies started at once; their first passes ran in the same second")
            finish(row, a, b)
        finally:
            a.kill()
            b.kill()
        expect_log(row, store, expected)
        row.equal(box.integrity(), "ok", "integrity")


def turn_by_turn(row, executable):
    with Sandbox("copies") as box:
        store = Store(box)
        box.make_store()
        paths = [store.link("Link %d" % i, 10, 10) for i in range(300)]
        sentinel = store.sentinel()
        a, b = start(executable, box, "copy A"), start(executable, box, "copy B")
        expected = []
        try:
            row.expect(a.main_window() and b.main_window(), "a copy showed no main window")
            # Both first passes have read the links before any of them changes; they find nothing.
            passes_looked(row, sentinel, a, b)
            for turn, first, second in ((1, a, b), (2, b, a), (3, a, b)):
                changed = paths[(turn - 1) * 100:turn * 100]
                for path in changed:
                    expected.append(("Link %d" % paths.index(path), path, str(os.path.getsize(path))))
                    grow(path)
                expected.append(pass_of(first, store, row))
                expected.append(pass_of(second, store, row))
            row.note("three turns of 100 changes, each found by one copy and then passed over by the other")
            finish(row, a, b)
        finally:
            a.kill()
            b.kill()
        expect_log(row, store, expected)
        row.equal(box.integrity(), "ok", "integrity")


def edits_appends_deletes(row, executable):
    with Sandbox("other") as box:
        store = Store(box)
        box.make_store()
        paths = [store.link("Link %d" % i, 10, 10) for i in range(100)]
        sentinel = store.sentinel()
        program = start(executable, box, "the program")
        expected = []
        try:
            row.expect(program.main_window(), "no main window")
            passes_looked(row, sentinel, program)  # its first pass, which finds nothing
            expected.append(pass_of(program, store, row))  # its links are read
            for i in range(20):  # new descriptions; half of those files also changed
                store.sql("UPDATE link SET Desc = ? WHERE path = ?", ("Renamed %d" % i, paths[i]))
                if i < 10:
                    expected.append(("Renamed %d" % i, paths[i], "10"))
                    grow(paths[i])
            for i in range(20):  # new links whose files changed since they were made
                path = store.link("Appended %d" % i, 9, 5)
                expected.append(("Appended %d" % i, path, "5"))
            for i in range(40, 60):  # deleted links whose files then change
                store.sql("DELETE FROM link WHERE path = ?", (paths[i],))
                grow(paths[i])
            for i in range(60, 80):  # changed files of links that stay
                grow(paths[i])
                expected.append(("Link %d" % i, paths[i], "10"))
            expected.append(pass_of(program, store, row))
            row.note("20 descriptions edited, 20 links appended, 20 deleted, 30 files changed between "
                     "two passes")
            finish(row, program)
        finally:
            program.kill()
        expect_log(row, store, expected)
        row.equal(box.integrity(), "ok", "integrity")


def writer_all_the_while(row, executable):
    """The other program writes all the time, while "Update Now" runs pass after pass. Each file
    changes once at most, so each may be logged once at most; every link that is left and whose
    file changed is logged, and nothing that never changed is."""
    with Sandbox("other") as box:
        store = Store(box)
        box.make_store()
        originals = [store.link("Link %d" % i, 10, 10) for i in range(200)]
        links = list(originals)
        changed, deleted, appended = set(), set(), set()
        descs = {path: {"Link %d" % i} for i, path in enumerate(originals)}
        stop = threading.Event()

        def write():
            chance = random.Random(12)
            while not stop.is_set():
                action = chance.random()
                path = chance.choice(links)
                if action < 0.3:
                    path = chance.choice(originals)
                    if path not in changed and path not in deleted:
                        grow(path)
                        changed.add(path)
                elif path in deleted:
                    pass
                elif action < 0.5:
                    desc = "Edited %d" % chance.randrange(1000)
                    descs[path].add(desc)
                    store.sql("UPDATE link SET Desc = ? WHERE path = ?", (desc, path))
                elif action < 0.6:
                    deleted.add(path)
                    store.sql("DELETE FROM link WHERE path = ?", (path,))
                else:
                    desc = "New %d" % len(appended)
                    new = store.link(desc, 4, 3)
                    descs[new] = {desc}
                    appended.add(new)
                    links.append(new)
                time.sleep(0.005)

        sentinel = store.sentinel()
        program = start(executable, box, "the program")
        writer = threading.Thread(target=write)
        try:
            row.expect(program.main_window(), "no main window")
            passes_looked(row, sentinel, program)  # its first pass, which finds nothing
            writer.start()
            for _ in range(8):
                looked = looks_at(program, sentinel)
                program.click_update_now()
                passes_looked(row, sentinel, program, since=[looked])
            stop.set()
            writer.join()
            pass_of(program, store, row)
            finish(row, program)
        finally:
            stop.set()
            program.kill()
        counts = {}
        for desc, path, _ in store.log():
            counts.setdefault(path, []).append(desc)
        row.note("the other program changed %d files, deleted %d links and appended %d while 8 passes ran"
                 % (len(changed), len(deleted), len(appended)))
        doubled = [p for p, logged in counts.items() if len(logged) > 1]
        stray = [p for p, logged in counts.items()
                 if p not in changed and p not in appended and not logged[0].startswith("Marker")]
        misnamed = [p for p, logged in counts.items() if not set(logged) <= descs.get(p, set(logged))]
        lost = [p for p in (changed | appended) - deleted if p not in counts]
        for what, paths in (("logged more than once", doubled), ("logged though never changed", stray),
                            ("logged with a description they never had", misnamed),
                            ("changed and not logged", lost)):
            row.expect(not paths, "%d links %s, as %s" % (len(paths), what,
                                                          ", ".join(os.path.basename(p) for p in paths[:3])))
        row.equal(box.integrity(), "ok", "integrity")


def run(program, table):
    table.run("two copies, their passes in the same second", same_second, program)
    table.run("two copies, their passes one after the other", turn_by_turn, program)
    table.run("another program edits, appends and deletes links between two passes", edits_appends_deletes,
              program)
    table.run("another program writes all the while passes run", writer_all_the_while, program)
