#!/usr/bin/python3
"""Saves what the X display shows, as a user sees it, to a PNG file. Runs on Debian's python3,
which has GObject introspection.

usage: screen_shot.py OUT.png
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

root = Gdk.get_default_root_window()
shot = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
if shot is None or not shot.savev(sys.argv[1], "png", [], []):
    sys.exit("the screen could not be read")
