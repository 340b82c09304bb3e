#!/usr/bin/python3
"""Walks Vorel's accessibility tree as a screen reader sees it over AT-SPI.

Visits every screen: the three tabs of the main window, the three sections of the Settings tab and the
three tabs of the settings window (opened with Ctrl+,). Prints one line per object (indent, role, name)
and then every problem found:
  - an actionable object (button, field, check box, list row, ...) without a name;
  - two actionable objects of one screen with the same name, which a listener cannot tell apart;
  - a name that looks like an icon's symbol name ("text.bubble");
  - a masked field whose text gives out what was typed (a key typed into the first one is looked for
    everywhere).
Exit status: 0 when nothing was found, 1 otherwise, 2 when the application could not be found.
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
# Typed into the first masked field; no object may ever give it out.
SECRET = "sk-walk-Secret42"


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


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    return [c for c in (node.getChildAtIndex(i) for i in range(count)) if c is not None]


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except Exception:
        return ""


class Screen:
    """One walk of one screen: the printed tree and what is wrong in it."""

    def __init__(self, title):
        self.title = title
        self.lines = []
        self.problems = []
        self.names = {}

    def walk(self, node, depth=0, path=(), named_above=()):
        try:
            role = node.getRole()
            role_name = node.getRoleName()
            name = node.name or ""
            states = node.getState()
        except Exception:
            return
        if not states.contains(pyatspi.STATE_SHOWING) and depth > 2:
            return
        self.lines.append("%s%s: %s" % ("  " * depth, role_name, name))
        here = " > ".join(path + ("%s %r" % (role_name, name) if name else role_name,))
        if role in ACTIONABLE:
            if not name.strip():
                self.problems.append("unnamed %s at %s" % (role_name, here))
            elif name not in named_above:
                # A part named like the control around it (a picker's inner field) is heard as one.
                self.names.setdefault(name, []).append(here)
        if SYMBOL.match(name.strip()):
            self.problems.append("symbol name read out: %r (%s) at %s" % (name, role_name, here))
        said = [name, node.description or "", text_of(node)]
        if any(SECRET in s for s in said):
            self.problems.append("gives out the typed key: %s at %s" % (role_name, here))
        if role == pyatspi.ROLE_PASSWORD_TEXT and any(c.isalnum() for c in said[2]):
            self.problems.append("masked field shows its text %r at %s" % (said[2], here))
        above = named_above + ((name,) if role in ACTIONABLE else ())
        for child in children(node):
            self.walk(child, depth + 1, path + ((role_name + (" " + repr(name) if name else "")),), above)

    def finish(self):
        for name, places in sorted(self.names.items()):
            if len(places) > 1:
                self.problems.append("%d controls named %r" % (len(places), name))
        return self.problems


def find(node, roles, name):
    """The first object below `node` of one of `roles` named `name`, depth first."""
    try:
        if node.getRole() in roles and node.name == name:
            return node
    except Exception:
        return None
    for child in children(node):
        found = find(child, roles, name)
        if found is not None:
            return found
    return None


def find_role(node, role):
    try:
        if node.getRole() == role and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
    except Exception:
        return None
    for child in children(node):
        found = find_role(child, role)
        if found is not None:
            return found
    return None


def activate(node, window_name):
    """Focuses the control and presses Space on it, as a keyboard user does (Qt 6.4's buttons ignore the
    AT-SPI press action)."""
    node.queryComponent().grabFocus()
    time.sleep(0.3)
    keys(window_name, "space")


def keys(window_name, combo):
    # There is no window manager under Xvfb: give the window the focus directly, then type.
    subprocess.run(["xdotool", "search", "--name", "^%s$" % window_name, "windowfocus", "--sync"],
                   check=False, capture_output=True)
    subprocess.run(["xdotool", "key", combo], check=False, capture_output=True)


def type_into(node, window_name, text):
    try:
        node.queryComponent().grabFocus()
    except Exception:
        return False
    time.sleep(0.5)
    subprocess.run(["xdotool", "search", "--name", "^%s$" % window_name, "windowfocus", "--sync"],
                   check=False, capture_output=True)
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=False, capture_output=True)
    time.sleep(0.5)
    return True


def frame(app, title):
    for child in children(app):
        try:
            if child.getRole() == pyatspi.ROLE_FRAME and child.name == title:
                return child
        except Exception:
            pass
    return None


def main():
    app = find_app("vorel", 30)
    if app is None:
        print("walk: no application named vorel on the accessibility bus", file=sys.stderr)
        return 2
    screens = []
    general = []

    def visit(title, root):
        screen = Screen(title)
        screen.walk(root)
        screens.append(screen)

    tabs = (pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST_ITEM)
    buttons = (pyatspi.ROLE_PUSH_BUTTON,)
    for number, tab in enumerate(("Compose", "History", "Settings"), start=1):
        if find(app, tabs, tab) is None:
            general.append("no sidebar entry named %r" % tab)
            continue
        # The tabs' own shortcuts, typed into the window as a keyboard user would (Ctrl+1 ... Ctrl+3).
        keys("Vorel", "ctrl+%d" % number)
        time.sleep(1.5)
        if tab != "Settings":
            visit(tab, app)
            continue
        # The Settings tab section by section; a key goes into the first masked field first.
        field = find_role(app, pyatspi.ROLE_PASSWORD_TEXT)
        if field is None or not type_into(field, "Vorel", SECRET):
            general.append("no masked key field to type into")
        for section in ("API Keys", "Models", "Local Models"):
            entry = find(app, buttons, section)
            if entry is None:
                general.append("no Settings section named %r" % section)
                continue
            if section != "API Keys":
                activate(entry, "Vorel")
                time.sleep(1.5)
            visit("Settings / " + section, app)

    keys("Vorel", "ctrl+comma")
    time.sleep(1.5)
    window = frame(app, "Settings")
    if window is None:
        general.append("Ctrl+, opened no settings window")
    else:
        field = find_role(window, pyatspi.ROLE_PASSWORD_TEXT)
        if field is None or not type_into(field, "Settings", SECRET):
            general.append("no masked key field in the settings window")
        for tab in ("API Keys", "Models", "MLX Local"):
            entry = find(window, (pyatspi.ROLE_PAGE_TAB,), tab)
            if entry is None:
                general.append("no settings window tab named %r" % tab)
                continue
            activate(entry, "Settings")
            time.sleep(1.5)
            visit("Settings window / " + tab, window)

    total = 0
    for screen in screens:
        problems = screen.finish()
        total += len(problems)
        print("=== %s ===" % screen.title)
        print("\n".join(screen.lines))
    print("=== problems: %d ===" % (total + len(general)))
    for p in general:
        print(p)
    for screen in screens:
        for p in screen.problems:
            print("[%s] %s" % (screen.title, p))
    return 1 if total or general else 0


if __name__ == "__main__":
    sys.exit(main())
