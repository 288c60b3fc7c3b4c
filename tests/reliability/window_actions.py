"""The windows' actions while another program works on the store: the real program, used
through its windows as a screen reader's user would, while another process holds the store past
the program's wait, or the sqlite3 tool deletes the chosen record and appends one that takes its
row id. The window answers while it waits, says what happened in one box and changes nothing in
the store; once the store is free, the same action goes through.
"""
import shutil
import sqlite3
import subprocess
import time

from harness import Program, Sandbox, Skip, StoreHolder, TITLE
from screen_reader import Reader, Unavailable, session_bus

LINK_MENU = "Link Menu"
UPDATES = "Updates"
CONFIG = "Config Morvick Viewer V3.0"
# The main window's button that opens each window; the main window itself needs none.
OPENERS = {LINK_MENU: "Links Menu", UPDATES: "View Updates", CONFIG: "Config", TITLE: None}
# The program waits this long for a store that another program holds.
WAIT = 5.0
BUSY = "The store is busy: another program has held it for longer than the program waits"
CHANGED = "Another program has changed this %s since the list was shown"


def sqlite3_tool(box, sql):
    """The sqlite3 tool on the store, as another program."""
    subprocess.run(["sqlite3", "-cmd", ".timeout 2000", box.store, sql], check=True,
                   capture_output=True)


def descs(box, table):
    field = "Desc" if table == "link" else "desc"
    return [desc for (desc,) in box.query("SELECT %s FROM %s ORDER BY rowid" % (field, table))]


class Session:
    """The program on the sandbox's store with the reader on the bus, opened on one window."""

    def __init__(self, row, executable, box, address, window):
        self.row = row
        self.program = Program(executable, box, env={"DBUS_SESSION_BUS_ADDRESS": address,
                                                     "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.program.start()
        self.reader = Reader(address)
        self.window = window
        # The list reads as its window's caption, or as the label over it.
        self.list = "All Links" if window == LINK_MENU else window
        try:
            self.reader.ask("wait_window", window=TITLE, seconds=20)
            if OPENERS[window]:
                self.reader.ask("press", window=TITLE, name=OPENERS[window])
                self.reader.ask("wait_window", window=window)
        except Exception:
            self.kill()
            raise

    def entries(self):
        return self.reader.ask("entries", window=self.window, list=self.list)

    def choose(self, index):
        self.reader.ask("click_entry", window=self.window, list=self.list, index=index)

    def press(self, name):
        self.reader.ask("press", window=self.window, name=name)

    def enabled(self, name):
        return self.reader.ask("enabled", window=self.window, name=name)

    def box(self, seconds=10):
        return self.reader.ask("box", seconds=seconds)

    def answer(self, button):
        answered = self.reader.ask("box", seconds=0)
        self.reader.ask("answer", button=button)
        # Until the box has gone, it would be read again.
        deadline = time.monotonic() + 5
        while self.reader.ask("box", seconds=0) == answered and time.monotonic() < deadline:
            time.sleep(0.1)

    def press_and_confirm(self, name):
        """Presses the button; a "Delete this Link" question is answered Yes. Gives the moment
        the action began."""
        self.press(name)
        began = time.monotonic()
        if name == "Delete Link":
            question = self.box()
            self.row.equal(question and question["title"], "Delete this Link", "the question's title")
            began = time.monotonic()
            self.answer("Yes")
        return began

    def answers_while_waiting(self, began, name):
        """While the action waits for the store, the window answers a question about one of its
        controls at once, rather than once the wait has ended. `began`: the press, or the answer
        to the action's question, from which the wait began."""
        asked = time.monotonic()
        enabled = self.enabled(name)
        answered = time.monotonic() - began
        self.row.note("asked %.1f s into the wait, the window answered %.2f s later"
                      % (asked - began, answered - (asked - began)))
        self.row.expect(answered < 1.0, "the window answered only %.1f s into the wait: it stopped "
                                        "while it waited for the store" % answered)
        return enabled

    def told(self, began, words, seconds=WAIT + 10):
        """The one box the action gave: says the words, and goes with OK."""
        shown = self.box(seconds)
        if not self.row.expect(shown is not None, "no box was shown"):
            return None
        waited = time.monotonic() - began
        self.row.note("after %.1f s a box %r: %s" % (waited, shown["title"], shown["text"]))
        self.row.expect(words in shown["text"], "the box does not say %r" % words)
        self.row.equal(shown["buttons"], ["OK"], "the box's buttons")
        self.answer("OK")
        self.row.equal(self.box(0.5), None, "a second box")
        return waited

    def finish(self):
        self.reader.close()
        status = self.program.close()
        self.row.equal(status, 0, "the exit status")

    def kill(self):
        self.program.kill()
        if self.reader.process.poll() is None:
            self.reader.process.kill()


def store_of_three(box):
    """Three links to unchanged files, and two logged updates of the first two."""
    files = [box.file(name, 10) for name in ("news.txt", "rules.txt", "files.txt")]
    box.make_store([(desc, path, "10") for desc, path in zip(("Board news", "Rules", "Files"), files)])
    db = sqlite3.connect(box.store, isolation_level=None)
    try:
        db.executemany("INSERT INTO updates VALUES (?, ?, '10', ?)",
                       [("Board news", files[0], "01/01/26 01:00:00"), ("Rules", files[1], "02/01/26 02:00:00")])
    finally:
        db.close()
    return files


def held_past_the_wait(row, executable, address, window, action):
    """The chosen record's action while another program holds the store: one box after the wait,
    nothing changed, the list as it was and the window free; the same action once it is free."""
    with Sandbox("held") as box:
        store_of_three(box)
        table = "link" if window == LINK_MENU else "updates"
        before = descs(box, table)
        session = Session(row, executable, box, address, window)
        holder = None
        try:
            shown = session.entries()
            row.equal(shown, before, "the list")
            last = len(shown) - 1
            session.choose(last)
            if action == "OK":
                session.press("Edit Link")
                session.reader.ask("type", window=window, name="Edit :", text="Typed while held")
            holder = StoreHolder(box, "updates")
            began = session.press_and_confirm(action)
            session.answers_while_waiting(began, "Back to Main")
            waited = session.told(began, BUSY)
            if waited is not None:
                row.expect(waited >= WAIT - 0.5, "the box came after %.1f s, before the wait ended" % waited)
            row.equal(descs(box, table), before, "the store while held")
            row.equal(session.entries(), before, "the list while held")
            row.expect(session.enabled("Back to Main"), "\"Back to Main\" is disabled")
            if action == "OK":
                row.equal(session.reader.ask("text", window=window, name="Edit :"), "Typed while held",
                          "the edit box")
            holder.release()
            row.note("the other program let the store go; %r pressed again" % action)
            session.press_and_confirm(action)
            row.equal(session.box(1.5), None, "a box after the store was free")
            expected = list(before)
            if action == "OK":
                expected[last] = "Typed while held"
            else:
                del expected[last]
            row.equal(descs(box, table), expected, "the store afterwards")
            row.equal(session.entries(), expected, "the list afterwards")
            session.finish()
        finally:
            if holder:
                holder.release()
            session.kill()
        row.equal(box.integrity(), "ok", "integrity")


def row_id_taken_again(row, executable, address, window, action):
    """The sqlite3 tool deletes the chosen record, the last, and appends one that takes its row
    id: the window says so, leaves the new record alone and lists it."""
    with Sandbox("rowid") as box:
        files = store_of_three(box)
        table = "link" if window == LINK_MENU else "updates"
        session = Session(row, executable, box, address, window)
        try:
            shown = session.entries()
            last = len(shown) - 1
            session.choose(last)
            if action == "OK":
                session.press("Edit Link")
                session.reader.ask("type", window=window, name="Edit :", text="Mine")
            before_id = box.scalar("SELECT max(rowid) FROM %s" % table)
            # The next update of the same file, as another copy's pass logs it.
            sqlite3_tool(box, "DELETE FROM %s WHERE rowid = %d; INSERT INTO %s VALUES ('%s', '%s', '11', "
                              "'03/01/26 03:00:00');" % (table, before_id, table, shown[last], files[last]))
            row.equal(box.scalar("SELECT max(rowid) FROM %s" % table), before_id, "the new record's row id")
            after = descs(box, table)
            stamps = box.query("SELECT tid FROM %s ORDER BY rowid" % table)
            row.note("the sqlite3 tool replaced %r at row id %s by a record of the same description"
                     % (shown[last], before_id))
            began = session.press_and_confirm(action)
            session.told(began, CHANGED % ("link" if window == LINK_MENU else "update"))
            row.equal(descs(box, table), after, "the store")
            row.equal(box.query("SELECT tid FROM %s ORDER BY rowid" % table), stamps, "the stored times")
            row.equal(session.entries(), after, "the list")
            session.finish()
        finally:
            session.kill()
        row.equal(box.integrity(), "ok", "integrity")


# The operator's actions that write one record of their own, what their box says when the store
# stays held, and what they store once it is free.
OWN_RECORD_ACTIONS = {
    "Save": (CONFIG, "The options could not be saved", "SELECT SE FROM ops", " 3", "3"),
    "View Updates": (TITLE, "The store could not be written, so the updates are still marked new",
                     "SELECT ny FROM temp", "2", "1"),
}


def own_record_held_past_the_wait(row, executable, address, action):
    """The settings' "Save" or the main window's "View Updates" while another program holds the
    store: the window answers during the wait, one box after it, nothing stored and the window
    still there; once the store is free the same press stores and leaves."""
    window, words, read, stored, saved = OWN_RECORD_ACTIONS[action]
    with Sandbox("own") as box:
        store_of_three(box)
        db = sqlite3.connect(box.store, isolation_level=None)
        try:
            # A code with a blank before it, which "Save" writes back as the plain number.
            db.execute("UPDATE ops SET SE = ' 3'")
            db.execute("UPDATE temp SET ny = '2'")
        finally:
            db.close()
        session = Session(row, executable, box, address, window)
        holder = None
        try:
            holder = StoreHolder(box, "updates")
            session.press(action)
            began = time.monotonic()
            session.answers_while_waiting(began, "Exit" if window == TITLE else "Back to Main")
            waited = session.told(began, words)
            if waited is not None:
                row.expect(waited >= WAIT - 0.5, "the box came after %.1f s, before the wait ended" % waited)
            row.equal(box.scalar(read), stored, "the store while held")
            row.expect(session.enabled("Exit" if window == TITLE else "Back to Main"),
                       "the window is not there to be used")
            holder.release()
            row.note("the other program let the store go; %r pressed again" % action)
            session.press(action)
            session.reader.ask("wait_window", window=UPDATES if window == TITLE else TITLE)
            row.equal(session.box(1.0), None, "a box after the store was free")
            row.equal(box.scalar(read), saved, "the store afterwards")
            session.finish()
        finally:
            if holder:
                holder.release()
            session.kill()
        row.equal(box.integrity(), "ok", "integrity")


def run(program, table):
    if not shutil.which("sqlite3"):
        raise Skip("there is no sqlite3 tool")
    try:
        with session_bus() as address:
            for window, action in ((LINK_MENU, "Delete Link"), (LINK_MENU, "OK"), (UPDATES, "Remove it")):
                table.run("%s, %r while another program holds the store past the wait" % (window, action),
                          held_past_the_wait, program, address, window, action)
            for action in OWN_RECORD_ACTIONS:
                table.run("%r while another program holds the store past the wait" % action,
                          own_record_held_past_the_wait, program, address, action)
            for window, action in ((LINK_MENU, "Delete Link"), (LINK_MENU, "OK"), (UPDATES, "Remove it")):
                table.run("%s, %r on a row id another program took again since the list" % (window, action),
                          row_id_taken_again, program, address, window, action)
    except Unavailable as reason:
        raise Skip(str(reason))
