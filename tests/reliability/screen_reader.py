"""The program's windows as a screen reader's user meets them: a session bus with the
accessibility bus on it, and a reader that finds windows, lists, buttons and message boxes by
their accessible names and clicks them with the mouse, as the user would.

The reader runs under the system's own Python, where pyatspi lives: the table starts it as a
process of its own and asks it one question a line (JSON in, JSON out).
"""
import contextlib
import json
import os
import shutil
import subprocess
import sys
import time

SYSTEM_PYTHON = "/usr/bin/python3"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class Unavailable(Exception):
    """The machine lacks the session bus, the accessibility bus or pyatspi."""


@contextlib.contextmanager
def session_bus():
    """A session bus with the accessibility bus launched on it; gives its address."""
    if not (shutil.which("dbus-daemon") and os.path.exists(BUS_LAUNCHER) and os.path.exists(SYSTEM_PYTHON)):
        raise Unavailable("there is no session bus or accessibility bus here")
    if subprocess.run([SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
        raise Unavailable("pyatspi is not installed")
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              start_new_session=True)
    address = daemon.stdout.readline().strip()
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        yield address
    finally:
        for process in (launcher, daemon):
            process.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                process.wait(5)


class Reader:
    """The reader process, asked from the table."""

    def __init__(self, address):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        env.pop("PYTHONPATH", None)
        self.process = subprocess.Popen([SYSTEM_PYTHON, os.path.abspath(__file__)], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, op, **args):
        self.process.stdin.write(json.dumps(dict(args, op=op)) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline() or '{"error": "the reader ended"}')
        if "error" in answer:
            raise RuntimeError("%s %s: %s" % (op, args, answer["error"]))
        return answer.get("value")

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# --- the reader's side, under the system's Python ----------------------------------------------

APP = "Morvick Viewer V3.0"


def serve():
    import pyatspi

    boxes = {pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG}

    def application():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP:
                return app
        return None

    def showing(accessible):
        return pyatspi.STATE_SHOWING in accessible.getState().getStates()

    def walk(accessible):
        for i in range(accessible.childCount):
            child = accessible.getChildAtIndex(i)
            if child is not None:
                yield child
                yield from walk(child)

    def windows(roles):
        app = application()
        if app is None:
            return []
        found = []
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.getRole() in roles and showing(window):
                found.append(window)
        return found

    def until(find, seconds):
        deadline = time.monotonic() + seconds
        while True:
            value = find()
            if value is not None or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    def window(title, seconds=10):
        shown = until(lambda: next((w for w in windows({pyatspi.ROLE_FRAME}) if w.name == title), None),
                      seconds)
        if shown is None:
            raise LookupError("no window %r shown" % title)
        return shown

    def control(title, name):
        for child in walk(window(title)):
            if child.name == name and showing(child) and child.getRole() != pyatspi.ROLE_LABEL:
                return child
        raise LookupError("window %r shows no control %r" % (title, name))

    def entries(title, name):
        listed = control(title, name)
        return [child for child in walk(listed) if child.getRole() == pyatspi.ROLE_LIST_ITEM]

    def click(accessible):
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)

    def box(seconds):
        def found():
            shown = windows(boxes)
            return shown[0] if shown else None
        shown = until(found, seconds)
        if shown is None:
            return None
        texts = [child.name for child in walk(shown)
                 if child.getRole() == pyatspi.ROLE_LABEL and child.name.strip()]
        buttons = [child.name for child in walk(shown) if child.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        return {"title": shown.name, "text": "\n".join(texts), "buttons": buttons}

    def answer(button):
        shown = windows(boxes)
        if not shown:
            raise LookupError("no message box to answer")
        for child in walk(shown[0]):
            if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name.replace("&", "") == button:
                click(child)
                return None
        raise LookupError("the box has no button %r" % button)

    def type_into(title, name, text):
        click(control(title, name))
        subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    ops = {
        "wait_window": lambda a: window(a["window"], a.get("seconds", 10)).name,
        "entries": lambda a: [entry.name for entry in entries(a["window"], a["list"])],
        "click_entry": lambda a: click(entries(a["window"], a["list"])[a["index"]]),
        "press": lambda a: click(control(a["window"], a["name"])),
        "enabled": lambda a: pyatspi.STATE_ENABLED in control(a["window"], a["name"]).getState().getStates(),
        "box": lambda a: box(a.get("seconds", 10)),
        "answer": lambda a: answer(a["button"]),
        "type": lambda a: type_into(a["window"], a["name"], a["text"]),
        "text": lambda a: control(a["window"], a["name"]).queryText().getText(0, -1),
    }
    for line in sys.stdin:
        request = json.loads(line)
        try:
            reply = {"value": ops[request["op"]](request)}
        except Exception as error:  # the table hears of every failure, and asks on
            reply = {"error": "%s: %s" % (type(error).__name__, error)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    serve()
