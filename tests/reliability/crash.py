"""kill -9 during a pass that logs 1,000 changes, the kill aimed at the moments that matter:
as the journal appears, while the pass logs, mid-write of the store, at the journal's deletion,
during the recovery from an earlier kill and at the checkpoint of a WAL. After each kill the
store passes its integrity check and holds all of the pass or none of it; a following run logs
every change exactly once. The trace of a whole pass shows every commit on the disk, synced,
before the program goes on: a crash of the machine itself, which no kill stands for, keeps it.

A kill is aimed by strace: SIGKILL on entering the n-th write (or read) of one file, so the
kill lands before that write and after every one before it. A few kills come from outside, as
kill -9 from another process the moment the journal or the WAL is written.
"""
import contextlib
import ctypes
import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import time
from collections import namedtuple

from harness import Program, Sandbox, Skip, describe_status, wait_until

LINKS = 1000


class Kill:
    """One kill of a run. target: the file's suffix after "data.mdb" ("", "-journal", "-wal");
    syscall and nth: which call of that file SIGKILL comes on; outside: kill -9 from another
    process on the first inotify event of this kind on the file; after_pass: the window is closed once the pass is
    done, so that the kill falls in what the program does at its end."""

    def __init__(self, label, target, syscall="pwrite64", nth=1, outside=0, after_pass=False):
        self.label = label
        self.target = target
        self.syscall = syscall
        self.nth = nth
        self.outside = outside
        self.after_pass = after_pass


class Crashes:
    def __init__(self, program, rounds, seed):
        self.program = program
        self.rounds = rounds
        self.random = random.Random(seed)
        self.box = Sandbox("crash")
        self.sentinel = None
        self.templates = {}
        self.counts = {}
        # The first trace of a whole pass in each journal mode, and when the program was asked
        # to end, on strace's clock.
        self.pass_traces = {}

    # --- the store of 1,000 changes --------------------------------------------------------

    def prepare(self):
        if not shutil.which("strace"):
            raise Skip("there is no strace to aim the kills")
        links = []
        for i in range(LINKS):
            length = 10 + i % 97
            path = self.box.file("watched %04d.txt" % i, length)
            links.append(("Link %d" % i, path, str(length - 1)))
        # The last link changes only before a following run: its update shows that run's pass.
        self.sentinel = self.box.file("sentinel.txt", 5)
        links.append(("Sentinel", self.sentinel, "5"))
        self.links = links
        for mode in ("DELETE", "WAL"):
            self.box.make_store(links, journal=mode)
            template = self.box.path("template-%s.mdb" % mode)
            shutil.copyfile(self.box.store, template)
            self.templates[mode] = template

    def fresh_store(self, mode):
        for name in self.box.leftovers():
            os.unlink(os.path.join(self.box.folder, name))
        shutil.copyfile(self.templates[mode], self.box.store)
        with open(self.sentinel, "wb") as out:
            out.write(b"x" * 5)

    # --- one program run -------------------------------------------------------------------

    def killed(self, kill):
        """Runs the program until the kill; says what happened."""
        if kill.outside:
            return self.killed_from_outside(kill)
        aimed = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", self.box.store + kill.target,
                 "-e", "trace=%s" % kill.syscall,
                 "-e", "inject=%s:signal=KILL:when=%d" % (kill.syscall, kill.nth)]
        with Program(self.program, self.box, "killed", wrapper=aimed) as program:
            if kill.after_pass:
                if not self.pass_done(program):
                    return "the pass did not end"
                program.ask_to_close()
            status = program.wait(8)
            if status is None:
                program.close()
                return "the kill point never came; the program was closed"
            return describe_status(status)

    def traced(self):
        """Runs the program to its end under strace, which records every call on the store's
        files; gives those calls, and the moment the program was asked to end."""
        trace = self.box.path("trace")
        with contextlib.suppress(FileNotFoundError):
            os.unlink(trace)
        recorder = ["strace", "-f", "-qq", "-ttt", "-y", "-s", "0", "-o", trace,
                    "-e", "trace=pwrite64,pread64,fdatasync,fsync,unlink"]
        with Program(self.program, self.box, "traced", wrapper=recorder) as program:
            # SQLite syncs a commit before another program can read it, where it syncs at all:
            # once the pass's changes can be read, what the program syncs of the pass is synced.
            self.pass_done(program)
            closing = time.time()
            program.close()
        return read_trace(trace), closing

    def pass_done(self, program):
        """Whether the pass committed, read while the program still runs (so no reader here
        ever recovers a journal that the program left)."""
        if program.main_window() is None:
            return False
        return wait_until(lambda: self.box.scalar("SELECT count(*) FROM updates") == LINKS, 10)

    def killed_from_outside(self, kill):
        """kill -9 from this process the moment the target file is first written or deleted."""
        watch = Inotify(self.box.folder, kill.outside)
        program = Program(self.program, self.box, "killed").start()
        try:
            name = "data.mdb" + kill.target
            deadline = time.monotonic() + 8
            while time.monotonic() < deadline and program.running():
                if name in watch.events(0.05):
                    os.kill(program.pid, signal.SIGKILL)
                    return describe_status(program.wait(5))
            program.close()
            return "the event never came; the program was closed"
        finally:
            program.kill()
            watch.close()

    # --- what the store holds --------------------------------------------------------------

    def as_left(self):
        """Integrity and content of a copy of the store with what lies beside it, so that the
        program, not this check, is the one that recovers the store itself."""
        copy = Sandbox("crash-copy")
        try:
            shutil.copyfile(self.box.store, copy.store)
            for name in self.box.leftovers():
                if not name.endswith("-shm"):
                    shutil.copyfile(os.path.join(self.box.folder, name), os.path.join(copy.folder, name))
            integrity = copy.integrity()
            logged = copy.scalar("SELECT count(*) FROM updates") if integrity == "ok" else None
            return integrity, logged
        finally:
            copy.remove()

    def leftovers(self):
        return ", ".join("%s (%d bytes)" % (name, os.path.getsize(os.path.join(self.box.folder, name)))
                         for name in self.box.leftovers()) or "nothing"

    def following_run(self, row):
        """Grows the sentinel, runs the program once to its end, and checks the log."""
        with open(self.sentinel, "ab") as out:
            out.write(b"!")
        program = Program(self.program, self.box, "following")
        with program:
            # Its start has recovered the store by the time its window shows: only then is the
            # store read from here.
            if not row.expect(program.main_window() is not None, "the following run showed no window: %s"
                              % program.output()[-400:]):
                return
            logged = wait_until(lambda: self.box.scalar(
                "SELECT count(*) FROM updates WHERE path = ?", (self.sentinel,)), 10)
            row.expect(logged, "the following run's pass logged nothing")
            status = program.close()
            row.equal(status, 0, "the following run's exit status")
        row.equal(self.box.integrity(), "ok", "integrity after the following run")
        self.check_log(row)

    def check_log(self, row):
        logged = {}
        for path, dato in self.box.query("SELECT path, dato FROM updates"):
            logged.setdefault(path, []).append(dato)
        datos = dict(self.box.query("SELECT path, dato FROM link"))
        lost = doubled = wrong = 0
        for _, path, stored in self.links:
            entries = logged.pop(path, [])
            if path == self.sentinel:
                row.equal(entries, ["5"], "the sentinel's log")
                continue
            lost += not entries
            doubled += len(entries) > 1
            length = os.path.getsize(path)
            wrong += entries[:1] not in ([], [stored]) or datos.get(path) != str(length)
        stray = sum(len(v) for v in logged.values())
        row.note("following run: %d of %d changes logged once, %d lost, %d doubled, %d stray"
                 % (LINKS - lost - doubled, LINKS, lost, doubled, stray))
        row.expect(lost == doubled == wrong == stray == 0,
                   "%d lost, %d doubled, %d with a wrong length, %d stray" % (lost, doubled, wrong, stray))
        row.equal(self.box.scalar("SELECT ny FROM temp"), "2", "the new-updates flag")

    # --- a row: kills, then a following run ------------------------------------------------

    def case(self, row, mode, kills):
        self.fresh_store(mode)
        for kill in kills:
            outcome = self.killed(kill)
            integrity, logged = self.as_left()
            holds = {0: "none of the pass", LINKS: "all of the pass"}.get(logged, "%s changes" % logged)
            row.note("%s: %s; left %s; store %s, holding %s" % (kill.label, outcome, self.leftovers(),
                                                               integrity, holds))
            row.equal(integrity, "ok", "integrity after the kill")
            row.expect(logged in (0, LINKS), "the kill left part of the pass: %s of %d" % (logged, LINKS))
        self.following_run(row)

    # --- how many calls of each kind a pass makes, measured once -----------------------------

    def calibrate(self, mode):
        """Counts the pass's writes, its end's writes and a recovery's calls from a trace."""
        self.fresh_store(mode)
        calls, closing = self.traced()
        self.pass_traces[mode] = (calls, closing)
        counts = {}
        if mode == "DELETE":
            counts["journal"] = count(calls, "pwrite64", "-journal")
            counts["store"] = count(calls, "pwrite64", "")
            # A kill half-way into the store's writes leaves a hot journal: count its recovery.
            self.fresh_store(mode)
            self.killed(Kill("", "", nth=counts["store"] // 2 + 1))
            calls, _ = self.traced()
            counts["recovery"] = count(until(calls, ("unlink", "-journal")), "pwrite64", "")
        else:
            counts["wal"] = count(calls, "pwrite64", "-wal")
            # The pass writes its WAL alone; the store is written by the checkpoint at the end.
            counts["checkpoint"] = count(calls, "pwrite64", "")
            # A pass killed after its commit leaves a WAL that the next start reads back.
            self.fresh_store(mode)
            with Program(self.program, self.box, "killed") as program:
                self.pass_done(program)
            calls, _ = self.traced()
            # Recovery reads the WAL's header, then frame by frame (a page and its 24-byte
            # frame header); a page read later for a query is a page alone.
            frames = {32, int(self.box.scalar("PRAGMA page_size")) + 24}
            first_write = until(calls, ("pwrite64", ""), ("pwrite64", "-wal"))
            counts["recovery"] = count(first_write, "pread64", "-wal", sizes=frames)
        self.counts[mode] = counts
        return counts

    # --- every commit synced before the program goes on ------------------------------------

    def synced(self, row, mode):
        """From the trace of a whole pass: with a rollback journal, the journal is synced before
        the store is first written, and the store before the journal's deletion commits; with a
        WAL, every frame written before the program was asked to end is synced by then."""
        calls, closing = self.pass_traces[mode]
        commits = [c for c in calls if c.name == "unlink" and c.path.endswith("data.mdb-journal")]
        wal_writes = [c for c in calls if c.name == "pwrite64" and c.path.endswith("data.mdb-wal")]
        row.note("the pass's trace: %d calls on the store's files, %d of them syncs; %s"
                 % (len(calls), sum(c.name in SYNCS for c in calls),
                    "%d commits by the journal's deletion" % len(commits) if mode == "DELETE"
                    else "%d WAL writes" % len(wal_writes)))
        if mode == "DELETE":
            row.expect(commits, "the pass committed nothing that the trace shows")
            for problem in unsynced_journal_commits(calls):
                row.expect(False, problem)
        else:
            row.expect(wal_writes, "the pass wrote no WAL that the trace shows")
            for problem in unsynced_wal_frames(calls, closing):
                row.expect(False, problem)

    def plans(self, mode):
        c = self.counts[mode]
        points = self.points
        if mode == "DELETE":
            half = Kill("mid-write of the store, before write %d of %d" % (c["store"] // 2 + 1, c["store"]),
                        "", nth=c["store"] // 2 + 1)
            yield "as the journal appears, before its first write", [Kill("killed", "-journal")]
            for k in points(c["journal"], first=2):
                yield "while the pass logs, before journal write %d of %d" % (k, c["journal"]), \
                    [Kill("killed", "-journal", nth=k)]
            for k in points(c["store"]):
                yield "mid-write of the store, before write %d of %d" % (k, c["store"]), [Kill("killed", "", nth=k)]
            yield "just before the journal's deletion, the commit", \
                [Kill("killed", "-journal", syscall="unlink")]
            for k in points(c["recovery"]):
                yield "during recovery, before recovery write %d of %d" % (k, c["recovery"]), \
                    [half, Kill("recovery killed", "", nth=k)]
            r = max(c["recovery"] // 2, 1)
            yield "a killed recovery, killed again in its own recovery", \
                [half, Kill("recovery killed", "", nth=r), Kill("second recovery killed", "", nth=max(r // 2, 1))]
            for i in range(self.rounds):
                yield "kill -9 from outside as the journal is first written (%d)" % (i + 1), \
                    [Kill("killed", "-journal", outside=Inotify.IN_MODIFY)]
                yield "kill -9 from outside as the journal is deleted (%d)" % (i + 1), \
                    [Kill("killed", "-journal", outside=Inotify.IN_DELETE)]
        else:
            yield "as the WAL first grows, before its header", [Kill("killed", "-wal")]
            for k in points(c["wal"], first=2):
                yield "while the pass logs, before WAL write %d of %d" % (k, c["wal"]), [Kill("killed", "-wal", nth=k)]
            for k in points(c["checkpoint"]):
                yield "checkpoint at the end, before store write %d of %d" % (k, c["checkpoint"]), \
                    [Kill("killed", "", nth=k, after_pass=True)]
            yield "just before the WAL's deletion at the end", \
                [Kill("killed", "-wal", syscall="unlink", after_pass=True)]
            first = Kill("killed after the commit, in the checkpoint", "", nth=max(c["checkpoint"] // 2, 1),
                         after_pass=True)
            for k in points(c["recovery"]):
                yield "during recovery, before WAL read %d of %d" % (k, c["recovery"]), \
                    [first, Kill("recovery killed", "-wal", syscall="pread64", nth=k)]
            for i in range(self.rounds):
                yield "kill -9 from outside as the WAL is first written (%d)" % (i + 1), \
                    [Kill("killed", "-wal", outside=Inotify.IN_MODIFY)]

    def points(self, total, first=1):
        """Call numbers from first to total: some evenly apart, the ends among them, and one
        drawn at random, so that runs over time reach other calls too."""
        if total < first:
            return []
        n = min(3 * self.rounds, total - first + 1)
        chosen = {first + round(i * (total - first) / max(n - 1, 1)) for i in range(n)}
        chosen.add(self.random.randint(first, total))
        return sorted(chosen)


TRACE_LINE = re.compile(
    r'^\d+\s+(?:(\d+\.\d+)\s+)?(\w+)\((?:\d+<([^>]*)>(?:, ""(?:\.\.\.)?, (\d+))?|"([^"]*)")')
SYNCS = ("fsync", "fdatasync")

# One call of a trace: the syscall, the file's path, the bytes it names, and when it began.
Call = namedtuple("Call", "name path size at")


def read_trace(trace):
    """The calls of a trace made with -y -s 0, and -ttt for their moments."""
    calls = []
    with open(trace, errors="replace") as lines:
        for line in lines:
            match = TRACE_LINE.match(line)
            if match:
                calls.append(Call(match.group(2), match.group(3) or match.group(5), int(match.group(4) or 0),
                                  float(match.group(1) or 0)))
    return calls


def count(calls, syscall, suffix, sizes=None):
    return sum(1 for c in calls if c.name == syscall and c.path.endswith("data.mdb" + suffix)
               and (sizes is None or c.size in sizes))


def until(calls, *marks):
    """The calls before the first that matches one of the (syscall, suffix) marks."""
    for i, c in enumerate(calls):
        if any(c.name == syscall and c.path.endswith("data.mdb" + suffix) for syscall, suffix in marks):
            return calls[:i]
    return calls


def unsynced_journal_commits(calls):
    """What a rollback journal's trace leaves unsynced: the store written while the journal's
    last writes are not on the disk, or the journal deleted (the commit) while the store's are
    not."""
    problems = []
    journal_dirty = store_dirty = False
    for c in calls:
        journal = c.path.endswith("data.mdb-journal")
        store = c.path.endswith("data.mdb")
        if c.name == "pwrite64" and journal:
            journal_dirty = True
        elif c.name == "pwrite64" and store:
            if journal_dirty:
                problems.append("the store was written before the journal's writes were synced")
            journal_dirty = False  # said once for each run of writes
            store_dirty = True
        elif c.name in SYNCS:
            journal_dirty = journal_dirty and not journal
            store_dirty = store_dirty and not store
        elif c.name == "unlink" and journal:
            if store_dirty:
                problems.append("a commit deleted the journal before the store's writes were synced")
            store_dirty = journal_dirty = False
    return sorted(set(problems))


def unsynced_wal_frames(calls, closing):
    """WAL writes made before the program was asked to end and not synced by then."""
    last_write = last_sync = None
    for c in calls:
        if c.at >= closing or not c.path.endswith("data.mdb-wal"):
            continue
        if c.name == "pwrite64":
            last_write = c
        elif c.name in SYNCS:
            last_sync = c
    if last_write and (last_sync is None or last_sync.at < last_write.at):
        return ["the WAL's last commit was not synced %.1f s after it was written, when the program was "
                "asked to end" % (closing - last_write.at)]
    return []


class Inotify:
    """Which files of a folder had an event of one kind, through Linux's inotify."""

    IN_MODIFY = 0x2
    IN_DELETE = 0x200

    def __init__(self, folder, kind):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), kind) < 0:
            raise Skip("inotify is not at hand")

    def events(self, seconds):
        names = set()
        if select.select([self.fd], [], [], seconds)[0]:
            events = os.read(self.fd, 65536)
            offset = 0
            while offset < len(events):
                _, _, _, length = struct.unpack_from("iIII", events, offset)
                names.add(events[offset + 16:offset + 16 + length].rstrip(b"\0").decode())
                offset += 16 + length
        return names

    def close(self):
        os.close(self.fd)


def run(program, table):
    rounds = max(int(os.environ.get("MORVICK_RELIABILITY_ROUNDS", "1")), 1)
    seed = int(os.environ.get("MORVICK_RELIABILITY_SEED", random.randrange(1 << 30)))
    print("   kill points drawn with MORVICK_RELIABILITY_SEED=%d" % seed)
    crashes = Crashes(program, rounds, seed)
    try:
        crashes.prepare()
        for mode, name in (("DELETE", "rollback journal"), ("WAL", "WAL")):
            if not table.may_run(name + ": "):
                continue  # the part of the other journal mode
            counts = crashes.calibrate(mode)
            print("   a pass of %d changes with a %s: %s" % (LINKS, name, ", ".join(
                "%d %s calls" % (v, k) for k, v in counts.items())), flush=True)
            table.run("%s: every commit synced before the program goes on" % name, crashes.synced, mode)
            for label, kills in crashes.plans(mode):
                table.run("%s: %s" % (name, label), crashes.case, mode, kills)
    finally:
        crashes.box.remove()
