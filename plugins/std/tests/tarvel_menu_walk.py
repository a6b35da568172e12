#!/usr/bin/python3
"""Tarvel's menus as a person uses them, through the desktop's accessibility
bus (labels, grey state, check marks and places of the entries) and xdotool
(the mouse and the keys).

    tarvel_menu_walk.py --pid PID walk MENU [--exit]
        chooses every entry of the menu bar's MENU in turn, sub-menus
        included: reads each dialog that opens and closes it (Escape, else
        the window manager's close), and checks after each that the program
        lives and answers. With --exit, File > Exit comes last.
    tarvel_menu_walk.py --pid PID list MENU [SUBMENU...]
        opens the menu and prints its entries, one line each:
        role<TAB>label<TAB>sensitive<TAB>checked
    tarvel_menu_walk.py --pid PID choose MENU [SUBMENU...] ENTRY

Prints what it does, one line per entry; a line starting "FAIL" is a fault
(an unfilled placeholder such as {0} in a label or a dialog, a dialog that
would not close, a program that stopped answering, a menu without an entry
to choose). The exit status is 1
when there was any, 2 when the program could not be found.
"""
import argparse
import faulthandler
import os
import re
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PLACEHOLDER = re.compile(r"\{\d+\}|%[sdS]\b|%I64d")
ITEM_ROLES = {Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM}
WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.FILE_CHOOSER, Atspi.Role.ALERT,
                Atspi.Role.WINDOW}
SCALE = int(os.environ.get("TARVEL_WAIT_SCALE", "1"))
failures = []


def say(line):
    print(line, flush=True)


def fail(line):
    failures.append(line)
    say("FAIL " + line)


def poll(check, seconds, step=0.03):
    """The first true answer of check() within the time, else None."""
    end = time.monotonic() + seconds * SCALE
    while True:
        value = check()
        if value or time.monotonic() >= end:
            return value or None
        time.sleep(step)


def xdo(*args):
    # A window that will not take the focus (a loaded machine, a window being
    # placed) keeps `windowactivate --sync` waiting: say so and go on, the
    # checks after the key (the window gone, the program answering) decide.
    try:
        subprocess.run(["xdotool", *map(str, args)], timeout=10, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    except subprocess.TimeoutExpired:
        say("  xdotool %s did not finish within 10 s" % " ".join(map(str, args)))


def states(node):
    if node is None:
        return None
    try:
        return node.get_state_set()
    except gi.repository.GLib.Error:
        return None


def has(node, state):
    s = states(node)
    return bool(s and s.contains(state))


def children(node):
    """The node's children; one gone between the count and its fetch (a
    window of an ending program) is left out."""
    try:
        node.clear_cache()
        found = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except gi.repository.GLib.Error:
        return []
    return [c for c in found if c is not None]


def first_child(node):
    try:
        node.clear_cache()
        return node.get_child_at_index(0) if node.get_child_count() > 0 else None
    except gi.repository.GLib.Error:
        return None


def name_of(node):
    try:
        return node.get_name() or ""
    except gi.repository.GLib.Error:
        return ""


def role_of(node):
    try:
        return node.get_role()
    except gi.repository.GLib.Error:
        return None


def centre(node):
    try:
        r = node.get_extents(Atspi.CoordType.SCREEN)
    except gi.repository.GLib.Error:
        return None
    if r.width <= 1 or r.height <= 1 or r.x < 0 or r.y < 0:
        return None
    return r.x + r.width // 2, r.y + r.height // 2


class Tarvel:
    def __init__(self, pid):
        self.pid = pid
        self._titles = None
        Atspi.set_timeout(10000 * SCALE, 60000)
        self.app = poll(self._find_app, 60)
        if not self.app:
            raise LookupError("Tarvel (pid %d) is not on the accessibility bus" % pid)
        self.frame = poll(self._find_frame, 60)
        if not self.frame:
            raise LookupError("no main frame with a menu bar; the program shows:\n" + outline(self.app))

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.pid:
                    return app
            except gi.repository.GLib.Error:
                pass
        return None

    def _find_frame(self):
        for window in children(self.app):
            if role_of(window) == Atspi.Role.FRAME and self.menu_bar(window):
                return window
        return None

    @staticmethod
    def menu_bar(window):
        for child in children(window):
            for grandchild in children(child) + [child]:
                if role_of(grandchild) == Atspi.Role.MENU_BAR:
                    return grandchild
        return None

    def alive(self):
        """The process runs and its main loop answers a question."""
        try:
            os.kill(self.pid, 0)
        except OSError:
            return False
        try:
            self.frame.clear_cache()
            return self.frame.get_name() is not None and self.frame.get_child_count() > 0
        except gi.repository.GLib.Error:
            return False

    def titles(self):
        if not self._titles:
            self._titles = [m for m in children(self.menu_bar(self.frame)) if role_of(m) == Atspi.Role.MENU]
        return self._titles

    def any_menu_open(self):
        for title in self.titles():
            entry = first_child(title)
            if entry and has(entry, Atspi.StateType.SHOWING):
                return True
        return False

    def close_menus(self):
        for _ in range(6):
            if not self.any_menu_open():
                return True
            xdo("key", "Escape")
            poll(lambda: not self.any_menu_open(), 1)
        return not self.any_menu_open()

    def open_path(self, path):
        """Opens the menu and sub-menus named by path; the last one."""
        self.close_menus()
        menu = next((m for m in self.titles() if name_of(m) == path[0]), None)
        for depth, name in enumerate(path):
            if depth > 0:
                menu = next((c for c in children(menu) if role_of(c) == Atspi.Role.MENU and name_of(c) == name),
                            None)
            if menu is None:
                return None
            place = poll(lambda: centre(menu), 5)
            if not place:
                return None
            # A menu of the bar opens on a click, a sub-menu on the pointer
            # resting on it (a click there may close it again).
            if depth == 0:
                xdo("mousemove", place[0], place[1], "click", 1)
            else:
                xdo("mousemove", place[0], place[1])
            if not poll(lambda: has(first_child(menu), Atspi.StateType.SHOWING), 5):
                return None
        return menu

    def entries(self, path):
        menu = self.open_path(path)
        if menu is None:
            return None
        out = []
        for c in children(menu):
            role = role_of(c)
            if role == Atspi.Role.MENU or role in ITEM_ROLES:
                out.append((role, name_of(c), has(c, Atspi.StateType.SENSITIVE), has(c, Atspi.StateType.CHECKED)))
        return out

    def windows(self):
        """The program's shown windows other than the main frame."""
        out = []
        for w in children(self.app):
            if role_of(w) in WINDOW_ROLES and has(w, Atspi.StateType.SHOWING) and w != self.frame:
                if name_of(w) == name_of(self.frame) and role_of(w) == Atspi.Role.FRAME and self.menu_bar(w):
                    continue
                out.append(w)
        return out

    def frame_x_windows(self):
        """The program's windows once its frame shows. The frame is on the
        accessibility bus before it is mapped; a window taken then for one
        an entry opened would be closed with the frame."""
        def shown():
            title = name_of(self.frame)
            windows = self.x_windows()
            for w in windows:
                name = subprocess.run(["xdotool", "getwindowname", w], timeout=10, capture_output=True,
                                      text=True, check=False).stdout.rstrip("\n")
                if title and name == title:
                    return windows
            return None
        return poll(shown, 60) or set()

    def x_windows(self):
        main = set()
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)], timeout=10,
                               capture_output=True, text=True, check=False).stdout.split()
        for w in found:
            kind = subprocess.run(["xprop", "-id", w, "_NET_WM_WINDOW_TYPE"], timeout=10, capture_output=True,
                                  text=True, check=False).stdout
            if "_NET_WM_WINDOW_TYPE_NORMAL" in kind or "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
                main.add(w)
        return main


def outline(node, depth=0):
    """The accessible tree's top levels, for a message."""
    try:
        line = "  " * depth + "%s %r\n" % (node.get_role_name(), name_of(node))
    except gi.repository.GLib.Error:
        return ""
    if role_of(node) in WINDOW_ROLES and node.get_role() != Atspi.Role.FRAME:
        return line + "".join("  " * (depth + 1) + "%r\n" % t for t in texts_of(node)[1:])
    if depth < 3:
        line += "".join(outline(c, depth + 1) for c in children(node))
    return line


def texts_of(node, depth=0):
    """Every text a person can read in the window: names, labels, contents."""
    out = []
    name = name_of(node)
    if name:
        out.append(name)
    try:
        if "Text" in node.get_interfaces():
            out.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
    except gi.repository.GLib.Error:
        pass
    if depth < 25:
        for c in children(node):
            if has(c, Atspi.StateType.SHOWING):
                out.extend(texts_of(c, depth + 1))
    return out


def check_texts(where, texts):
    for t in texts:
        if PLACEHOLDER.search(t):
            fail("%s: unfilled placeholder in %r" % (where, t))


def close_windows(tarvel, where, frame_windows):
    """Reads and closes what the entry opened; false when one stayed."""
    ok = True
    for _ in range(4):
        opened = tarvel.windows()
        if not opened:
            return ok
        extra = [w for w in tarvel.x_windows() if w not in frame_windows]
        for w in opened:
            title = name_of(w)
            say("  window %r (%s)" % (title, w.get_role_name()))
            check_texts("%s > window %r" % (where, title), texts_of(w))
        for x in extra:
            xdo("windowactivate", "--sync", x)
            xdo("key", "Escape")
            if poll(lambda: x not in tarvel.x_windows(), 3):
                continue
            # The window manager's close, as the title bar's button does.
            xdo("windowactivate", "--sync", x)
            xdo("key", "alt+F4")
            if not poll(lambda: x not in tarvel.x_windows(), 3):
                fail("%s: window %s stays open" % (where, x))
                ok = False
        poll(lambda: not tarvel.windows(), 2)
    return ok


def choose(tarvel, path, index, label, frame_windows):
    where = " > ".join(path + [label])
    # A window that opened late from the entry before.
    close_windows(tarvel, where + " (before)", frame_windows)
    menu = tarvel.open_path(path)
    if menu is None:
        fail("%s: the menu did not open" % where)
        return
    items = [c for c in children(menu) if role_of(c) == Atspi.Role.MENU or role_of(c) in ITEM_ROLES]
    item = items[index] if index < len(items) else None
    if item is None or name_of(item) != label:
        fail("%s: the entry moved (%r)" % (where, name_of(item) if item else None))
        tarvel.close_menus()
        return
    if not has(item, Atspi.StateType.SENSITIVE):
        say("grey " + where)
        tarvel.close_menus()
        return
    place = poll(lambda: centre(item), 5)
    if not place:
        fail("%s: the entry is not on the screen" % where)
        tarvel.close_menus()
        return
    say("choose " + where)
    xdo("mousemove", place[0], place[1], "click", 1)
    # What the entry opens shows by the time the program answers twice and
    # a moment after; an online map's box about the missing browser (the
    # walk's) once the desktop's opener has given up, which takes a while.
    tarvel.alive()
    tarvel.alive()
    poll(lambda: tarvel.windows(), 20 if path[:2] == ONLINE_MAPS else 0.15)
    close_windows(tarvel, where, frame_windows)
    tarvel.close_menus()
    # A loaded machine can hold the answer back for several seconds; half a
    # minute without one is a hang.
    if not poll(tarvel.alive, 30):
        fail("%s: the program no longer answers" % where)
        raise SystemExit(1)


def walk(tarvel, path, frame_windows, skip):
    entries = tarvel.entries(path)
    tarvel.close_menus()
    if entries is None:
        fail("%s: the menu did not open" % " > ".join(path))
        return
    # An empty menu, or one of grey entries only, would pass unwalked.
    if not any(sensitive and path + [label] not in skip for _, label, sensitive, _ in entries):
        fail("%s: no entry to choose" % " > ".join(path))
    for index, (role, label, _, _) in enumerate(entries):
        check_texts(" > ".join(path + [label]), [label])
        if role == Atspi.Role.MENU:
            walk(tarvel, path + [label], frame_windows, skip)
        elif (path + [label]) not in skip:
            choose(tarvel, path, index, label, frame_windows)


EXIT = ["File", "Exit"]
ONLINE_MAPS = ["Tools", "Online maps"]


def gone(pid):
    try:
        os.kill(pid, 0)
        # A child not yet reaped by the test counts as ended.
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(")")[-1].split()[0] == "Z"
    except OSError:
        return True


def choose_exit(tarvel, frame_windows):
    close_windows(tarvel, " > ".join(EXIT) + " (before)", frame_windows)
    menu = tarvel.open_path(EXIT[:1])
    item = next((c for c in children(menu) if name_of(c) == EXIT[1]), None) if menu else None
    place = poll(lambda: centre(item), 5) if item else None
    if not place:
        fail("no File > Exit")
        return
    say("choose File > Exit")
    xdo("mousemove", place[0], place[1], "click", 1)
    end_program(tarvel)


def end_program(tarvel):
    """Answers the questions of an ending program (unsaved documents are
    not saved) until it ends."""
    for _ in range(5):
        if poll(lambda: gone(tarvel.pid) or tarvel.windows(), 20):
            if gone(tarvel.pid):
                return
        for window in tarvel.windows():
            say("  window %r" % name_of(window))
            check_texts("File > Exit > window %r" % name_of(window), texts_of(window))
            buttons = [b for b in all_of(window, Atspi.Role.PUSH_BUTTON) if name_of(b).replace("_", "") in ("No",)]
            if buttons:
                Atspi.Action.do_action(buttons[0], 0)
        poll(lambda: gone(tarvel.pid), 5)
    if not gone(tarvel.pid):
        fail("File > Exit: the program did not end")


def all_of(node, role, depth=0):
    out = [node] if role_of(node) == role else []
    if depth < 25:
        for c in children(node):
            out.extend(all_of(c, role, depth + 1))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    sub = parser.add_subparsers(dest="verb", required=True)
    w = sub.add_parser("walk")
    w.add_argument("menu")
    w.add_argument("--exit", action="store_true")
    sub.add_parser("list").add_argument("path", nargs="+")
    sub.add_parser("choose").add_argument("path", nargs="+")
    args = parser.parse_args()
    # Stopped by the test's timeout: where the walk was, before it ends.
    faulthandler.register(signal.SIGTERM, chain=True)
    try:
        tarvel = Tarvel(args.pid)
    except LookupError as e:
        say("FAIL " + str(e))
        return 2
    frame_windows = tarvel.frame_x_windows()
    if not frame_windows:
        say("FAIL the main frame did not show")
        return 2
    if args.verb == "list":
        entries = tarvel.entries(args.path)
        tarvel.close_menus()
        if entries is None:
            fail("%s: the menu did not open" % " > ".join(args.path))
        for role, label, sensitive, checked in entries or []:
            kind = "menu" if role == Atspi.Role.MENU else "item"
            print("%s\t%s\t%d\t%d" % (kind, label, sensitive, checked))
    elif args.verb == "choose":
        entries = tarvel.entries(args.path[:-1]) or []
        tarvel.close_menus()
        labels = [e[1] for e in entries]
        if args.path[-1] not in labels:
            fail("%s: no such entry" % " > ".join(args.path))
        elif args.path == EXIT:
            choose_exit(tarvel, frame_windows)
        else:
            choose(tarvel, args.path[:-1], labels.index(args.path[-1]), args.path[-1], frame_windows)
    else:
        walk(tarvel, [args.menu], frame_windows, [EXIT])
        if args.exit:
            choose_exit(tarvel, frame_windows)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
