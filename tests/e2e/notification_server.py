#!/usr/bin/python3
"""A desktop notification service of the check's own, on the session bus it is started on:

    notification_server.py markup|plain LOG

It owns the freedesktop notification service's name, prints "ready" once it has it, and writes
a line of JSON to LOG for each notification: its summary, its body as sent, and the body as the
service shows it. "markup" says that it reads markup in the body (the body-markup capability)
and reads the body as the common services do, as XML text with b, i, u, a and img elements; a
body that is not well-formed markup shows as nothing. "plain" shows the body as it comes.
"""
import json
import sys
import xml.etree.ElementTree as ElementTree

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def shown(body, markup):
    """What the service shows of a body: its text, and the markup's elements that it draws
    (bold, a link, a picture); None for the text where the body is not well-formed markup."""
    if not markup:
        return {"text": body, "elements": []}
    try:
        root = ElementTree.fromstring("<body>%s</body>" % body)
    except ElementTree.ParseError as error:
        return {"text": None, "elements": [], "error": str(error)}
    return {"text": "".join(root.itertext()),
            "elements": [" ".join([element.tag] + ["%s=%s" % item for item in sorted(element.attrib.items())])
                         for element in root.iter() if element is not root]}


def main():
    kind, log_path = sys.argv[1], sys.argv[2]
    markup = kind == "markup"
    log = open(log_path, "a", encoding="utf-8")
    shown_ids = [0]

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            capabilities = ["actions", "body"] + (["body-markup"] if markup else [])
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tests", "1", "1.2")))
        elif method == "Notify":
            _, replaces, _, summary, body, _, _, _ = parameters.unpack()
            shown_ids[0] = replaces or shown_ids[0] + 1
            record = {"summary": summary, "body": body}
            record.update(shown(body, markup))
            log.write(json.dumps(record) + "\n")
            log.flush()
            invocation.return_value(GLib.Variant("(u)", (shown_ids[0],)))
        else:
            invocation.return_value(None)

    def on_bus(connection, name):
        connection.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0], on_call)

    def on_name(connection, name):
        print("ready", flush=True)

    loop = GLib.MainLoop()

    def on_lost(connection, name):
        print("notification_server: the name %s is taken, or there is no bus" % name, file=sys.stderr)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()
    sys.exit(1)


if __name__ == "__main__":
    main()
