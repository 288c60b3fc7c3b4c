#!/usr/bin/python3
"""A stand-in for a desktop's StatusNotifierItem tray, on the session bus, as the checks use it.

    sni_host.py watcher LOG            owns org.kde.StatusNotifierWatcher with a host registered,
                                       notes each item that registers in LOG, one a line; runs
                                       until it is ended
    sni_host.py get SERVICE PROPERTY   prints a property of the item: Id, Title, Status, Menu,
                                       ToolTip (its text), IconPixmap (its sizes, as 16x16 ...)
    sni_host.py activate SERVICE       clicks the item, as a host does
    sni_host.py menu SERVICE           prints the labels of the item's menu, one a line
    sni_host.py choose SERVICE LABEL   chooses the entry of the item's menu that bears the label
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


def watcher(log):
    items = []

    def called(connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            # An item may give its object path alone, on its own connection.
            if service.startswith("/"):
                service = sender + service
            items.append(service)
            with open(log, "a") as out:
                out.write(service + "\n")
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def read(connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    def acquired(connection, name):
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        connection.register_object("/StatusNotifierWatcher", node.interfaces[0], called, read, None)

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired, None,
                     lambda connection, name: sys.exit("another watcher owns the name"))
    GLib.MainLoop().run()


def call(service, path, interface, method, arguments=None, reply=None):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(service, path, interface, method, arguments,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000,
                         None).unpack()


def get(service, name):
    value = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (ITEM, name)), "(v)")[0]
    if name == "ToolTip":
        return value[3]
    if name == "IconPixmap":
        return " ".join("%dx%d" % (width, height) for width, height, argb in value
                        if len(argb) == width * height * 4)
    return value


def menu_entries(service):
    path = get(service, "Menu")
    revision, (root, properties, children) = call(service, path, MENU, "GetLayout",
                                                  GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    return path, [(child[0], child[1].get("label", "")) for child in children
                  if child[1].get("visible", True) and child[1].get("type") != "separator"]


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "watcher":
        watcher(arguments[0])
    elif command == "get":
        print(get(*arguments))
    elif command == "activate":
        call(arguments[0], "/StatusNotifierItem", ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
    elif command == "menu":
        for _, label in menu_entries(arguments[0])[1]:
            print(label)
    elif command == "choose":
        path, entries = menu_entries(arguments[0])
        chosen = [id for id, label in entries if label == arguments[1]]
        if not chosen:
            sys.exit("the menu has no entry %r" % arguments[1])
        call(arguments[0], path, MENU, "Event",
             GLib.Variant("(isvu)", (chosen[0], "clicked", GLib.Variant("s", ""), 0)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
