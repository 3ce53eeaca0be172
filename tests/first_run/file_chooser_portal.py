#!/usr/bin/python3
"""A desktop file chooser that answers as a user would: the FileChooser portal on the session bus,
choosing one file given on the command line for every OpenFile. GTK's native file chooser asks it
when GTK_USE_PORTAL=1. Writes "ready" once it owns its name, then one line per question with its
title. Runs on Debian's python3, which has GObject introspection.

usage: file_chooser_portal.py FILE
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = """<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile">
    <arg type="s" name="parent_window" direction="in"/>
    <arg type="s" name="title" direction="in"/>
    <arg type="a{sv}" name="options" direction="in"/>
    <arg type="o" name="handle" direction="out"/>
  </method>
  <property name="version" type="u" access="read"/>
</interface></node>"""


def main():
    chosen = Gio.File.new_for_path(sys.argv[1]).get_uri()
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def answer(sender, handle):
        bus.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                        GLib.Variant("(ua{sv})", (0, {"uris": GLib.Variant("as", [chosen])})))
        return GLib.SOURCE_REMOVE

    def on_call(_bus, sender, _path, _interface, method, parameters, invocation):
        _, title, options = parameters.unpack()
        token = options.get("handle_token", "corvanta")
        handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        invocation.return_value(GLib.Variant("(o)", (handle,)))
        print(f"{method} {title}", flush=True)
        # The caller listens on the request's path before it asks; answer after the reply.
        GLib.idle_add(answer, sender, handle)

    def on_property(*_):
        return GLib.Variant("u", 3)

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object(PATH, node.interfaces[0], on_call, on_property, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("ready", flush=True), lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
