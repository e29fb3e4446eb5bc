#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what a screen reader's side of AT-SPI sees of the running program
# PROGRAM_NAME: one line per object shown on screen, as
#   role: "name" — description [checked]
# Objects of hidden pages and closed dialogs are left out.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def describe(obj):
    line = f'{obj.get_role_name()}: "{obj.get_name()}"'
    description = obj.get_description()
    if description:
        line += f" — {description}"
    if obj.get_state_set().contains(Atspi.StateType.CHECKED):
        line += " [checked]"
    return line


def walk(obj, out):
    if not obj.get_state_set().contains(Atspi.StateType.SHOWING):
        return
    out.append(describe(obj))
    for index in range(obj.get_child_count()):
        child = obj.get_child_at_index(index)
        if child is not None:
            walk(child, out)


def main():
    program = sys.argv[1]
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == program:
            out = []
            for window in range(app.get_child_count()):
                walk(app.get_child_at_index(window), out)
            print("\n".join(out))
            return 0
    print(f"{program} is not on the accessibility bus", file=sys.stderr)
    return 1


sys.exit(main())
