"""Hostile links, one row each: a description or a path that SQL, text encodings or the file
system make hard, a path that another program stored as bytes that are no UTF-8, or a "file"
that is no file. Each link stands before an ordinary link that
changed, so every row also shows that the pass went on past it. A link is either logged
exactly (its description and path in the log byte for byte, its old length, the new one
stored) or left alone, and the pass ends either way: nothing hangs.
"""
import os

from harness import NOBODY, Program, Sandbox, wait_until

CONTROL = "An ordinary link after it"


def ordinary(length=11):
    def make(box, name):
        return box.file(name, length), str(length - 1)
    return make


def fifo(box, name):
    path = os.path.join(box.files, name)
    os.mkfifo(path)
    return path, "5"


def device(box, name):
    return "/dev/zero", "5"


def symlink_loop(box, name):
    a = os.path.join(box.files, name)
    b = os.path.join(box.files, name + ".other")
    os.symlink(b, a)
    os.symlink(a, b)
    return a, "5"


def unreadable(box, name):
    path = box.file(name, 9)
    os.chmod(path, 0)
    return path, "4"


def sparse(box, name):
    path = os.path.join(box.files, name)
    with open(path, "wb") as out:
        out.truncate(3 * 1024 ** 3 + 1)
    return path, "2147483647"


def long_path(characters):
    """A file whose full path has the given length, in folders of 200 characters made one
    inside the other, since no single call takes a path over the system's limit."""
    def make(box, name):
        path = box.files
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
        try:
            while len(path) + 1 + len(name) < characters:
                step = "d" * min(200, characters - len(path) - 2 - len(name))
                os.mkdir(step, dir_fd=fd)
                inner = os.open(step, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
                os.close(fd)
                fd = inner
                path = os.path.join(path, step)
            path = os.path.join(path, name)
            assert len(path) == characters, len(path)
            out = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(out, b"x" * 12)
            os.close(out)
        finally:
            os.close(fd)
        return path, "3"
    return make


def folder(box, name):
    path = os.path.join(box.files, name)
    os.makedirs(path)
    return path, "4096"


def latin1_path(box, name):
    """A file named in Latin-1 by another program, which stores the name's bytes as they are."""
    path = os.path.join(box.files, name).encode() + b" caf\xe9 \xff.txt"
    with open(path, "wb") as out:
        out.write(b"x" * 13)
    return path, "2"


def nul_in_path(box, name):
    path, dato = ordinary()(box, name)
    return path + "\0.hidden", dato


MEGABYTE_DESC = ("Δ long description of a board file 😀 " * 30000)[:960000]

# name, description, how the file is made, what is expected ("logged" or "left alone"), user
ROWS = [
    ("a 1 MB description", MEGABYTE_DESC, ordinary(), "logged", None),
    ("quotes and SQL words", "Robert'); DROP TABLE link; -- \"desc\" `path` %_ \\ ;", ordinary(), "logged", None),
    ("emoji", "📈 board news 🎉", ordinary(), "logged", None),
    ("a NUL in the description", "before\0after", ordinary(), "logged", None),
    ("blanks in the path", "Blanks", ordinary(), "logged", None, "  two  blanks and one at the end "),
    ("quotes in the path", "Quotes", ordinary(), "logged", None, "it's \"quoted\" `too`.txt"),
    ("SQL words in the path", "SQL path", ordinary(), "logged", None, "x'); DELETE FROM updates; --.txt"),
    ("emoji in the path", "Emoji path", ordinary(), "logged", None, "📈 news 🎉.txt"),
    ("a newline in the path", "Newline", ordinary(), "logged", None, "line\nbreak.txt"),
    ("a tab in the path", "Tab", ordinary(), "logged", None, "tab\there.txt"),
    ("a FIFO", "FIFO", fifo, "left alone", None),
    ("/dev/zero", "Zero", device, "left alone", None),
    ("a symlink loop", "Loop", symlink_loop, "left alone", None),
    ("a folder", "Folder", folder, "left alone", None),
    ("a NUL in the path", "NUL path", nul_in_path, "left alone", None),
    ("a path in bytes that are no UTF-8", "Latin-1 path", latin1_path, "logged", None),
    ("a file without read permission, as an ordinary user", "Unreadable", unreadable, "logged", NOBODY),
    ("a sparse file over 2 GiB", "Sparse", sparse, "logged", None),
    ("a 4,000-character path", "Long path", long_path(4000), "logged", None),
    ("a 5,000-character path", "Longer than a path may be", long_path(5000), "left alone", None),
]


def case(row, executable, desc, make, expected, user, name="hostile.txt"):
    with Sandbox("hostile") as box:
        path, dato = make(box, name)
        control = box.file("control.txt", 6)
        box.make_store([(desc, "", dato), (CONTROL, control, "1")])
        # Stored as text, but of the bytes as they are: another program need not write UTF-8.
        box.query("UPDATE link SET path = CAST(? AS TEXT) WHERE Desc = ?", (encoded(path), desc))
        env = box.hand_to_nobody() if user == NOBODY else {}
        row.note("a link of %d characters (%d bytes) of description to %s"
                 % (len(desc), len(desc.encode()), describe(path)))
        before = link_row(box)
        with Program(executable, box, user=user, env=env) as program:
            if not row.expect(program.main_window() is not None, "no main window: %s" % program.output()[-300:]):
                return
            ended = wait_until(lambda: box.scalar("SELECT count(*) FROM updates WHERE desc = ?", (CONTROL,)), 10)
            row.expect(ended, "the pass did not reach the link after it")
            # The window still answers: it closes by its close box.
            status = program.close()
            row.equal(status, 0, "the exit status")
            reports = program.pass_reports()
        logged = box.query("SELECT hex(desc), hex(path), dato FROM updates WHERE desc IS NOT ? ORDER BY rowid",
                           (CONTROL,))
        after = link_row(box)
        row.equal(after[:2] + after[3:], before[:2] + before[3:], "the link's description, path and date")
        if expected == "logged":
            length = str(os.path.getsize(path))
            # The log holds the path by the link's stored bytes, UTF-8 or not, so that the
            # update still names its file.
            stored = encoded(path).hex().upper()
            row.equal(logged, [(hexed(desc), stored, dato)], "the log")
            row.equal(after[2], length, "the stored length")
            if logged == [(hexed(desc), stored, dato)]:
                row.note("logged exactly once, from %s to %s bytes" % (dato, length))
        else:
            row.equal(logged, [], "the log")
            row.equal(after[2], dato, "the stored length")
            if not logged:
                row.note("left alone")
        row.equal(reports, [], "what standard error says of the pass")
        row.equal(box.integrity(), "ok", "the store's integrity")


def link_row(box):
    return box.query("SELECT hex(Desc), hex(path), dato, tid FROM link WHERE Desc IS NOT ?", (CONTROL,))[0]


def hexed(value):
    return value.encode("utf-8").hex().upper()


def encoded(path):
    return path if isinstance(path, bytes) else path.encode("utf-8", errors="surrogatepass")


def describe(path):
    shown = path.decode("ascii", errors="backslashreplace") if isinstance(path, bytes) else \
        path.encode("unicode_escape").decode()
    return "%s (%d characters)" % (shown[:60] + "..." if len(shown) > 60 else shown, len(path))


def run(program, table):
    for name, desc, make, expected, user, *file_name in ROWS:
        table.run(name, case, program, desc, make, expected, user, *file_name)
