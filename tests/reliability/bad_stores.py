"""Bad store files, one row each: what the program says, how it ends, and whether the file is
left byte for byte. A store it refuses gets a message box and a line on standard error, and the
program ends with a non-zero status once the box is closed; a store it can use (a missing table
or record is made) opens into the main window, and its first pass logs a change.
"""
import hashlib
import os
import shutil
import sqlite3
import time

from harness import (MAIN_SIZE, NOBODY, Program, Sandbox, StoreHolder, close_window,
                     describe_status, wait_until)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHANGED_DESC = "Changed file"


def state(path):
    """What a store path holds: a file's length and digest, a folder, a link, or nothing."""
    if os.path.islink(path):
        return "a link to %s" % os.readlink(path)
    if os.path.isdir(path):
        return "a folder of %d entries" % len(os.listdir(path))
    if not os.path.exists(path):
        return "nothing"
    with open(path, "rb") as stored:
        content = stored.read()
    return "%d bytes, sha256 %s" % (len(content), hashlib.sha256(content).hexdigest()[:16])


def full_store(box, links=40):
    """A store of the program's four tables with links, one of which changed."""
    rows = [("Link %d" % i, box.file("w%d.txt" % i, 10), "10") for i in range(links)]
    rows.append((CHANGED_DESC, box.file("changed.txt", 7), "3"))
    box.make_store(rows)


def write(path, content):
    with open(path, "wb") as out:
        out.write(content)


# --- the setups: each makes the store path bad in one way --------------------------------


def garbage(box):
    write(box.store, bytes((i * 7919 + 13) % 256 for i in range(8192)))


def picture(box):
    shutil.copyfile(os.path.join(ROOT, "data", "icons", "48.png"), box.store)


def empty_file(box):
    write(box.store, b"")


def truncated(at):
    def setup(box):
        full_store(box, links=2000)
        size = os.path.getsize(box.store)
        cut = at(size)
        with open(box.store, "r+b") as store:
            store.truncate(cut)
    return setup


def read_only_file(box):
    full_store(box)
    env = box.hand_to_nobody()
    os.chmod(box.store, 0o444)
    return env


def read_only_folder(box):
    full_store(box)
    env = box.hand_to_nobody()
    os.chmod(box.folder, 0o555)
    return env


def sql_store(script):
    def setup(box):
        full_store(box)
        db = sqlite3.connect(box.store, isolation_level=None)
        db.executescript(script)
        db.close()
    return setup


def a_directory(box):
    os.makedirs(os.path.join(box.store, "inside"))


def dangling_link(box):
    os.symlink(os.path.join(box.root, "gone", "data.mdb"), box.store)


def link_to_a_new_file(box):
    os.makedirs(box.path("elsewhere"))
    os.symlink(box.path("elsewhere/data.mdb"), box.store)


def overwritten_page(box):
    """A page in the middle of the links' pages made garbage, as a bad disk block leaves it."""
    full_store(box, links=2000)
    pages = os.path.getsize(box.store) // 4096
    with open(box.store, "r+b") as store:
        store.seek(pages // 2 * 4096)
        store.write(bytes((i * 31 + 7) % 256 for i in range(4096)))


# --- one row -------------------------------------------------------------------------------


def start_seen(program, box, changed, seconds):
    """What the program showed over its whole start, in the order it first showed each: "main"
    for the main window, "box" for a message box; and the box's id, or None. The start is over
    when a box shows (the program waits on it), when the program ends, or when the main window
    shows and no box can come after it any more: the store's writes are tried as the main window
    first shows, before its first pass, so a store with a changed link is through its start once
    that pass has logged the change; a store without one was made by the opening, which tried
    the writes as it made it."""
    shown = []

    def over():
        windows = program.windows()
        # Both at once: the main window came first, and the box beside it since.
        for kind in ("main", "box"):
            if kind not in shown and any((size == MAIN_SIZE) == (kind == "main") for _, size in windows):
                shown.append(kind)
        boxes = [window for window, size in windows if size != MAIN_SIZE]
        if boxes:
            return boxes[0]
        if not program.running():
            return -1
        if "main" in shown and (not changed or box.scalar("SELECT count(*) FROM updates WHERE desc = ?",
                                                          (CHANGED_DESC,))):
            return -1
        return None

    window = wait_until(over, seconds)
    return shown, window if window and window > 0 else None


def holds_changed_link(box):
    """Whether the store path holds a store whose links this table can read, the changed one
    among them; read without making or changing a file."""
    try:
        db = sqlite3.connect("file:%s?mode=ro" % box.store, uri=True, timeout=10)
    except sqlite3.Error:
        return False
    try:
        return bool(db.execute("SELECT count(*) FROM link WHERE Desc = ?", (CHANGED_DESC,)).fetchone()[0])
    except sqlite3.Error:
        return False
    finally:
        db.close()


def case(row, executable, setup, expect, locked=False):
    """expect: ("refused", words the message must hold), ("taken", check of the store), or
    ("told", None): a box tells of the damage, as the store opens or at the first pass, the main
    window works on, and the file is left as it was."""
    with Sandbox("bad") as box:
        env = setup(box) or {}
        user = NOBODY if "HOME" in env else None
        locker = StoreHolder(box, "link") if locked else None
        before = state(box.store)
        beside = box.leftovers() if os.path.isdir(box.folder) else []
        changed = holds_changed_link(box)
        row.note("the store path held %s" % before)
        program = Program(executable, box, user=user, env=env)
        with program:
            began = time.monotonic()
            shown, window = start_seen(program, box, changed, 20)
            waited = time.monotonic() - began
            message = " ".join(line for line in program.output().splitlines() if line.strip())
            if window is not None:
                row.note("%s after %.1f s%s" % ("the main window, then a message box" if shown[0] == "main"
                                                else "a message box", waited, ": " + message if message else ""))
                close_window(window)
                status = program.wait(5 if expect[0] == "refused" else 1)
                if status is None and program.main_window(5):
                    row.note("then the main window; its passes say: %s" % " | ".join(program.pass_reports()))
                    shown.append("main")
                    status = program.close()
            elif shown == ["main"] and expect[0] == "told":
                # A damage that the opening does not meet is met by the first pass.
                row.note("the main window opened")
                told = wait_until(lambda: next((w for w, size in program.windows() if size != MAIN_SIZE), None), 8)
                if told:
                    said = " ".join(line for line in program.output().splitlines() if line.strip())
                    row.note("then a message box%s" % (": " + said if said else ""))
                    close_window(told)
                    shown.append("box")
                row.note("its passes say: %s" % " | ".join(program.pass_reports()))
                status = program.close()
            elif shown == ["main"]:
                row.note("the main window opened")
                if changed:
                    logged = box.scalar("SELECT count(*) FROM updates WHERE desc = ?", (CHANGED_DESC,))
                    row.note("its first pass %s" % ("logged the change" if logged else "logged nothing"))
                if program.pass_reports():
                    row.note("standard error: %s" % " | ".join(program.pass_reports()))
                status = program.close()
            else:
                row.note("no window; output: %s" % message)
                status = program.wait(5)
            row.note(describe_status(status))
        after = state(box.store)
        left_beside = box.leftovers() if os.path.isdir(box.folder) else []
        if locker:
            locker.release()
        verdict, check = expect
        showed = ", then ".join({"main": "the main window", "box": "a box"}[kind] for kind in shown) or "nothing"
        if verdict == "refused":
            row.expect(shown in (["box"], ["main", "box"]), "the program showed %s, not a box that ends it" % showed)
            row.expect(status not in (0, None), "ended with %s, not a failure status" % describe_status(status))
            for words in check:
                row.expect(words in message, "the message does not say %r" % words)
            row.equal(after, before, "the store path afterwards")
            row.equal(left_beside, beside, "what lies beside the store")
            row.note("the store path was left as it was" if after == before else "the store path now holds %s" % after)
        elif verdict == "told":
            row.expect(shown in (["box", "main"], ["main", "box"]),
                       "the program showed %s, and told nothing of the damage" % showed)
            row.equal(status, 0, "the exit status")
            row.equal(after, before, "the store path afterwards")
            row.equal(left_beside, beside, "what lies beside the store")
            row.note("the store path was left as it was" if after == before else "the store path now holds %s" % after)
        else:
            row.equal(showed, "the main window", "what the program showed")
            row.equal(status, 0, "the exit status")
            row.equal(box.integrity(), "ok", "the store's integrity")
            check(row, box)


# --- what a store that was taken must hold ------------------------------------------------


def made_tables(row, box):
    tables = {name for (name,) in box.query("SELECT name FROM sqlite_schema WHERE type = 'table'")}
    row.equal(sorted(tables & {"link", "updates", "ops", "temp"}), ["link", "ops", "temp", "updates"],
              "the program's tables")
    row.equal(box.query("SELECT SE, pou, bou FROM ops"), [("6", "1", "1")], "the options record")
    row.equal(box.query("SELECT ny FROM temp"), [("1",)], "the flags record")
    row.note("made into a store of the four tables, with the first options")


def kept_links_and_logged(table_made=None):
    def check(row, box):
        links = box.scalar("SELECT count(*) FROM link")
        logged = box.query("SELECT desc, dato FROM updates")
        row.equal(links, 41, "the links kept")
        row.equal(logged, [(CHANGED_DESC, "3")], "the log")
        if table_made:
            row.equal(box.scalar("SELECT count(*) FROM sqlite_schema WHERE name = ?", (table_made,)), 1,
                      "table %s" % table_made)
        row.note("%d links kept, the change logged once" % links)
    return check


def made_records(row, box):
    row.equal(box.query("SELECT SE, pou, bou FROM ops"), [("6", "1", "1")], "the options record")
    kept_links_and_logged()(row, box)


def extra_columns_kept(row, box):
    row.equal(box.query("SELECT extra FROM link LIMIT 1"), [("kept",)], "the link's extra field")
    row.equal(box.query("SELECT note FROM updates"), [(None,)], "the log's extra field")
    kept_links_and_logged()(row, box)


def made_at_the_target(row, box):
    row.expect(os.path.islink(box.store), "the store path is no longer a link")
    row.expect(os.path.isfile(box.path("elsewhere/data.mdb")), "no store at the link's target")
    made_tables(row, box)


NOT_A_DATABASE = ("refused", ["not a database"])
DAMAGED = ("refused", ["cannot be used"])

ROWS = [
    ("garbage", garbage, NOT_A_DATABASE),
    ("a picture", picture, NOT_A_DATABASE),
    ("an empty file", empty_file, ("taken", made_tables)),
    ("truncated inside the header (50 bytes)", truncated(lambda size: 50), DAMAGED),
    ("truncated after the header (100 bytes)", truncated(lambda size: 100), DAMAGED),
    ("truncated to its first page", truncated(lambda size: 4096), DAMAGED),
    ("truncated to half", truncated(lambda size: size // 2 // 4096 * 4096), DAMAGED),
    ("truncated inside a page", truncated(lambda size: size // 3 + 1000), DAMAGED),
    ("truncated by its last page", truncated(lambda size: size - 4096), DAMAGED),
    ("a read-only file, as an ordinary user", read_only_file, ("refused", ["cannot be written"])),
    ("a read-only folder, as an ordinary user", read_only_folder, ("refused", ["cannot be written"])),
    ("a missing table", sql_store("DROP TABLE updates"), ("taken", kept_links_and_logged("updates"))),
    ("a missing single record", sql_store("DELETE FROM ops; DELETE FROM temp"), ("taken", made_records)),
    ("extra columns", sql_store(
        "ALTER TABLE link ADD COLUMN extra TEXT DEFAULT 'kept'; ALTER TABLE updates ADD COLUMN note TEXT"),
     ("taken", extra_columns_kept)),
    ("a column that refuses the program's rows", sql_store(
        "DROP TABLE updates; CREATE TABLE updates (desc TEXT, path TEXT, dato TEXT, tid TEXT, note TEXT NOT NULL)"),
     ("refused", ["updates", "note"])),
    ("a directory", a_directory, ("refused", ["not a file"])),
    ("a dangling link into a missing folder", dangling_link, ("refused", ["cannot be used"])),
    ("a link to a file not yet made", link_to_a_new_file, ("taken", made_at_the_target)),
    ("a page of links overwritten with garbage", overwritten_page, ("told", None)),
]


def run(program, table):
    for name, setup, expect in ROWS:
        table.run(name, case, program, setup, expect)
    table.run("a store held locked by another writer", case, program, full_store,
              ("refused", ["another program keeps it locked"]), True)
