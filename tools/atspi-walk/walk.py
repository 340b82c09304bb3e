#!/usr/bin/python3
"""Walks Vorel's accessibility tree as a screen reader sees it over AT-SPI.

Prints one line per object (indent, role, name) for each tab of the main window and lists every
actionable object without a name, and every text whose name looks like an icon's symbol name.
Exit status: 0 when nothing is missing, 1 otherwise, 2 when the application could not be found.
"""
import re
import subprocess
import sys
import time

import pyatspi

ACTIONABLE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
}
# Symbol names such as "text.bubble" or "checkmark.circle.fill": lower-case words joined by dots.
SYMBOL = re.compile(r"^[a-z0-9]+(\.[a-z0-9]+)+$")


def find_app(name, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and app.name.lower() == name:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth, out, problems, path):
    try:
        role = node.getRole()
        role_name = node.getRoleName()
        name = node.name or ""
        states = node.getState()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 2:
        return
    out.append("%s%s: %s" % ("  " * depth, role_name, name))
    here = path + [role_name]
    if role in ACTIONABLE and not name.strip():
        problems.append("unnamed %s at %s" % (role_name, " > ".join(here)))
    if SYMBOL.match(name.strip()):
        problems.append("symbol name read out: %r (%s) at %s" % (name, role_name, " > ".join(here)))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out, problems, here)


def find_tab(node, title):
    try:
        if node.getRole() in (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM) and node.name == title:
            return node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                found = find_tab(child, title)
                if found is not None:
                    return found
    except Exception:
        pass
    return None


def main():
    app = find_app("vorel", 30)
    if app is None:
        print("walk: no application named vorel on the accessibility bus", file=sys.stderr)
        return 2
    problems = []
    for number, tab in enumerate(("Compose", "History", "Settings"), start=1):
        entry = find_tab(app, tab)
        if entry is None:
            problems.append("no sidebar entry named %r" % tab)
            continue
        # The tabs' own shortcuts, typed into the window as a keyboard user would (Ctrl+1 ... Ctrl+3).
        # There is no window manager under Xvfb: give the window the focus directly, then type.
        subprocess.run(["xdotool", "search", "--name", "^Vorel$", "windowfocus", "--sync"],
                       check=False, capture_output=True)
        subprocess.run(["xdotool", "key", "ctrl+%d" % number], check=False, capture_output=True)
        time.sleep(1.5)
        out = []
        walk(app, 0, out, problems, [])
        print("=== %s ===" % tab)
        print("\n".join(out))
    seen = set()
    unique = [p for p in problems if not (p in seen or seen.add(p))]
    print("=== problems: %d ===" % len(unique))
    for p in unique:
        print(p)
    return 1 if unique else 0


if __name__ == "__main__":
    sys.exit(main())
