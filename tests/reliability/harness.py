"""What every table of the reliability suite shares: a virtual screen, a sandbox with a store of
its own, the real program started in it, and rows that print what they found.

Standard library only, besides the tools of the package list (Xvfb, xdotool, strace).
"""
import contextlib
import ctypes
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import xwindow  # noqa: E402  (the e2e checks' own window helper)

TITLE = "Morvick Viewer V3.0"
# The main window's client area in pixels, and the centre of its "Update Now" button (Command4),
# at the virtual screen's 9-point desktop font: 40 twips to 3 pixels.
MAIN_SIZE = (379, 178)
UPDATE_NOW = (190, 68)
NOBODY = 65534

SCHEMA = """
CREATE TABLE link (Desc TEXT, path TEXT, dato TEXT, tid TEXT);
CREATE TABLE updates (desc TEXT, path TEXT, dato TEXT, tid TEXT);
CREATE TABLE ops (SE TEXT, pou TEXT, bou TEXT);
CREATE TABLE temp (ny TEXT);
INSERT INTO ops VALUES ('0', '2', '2');
INSERT INTO temp VALUES ('1');
"""
LINK_TID = "01/01/26 00:00:00"


class Skip(Exception):
    """A row, or a whole table, that cannot run on this machine; says why."""


# --- rows ----------------------------------------------------------------------------------


class Row:
    """One case: what it found, in order, and what it expected and did not find."""

    def __init__(self, name):
        self.name = name
        self.found = []
        self.failures = []

    def note(self, text):
        self.found.append(text)

    def expect(self, condition, failure):
        if not condition:
            self.failures.append(failure)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, "%s: %r, expected %r" % (what, shorten(actual), shorten(expected)))


def shorten(value, limit=160):
    text = value if isinstance(value, str) else repr(value)
    return text if len(text) <= limit else text[:limit] + "... (%d characters)" % len(text)


class Table:
    """Runs rows one after the other and prints each as it ends. parts: (part, regular
    expression) for a table that runs as parts, each row in the one part whose expression its
    name matches; MORVICK_RELIABILITY_PART chooses the part to run."""

    def __init__(self, title, parts=()):
        self.title = title
        self.results = []
        only = os.environ.get("MORVICK_RELIABILITY_ROWS")
        skip = os.environ.get("MORVICK_RELIABILITY_SKIP")
        self.only = re.compile(only) if only else None
        self.skip = re.compile(skip) if skip else None
        self.parts = [(part, re.compile(pattern)) for part, pattern in parts]
        self.part = os.environ.get("MORVICK_RELIABILITY_PART") if self.parts else None
        if self.part is not None and self.part not in dict(self.parts):
            sys.exit("%s has no part %r; its parts: %s" % (title, self.part, ", ".join(dict(self.parts))))
        print("\n== %s%s" % (title, " (part %s)" % self.part if self.part else ""), flush=True)

    def wanted(self, name):
        if self.only and not self.only.search(name):
            return False
        return not (self.skip and self.skip.search(name))

    def may_run(self, prefix):
        """Whether rows named from this start may run: not where the part chosen names another."""
        return self.part is None or dict(self.parts)[self.part].pattern.startswith("^" + prefix)

    def run(self, name, case, *args):
        owners = [part for part, pattern in self.parts if pattern.search(name)]
        misplaced = self.parts and len(owners) != 1
        if not misplaced and self.part is not None and owners != [self.part]:
            return None
        if not self.wanted(name):
            return None
        row = Row(name)
        began = time.monotonic()
        try:
            if misplaced:
                # As it stands, it would run in none of the parts' tests, or in several.
                row.failures.append("the row belongs to %s" % (
                    "none of the table's parts" if not owners else "%s, parts of the table" % " and ".join(owners)))
            else:
                case(row, *args)
            verdict = "FAILED" if row.failures else "ok"
        except Skip as reason:
            verdict = "skipped"
            row.note(str(reason))
        except Exception as error:  # a row that breaks is a failed row, and the table goes on
            verdict = "FAILED"
            row.failures.append("the row broke: %s: %s" % (type(error).__name__, error))
        self.results.append(verdict)
        print("-- %s  [%s, %.1f s]" % (name, verdict, time.monotonic() - began), flush=True)
        for text in row.found:
            print("     found: %s" % text)
        for text in row.failures:
            print("     FAILED: %s" % text)
        sys.stdout.flush()
        return row

    def close(self):
        """Prints the closing count and gives the process's exit status."""
        failed = self.results.count("FAILED")
        passed = self.results.count("ok")
        skipped = self.results.count("skipped")
        print("%s: %d passed, %d failed, %d skipped" % (self.title, passed, failed, skipped))
        if failed:
            return 1
        return 77 if skipped and not passed else 0


# --- the screen ----------------------------------------------------------------------------


@contextlib.contextmanager
def virtual_screen():
    """One Xvfb for the whole table; every program of it runs there."""
    if not shutil.which("Xvfb"):
        raise Skip("there is no Xvfb")
    read_end, write_end = os.pipe()
    # -ac: the screen takes any local client, the user nobody's too; it listens on no network.
    # -noreset: a program that starts just as the one before it ends finds the screen there.
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-ac",
         "-noreset"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        raise Skip("Xvfb did not start")
    display = ":" + number
    os.environ["DISPLAY"] = display
    os.environ.pop("XAUTHORITY", None)
    try:
        yield display
    finally:
        server.terminate()
        server.wait()


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return result.stdout.split()


def windows_of(pid=None):
    """The visible top-level windows titled as the program's, with their sizes."""
    query = ["search", "--onlyvisible"]
    if pid is not None:
        query += ["--pid", str(pid)]
    found = []
    for window in xdotool(*query, "--name", "^%s$" % re.escape(TITLE)):
        shell = dict(line.split("=", 1) for line in
                     subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                    capture_output=True, text=True).stdout.split())
        if "WIDTH" in shell:
            found.append((int(window), (int(shell["WIDTH"]), int(shell["HEIGHT"]))))
    return found


def close_window(window):
    display = xwindow.x11.XOpenDisplay(None)
    try:
        xwindow.close(display, window)
    finally:
        xwindow.x11.XCloseDisplay(display)


xwindow.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


# --- the sandbox and its store -------------------------------------------------------------


class Sandbox:
    """A temporary folder that holds the data folder with the store, the runtime folder and the
    watched files; removed with everything in it at the end."""

    def __init__(self, tag, base=None):
        self.root = tempfile.mkdtemp(prefix="morvick-%s-" % tag, dir=base)
        os.chmod(self.root, 0o755)
        self.data = os.path.join(self.root, "data")
        self.folder = os.path.join(self.data, "taskerel", "morvick30")
        self.store = os.path.join(self.folder, "data.mdb")
        self.runtime = os.path.join(self.root, "runtime")
        self.files = os.path.join(self.root, "files")
        for folder in (self.folder, self.files):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()

    def remove(self):
        for top, folders, _ in os.walk(self.root):
            for name in folders:  # a row may leave a folder without write or search rights
                with contextlib.suppress(OSError):
                    os.chmod(os.path.join(top, name), 0o755, follow_symlinks=False)
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def hand_to_nobody(self):
        """Gives everything in the sandbox to the user nobody, for a program run as nobody (by
        root, who may write any file); gives the environment that run needs."""
        home = self.path("home")
        os.makedirs(home, exist_ok=True)
        if os.geteuid() != 0:
            return {"HOME": home}  # already an ordinary user
        for top, folders, files in os.walk(self.root):
            for name in folders + files:
                os.chown(os.path.join(top, name), NOBODY, NOBODY, follow_symlinks=False)
        os.chown(self.root, NOBODY, NOBODY)
        return {"HOME": home}

    def file(self, name, length, fill=b"x"):
        """A watched file of the given length."""
        path = os.path.join(self.files, name)
        with open(path, "wb") as out:
            out.write(fill * length)
        return path

    def make_store(self, links=(), journal="DELETE", schema=SCHEMA):
        """The four tables as another SQLite tool makes them; links as (Desc, path, dato)."""
        with contextlib.suppress(FileNotFoundError):
            os.unlink(self.store)
        db = sqlite3.connect(self.store, isolation_level=None)
        db.execute("PRAGMA journal_mode = %s" % journal)
        db.executescript(schema)
        db.execute("BEGIN")
        db.executemany("INSERT INTO link VALUES (?, ?, ?, '%s')" % LINK_TID, links)
        db.execute("COMMIT")
        db.close()

    def leftovers(self):
        """Files beside the store: a journal, a WAL or its index."""
        return sorted(name for name in os.listdir(self.folder) if name != "data.mdb")

    def query(self, sql, args=()):
        db = sqlite3.connect(self.store, timeout=10, isolation_level=None)
        db.text_factory = bytes
        try:
            return [tuple(text(v) for v in row) for row in db.execute(sql, args)]
        finally:
            db.close()

    def scalar(self, sql, args=()):
        rows = self.query(sql, args)
        return rows[0][0] if rows else None

    def integrity(self, store=None):
        db = sqlite3.connect(store or self.store, timeout=10)
        try:
            return "; ".join(row[0] for row in db.execute("PRAGMA integrity_check"))
        except sqlite3.Error as error:
            return "the check failed: %s" % error
        finally:
            db.close()

    def env(self, **more):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        # A bus address that leads nowhere: else the first program on a screen starts a session
        # bus of its own, which outlives the table.
        env.update(XDG_DATA_HOME=self.data, XDG_RUNTIME_DIR=self.runtime, LC_ALL="C.UTF-8",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.runtime, "no-bus"))
        env.update(more)
        return env


def text(value):
    """A cell as text: stored bytes decoded as the program decodes them."""
    if isinstance(value, bytes):
        return value.decode("utf-8", errors="replace")
    return value


def wait_until(condition, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


# --- the program ---------------------------------------------------------------------------


class Program:
    """The real program on the sandbox's store, in a process group of its own."""

    def __init__(self, executable, sandbox, name="program", wrapper=(), user=None, env=None,
                 arguments=()):
        self.executable = executable
        self.arguments = list(arguments)
        self.sandbox = sandbox
        self.name = name
        self.wrapper = list(wrapper)
        self.user = user
        self.extra_env = env or {}
        self.process = None
        self.log = sandbox.path(name + ".log")

    def start(self):
        log = open(self.log, "wb")
        options = {}
        # Only root becomes another user; anyone else is an ordinary user already.
        if self.user is not None and os.geteuid() == 0:
            options = dict(user=self.user, group=self.user, extra_groups=[])
        self.process = subprocess.Popen(
            self.wrapper + [self.executable] + self.arguments, env=self.sandbox.env(**self.extra_env),
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
            cwd=self.sandbox.root, **options)
        log.close()
        return self

    @property
    def pid(self):
        return self.process.pid

    def program_pid(self):
        """The program's own process: the one started, or the child of the wrapper."""
        if not self.wrapper:
            return self.pid
        try:
            with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as children:
                first = children.read().split()
            return int(first[0]) if first else None
        except OSError:
            return None

    def running(self):
        return self.process.poll() is None

    def output(self):
        with open(self.log, "rb") as log:
            return log.read().decode("utf-8", errors="replace")

    def pass_reports(self):
        return [line for line in self.output().splitlines() if line.startswith("The check pass stopped")]

    def main_window(self, seconds=15):
        """Waits for the main window; gives its id, or None."""
        def found():
            for window, size in windows_of(self.program_pid()):
                if size == MAIN_SIZE:
                    return window
            return None if self.running() else -1
        window = wait_until(found, seconds)
        return window if window and window > 0 else None

    def windows(self):
        return windows_of(self.program_pid())

    def click_update_now(self):
        window = self.main_window(5)
        if window is None:
            raise RuntimeError("no main window to click")
        xdotool("mousemove", "--window", str(window), *map(str, UPDATE_NOW), "click", "1")

    def ask_to_close(self):
        """Presses the close box of every window of it."""
        for window, _ in self.windows():
            close_window(window)

    def close(self, seconds=15):
        """Closes every window of it by its close box and waits for the end; the exit status,
        or None where it did not end."""
        deadline = time.monotonic() + seconds
        while self.running() and time.monotonic() < deadline:
            self.ask_to_close()
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.process.wait(0.3)
        return self.wait(0.1)

    def wait(self, seconds):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.process and self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.kill()


class StoreHolder:
    """Another program that holds the store's write lock, a write of its own pending in the
    table given, until it is released: a process of its own, since a lock of this one would go
    with any file of the store it closes."""

    SCRIPT = """
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("BEGIN IMMEDIATE")
db.execute("INSERT INTO %s VALUES ('pending', 'none', '0', '')" % sys.argv[2])
print("held", flush=True)
sys.stdin.read()
db.execute("ROLLBACK")
"""

    def __init__(self, box, table):
        self.process = subprocess.Popen([sys.executable, "-c", self.SCRIPT, box.store, table],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()

    def release(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(10)


def describe_status(status):
    if status is None:
        return "still running"
    if status < 0:
        return "killed by signal %d" % -status
    return "exit status %d" % status
