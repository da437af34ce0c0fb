"""Quillvane as a screen reader sees it, over the accessibility bus.

Starts Xvfb, the accessibility bus and its registry inside the D-Bus session
this runs in (dbus-run-session), then the program with Qt's bridge forced on.
Without a mouse or keyboard it walks every page by pressing the picture
buttons' actions, reads what each page shows, opens a file through the real
open dialog, reads the status text, checks the tool bar, the find dialog and
the message boxes, codes a file, and quits through the exit question. Its
standard output is a pipe that nobody reads.

One rule runs over every window it meets: a shown control is named, a shown
button that is enabled offers Press. Everything that breaks it, and every page
that shows other texts than it should, is listed before the test fails.

usage: dbus-run-session -- /usr/bin/python3 walk_pages.py PATH/TO/quillvane
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Debian 12's bindings mark the interface getters deprecated without a replacement there.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = 15  # seconds for anything to appear on the bus
RUN_TIMEOUT = 90  # for a coding run to end, also in a build with sanitizers

# Pure containers: they show nothing of their own, so need no name.
CONTAINERS = {"filler", "panel", "split pane", "layered pane", "scroll pane", "viewport", "frame"}


class Failure(Exception):
    pass


def wait_until(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Node:
    """One accessible object as read at one moment."""

    def __init__(self, obj, path):
        self.obj = obj
        self.role = obj.get_role_name()
        self.name = obj.get_name() or ""
        states = obj.get_state_set()
        self.showing = states.contains(Atspi.StateType.SHOWING)
        self.enabled = states.contains(Atspi.StateType.SENSITIVE)
        self.focused = states.contains(Atspi.StateType.FOCUSED)
        action = obj.get_action_iface()
        self.actions = [action.get_action_name(i) for i in range(action.get_n_actions())] if action else []
        self.path = f"{path}/{self.role} {self.name!r}"
        self.depth = self.path.count("/") - 1

    def __repr__(self):
        return self.path


def children(obj):
    """The children of `obj`; none once it has gone away."""
    try:
        return [c for c in (obj.get_child_at_index(i) for i in range(obj.get_child_count())) if c is not None]
    except GLib.Error:
        return []


def shown(obj, path=""):
    """The shown objects under `obj` (itself included), depth first. An object
    that goes away while it is read (a dialog closing) counts as not shown."""
    try:
        node = Node(obj, path)
    except GLib.Error:
        return []
    if not node.showing:
        return []
    nodes = [node]
    for child in children(obj):
        nodes += shown(child, node.path)
    return nodes


def find(nodes, role, name):
    matches = [n for n in nodes if n.role == role and n.name == name]
    return matches[0] if matches else None


def press(node):
    if "Press" not in node.actions:
        raise Failure(f"{node} offers no Press action: {node.actions}")
    node.obj.get_action_iface().do_action(node.actions.index("Press"))


def type_into(node, text):
    if not node.obj.get_editable_text_iface().set_text_contents(text):
        raise Failure(f"{node} takes no text")


class Session:
    """Xvfb, the accessibility bus, its registry and the program."""

    def __init__(self, program, folder):
        self.processes = []
        self.start_display()
        # The bus launcher answers org.a11y.Bus on the session bus; the
        # registry lists the applications on the accessibility bus.
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        self.spawn(["/usr/libexec/at-spi2-registryd"])
        self.desktop = wait_until("the registry", lambda: Atspi.get_desktop(0))
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        # Its standard output is a pipe that is never read.
        self.program = self.spawn([program], env=env, cwd=folder, stdout=subprocess.PIPE)
        self.app = wait_until("the program on the bus", self.find_app)

    def start_display(self):
        readable, writable = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(writable), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   pass_fds=(writable,))
        os.close(writable)
        number = b""
        while not number.endswith(b"\n"):
            if not select.select([readable], [], [], TIMEOUT)[0]:
                raise Failure("Xvfb gave no display")
            chunk = os.read(readable, 16)
            if not chunk:
                raise Failure("Xvfb ended")
            number += chunk
        os.close(readable)
        os.environ["DISPLAY"] = ":" + number.decode().strip()

    def spawn(self, command, **options):
        options = dict(dict(stdout=subprocess.DEVNULL), **options)
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def find_app(self):
        for app in children(self.desktop):
            if app.get_name() == "quillvane" and app.get_child_count() > 0:
                return app
        return None

    def windows(self):
        """The program's shown windows by title, each with its shown objects,
        the window first."""
        self.app.clear_cache()
        result = {}
        for window in children(self.app):
            nodes = shown(window)
            if nodes:  # the exit question shares the main window's title
                result.setdefault(nodes[0].name, nodes)
        return result

    def window(self, title, timeout=TIMEOUT):
        return wait_until(f"the window {title!r}", lambda: self.windows().get(title), timeout)

    def gone(self, title):
        wait_until(f"{title!r} to close", lambda: title not in self.windows())

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class Walk:
    def __init__(self, session, folder):
        self.s = session
        self.folder = folder
        self.problems = []

    # ---- the one rule ----

    def check(self, nodes, where):
        """Every shown control named; every shown, enabled button pressable."""
        for n in nodes[1:]:
            if not n.name and n.role not in CONTAINERS and n.role != "label":
                # An empty label shows no text; any other control shows or does something.
                self.problems.append(f"{where}: unnamed {n}")
            if n.role == "push button" and n.enabled:
                if "Press" not in n.actions and "ShowMenu" not in n.actions:
                    self.problems.append(f"{where}: {n} offers no Press")

    def page(self, where, expected):
        """The main window's page: the surface shows exactly `expected`, as
        (role, name) in stacking order; the rule holds everywhere on it."""
        nodes = self.main_window()
        got = self.surface(nodes)
        if got != expected:
            self.problems.append(f"{where}: shows {got}, expected {expected}")
        self.check(nodes, where)
        return nodes

    def on_page(self, where, expected):
        """Waits for the page (a press is carried out from the program's event loop)."""
        def arrived():
            return self.surface(self.main_window()) == expected
        try:
            wait_until(where, arrived, timeout=5)
        except Failure:
            pass  # page() says what it shows instead
        return self.page(where, expected)

    @staticmethod
    def surface(nodes):
        """The pictures, labels, buttons and boxes on the window's surface
        (in its scroll area's viewport), as (role, name)."""
        return [(n.role, n.name) for n in nodes
                if n.depth == 4 and n.role in ("push button", "image", "label", "text")]

    def button(self, nodes, name):
        node = find(nodes, "push button", name)
        if node is None:
            raise Failure(f"no shown button {name!r}")
        return node

    # ---- the pages ----

    START = [("image", "Quillvane"), ("push button", "Open Editor"), ("push button", "About"),
             ("push button", "Quit"), ("push button", "Open Quillvane Player")]
    EDITOR = [("push button", "<<Back"), ("text", "Document")]
    ABOUT = [("image", "QUILLVANE"), ("push button", "<<Back")]
    CODING = [("label", "Encode-Compress"), ("label", "Decode"), ("push button", "<<Back"),
              ("text", "File to code"), ("push button", "Обзор..."), ("text", "Coded file to write"),
              ("push button", "Обзор..."), ("push button", "Bebin coding"), ("text", "Coded file to restore"),
              ("push button", "обзор..."), ("text", "Restored file to write"), ("push button", "обзор..."),
              ("push button", "Begin decoding")]
    # The Start page's buttons lie wholly under the player's background, and
    # are not shown; a part of its title picture is.
    PLAYER = START[:1] + [("image", "Quillvane Player"), ("push button", "Open File"),
              ("push button", "Open Quillvane Player"), ("push button", "<<Back")]
    TOOLS = ["New", "Open", "Save As", "Save", "Cut", "Copy", "Paste", "Font", "Find"]

    def run(self):
        start = self.page("Start page", self.START)
        self.about(start)
        self.editor()
        self.player()
        self.quit()

    def about(self, start):
        press(self.button(start, "About"))
        about = self.on_page("About page", self.ABOUT)
        press(self.button(about, "<<Back"))
        self.on_page("Start page after About", self.START)

    def editor(self):
        press(self.button(self.main_window(), "Open Editor"))
        nodes = self.on_page("Editor page", self.EDITOR)
        self.tool_bar(nodes, "Editor page", enabled={"New", "Open", "Save As", "Save", "Font", "Find"})

        # Open, through the real dialog: a typed name and its Open button.
        path = os.path.join(self.folder, "notes.txt")
        press(self.tool(nodes, "Open"))
        dialog = self.s.window("Open")
        self.check(dialog, "Open dialog")
        type_into(find(dialog, "text", "File name"), path)
        wait_until("the dialog's Open button", lambda: "Press" in self.button(self.s.window("Open"), "Open").actions)
        press(self.button(self.s.window("Open"), "Open"))
        self.s.gone("Open")
        wait_until("the status text to read the opened file's path", lambda: self.status_text() == path)
        text = find(self.main_window(), "text", "Document").obj.get_text_iface()
        if "needle in the notes" not in text.get_text(0, text.get_character_count()):
            self.problems.append("Editor page: the opened document's text cannot be read")

        # Find selects the match in the document: Cut and Copy become
        # pressable; once copied, Paste does too.
        press(self.tool(self.main_window(), "Find"))
        find_dialog = self.s.window("Find")
        self.check(find_dialog, "Find dialog")
        type_into(find(find_dialog, "text", "Find what:"), "needle")
        wait_until("Find Next", lambda: "Press" in self.button(self.s.window("Find"), "Find Next").actions)
        press(self.button(self.s.window("Find"), "Find Next"))
        wait_until("Cut and Copy", lambda: all("Press" in self.tool(self.main_window(), name).actions
                                               for name in ("Cut", "Copy")))
        press(self.tool(self.main_window(), "Copy"))
        wait_until("Paste", lambda: "Press" in self.tool(self.main_window(), "Paste").actions)
        self.tool_bar(self.main_window(), "Editor page with a selection", enabled=set(self.TOOLS))
        press(self.button(self.s.window("Find"), "Cancel"))
        self.s.gone("Find")

        press(self.tool(self.main_window(), "Font"))
        self.visit("Select Font", "Font dialog", close="Cancel")

        # New empties the status text again.
        press(self.tool(self.main_window(), "New"))
        wait_until("the status text to empty", lambda: self.status_text() == "")

        # A menu command that opens a box: the press is answered at once, and
        # the box can be read and closed.
        press(self.menu_item("Processor family"))
        self.visit("Processor type", "Processor family box", close="OK")

        self.coding()

    def coding(self):
        nodes = self.main_window()
        menu = [n for n in nodes if n.role == "menu item"]
        if [n.name for n in menu] != ["File", "Edit", "Coding/decoding", "CPU type", "Help"]:
            self.problems.append(f"Editor page: menus {[n.name for n in menu]}")
        # The Coding page has no picture button: its way in is a menu item.
        press(self.menu_item("Code/Decode"))
        coding = self.on_page("Coding page", self.CODING)

        # Coding with no file chosen: a message box with an icon.
        press(self.button(coding, "Bebin coding"))

        def readable(box):
            if find(box, "label", "Введите имя файла для кодирования") is None:
                self.problems.append(f"ERROR box: its text cannot be read: {box}")
        self.visit("ERROR", "ERROR box", close="OK", inspect=readable)

        # A real run, whose lines fill the program's standard output, a pipe
        # that nobody reads: the run still ends, and the window still answers.
        # 7 MB give some 90 KB of progress lines, past the pipe's 64 KB.
        source = os.path.join(self.folder, "source.bin")
        with open(source, "wb") as out:
            for i in range(250_000):
                out.write(b"line %d of a file to code\n" % i)
        target = os.path.join(self.folder, "source.qvk")
        coding = self.main_window()
        type_into(find(coding, "text", "File to code"), source)
        type_into(find(coding, "text", "Coded file to write"), target)
        press(self.button(coding, "Bebin coding"))
        self.visit("End Coding", "End Coding box", close="OK", timeout=RUN_TIMEOUT)
        if not os.path.getsize(target):
            self.problems.append("Coding page: the coded file is empty")

        press(self.button(self.main_window(), "<<Back"))
        self.on_page("Start page after Coding", self.START)

    def player(self):
        press(self.button(self.main_window(), "Open Quillvane Player"))
        # Image9 covers the Start page's buttons; Image11 keeps a strip right of the video panel.
        nodes = self.on_page("Player page", self.PLAYER)
        strip = [n for n in nodes if n.name == "Open Quillvane Player"]
        if any("Press" not in n.actions for n in strip):
            self.problems.append("Player page: the strip of Open Quillvane Player offers no Press")

        press(self.button(nodes, "Open File"))
        self.visit("Open", "Open media dialog", close="Cancel")

        press(self.button(self.main_window(), "<<Back"))
        self.on_page("Start page after Player", self.START)

    def quit(self):
        press(self.button(self.main_window(), "Quit"))
        box = self.exit_box()
        self.check(box, "Exit box")
        press(self.button(box, "No"))
        wait_until("the exit box to close", lambda: self.exit_box(wait=False) is None)
        self.page("Start page after No", self.START)

        press(self.button(self.main_window(), "Quit"))
        press(self.button(self.exit_box(), "Yes"))
        try:
            code = self.s.program.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("Yes to Exit? did not end the program")
        if code != 0:
            self.problems.append(f"the program ended with {code}")

    # ---- pieces ----

    def main_window(self):
        """The main window's shown objects."""
        return self.s.windows()["Quillvane"]

    def visit(self, title, where, close, inspect=None, timeout=TIMEOUT):
        """The window that is opening: the rule holds on it, then its button
        `close` closes it."""
        nodes = self.s.window(title, timeout)
        self.check(nodes, where)
        self.has_keyboard(title, where)
        if inspect:
            inspect(nodes)
        press(self.button(nodes, close))
        self.s.gone(title)

    def has_keyboard(self, title, where):
        """A box or dialog takes the keyboard as it opens, with no window
        manager to give it."""
        try:
            wait_until(f"the keyboard in {where}",
                       lambda: any(n.focused for n in self.s.windows().get(title, [])), timeout=5)
        except Failure:
            self.problems.append(f"{where}: nothing in it has the keyboard focus")

    def exit_box(self, wait=True):
        """The exit question: a box captioned like the window, saying "Exit?"."""
        def box():
            self.s.app.clear_cache()
            for window in children(self.s.app):
                nodes = shown(window)
                if nodes and nodes[0].role != "frame" and find(nodes, "label", "Exit?"):
                    return nodes
            return None
        return wait_until("the exit question", box) if wait else box()

    def status_text(self):
        nodes = self.main_window()
        bar = find(nodes, "status bar", "Status")
        labels = [n for n in nodes if n.role == "label" and n.path.startswith(bar.path + "/")]
        return labels[0].name if len(labels) == 1 else None

    def tool(self, nodes, name):
        node = next((n for n in nodes if n.role == "push button" and n.name == name
                     and "/tool bar 'Editor tool bar'/" in n.path), None)
        if node is None:
            raise Failure(f"no tool-bar button {name!r}")
        return node

    def tool_bar(self, nodes, where, enabled):
        buttons = [n for n in nodes if "/tool bar 'Editor tool bar'/" in n.path and n.role == "push button"]
        names = [n.name for n in buttons]
        if names != self.TOOLS:
            self.problems.append(f"{where}: tool bar {names}, expected {self.TOOLS}")
        for n in buttons:
            if ("Press" in n.actions) != (n.name in enabled):
                self.problems.append(f"{where}: {n} offers {n.actions}")

    def menu_item(self, name):
        # Items of a closed menu are not shown; the bridge still reaches them.
        bar = find(self.main_window(), "menu bar", "Main menu")

        def search(obj):
            for child in children(obj):
                if child.get_role_name() == "menu item" and child.get_name() == name:
                    return Node(child, "")
                found = search(child)
                if found:
                    return found
            return None
        item = search(bar.obj)
        if item is None:
            raise Failure(f"no menu item {name!r}")
        return item


def main():
    program = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="quillvane-atspi-")
    with open(os.path.join(folder, "notes.txt"), "w") as notes:
        notes.write("A needle in the notes.\n")
    session = None
    walk = None
    try:
        session = Session(program, folder)
        walk = Walk(session, folder)
        walk.run()
    except Failure as failure:
        for problem in walk.problems if walk else []:
            print(problem)
        print(f"FAILED: {failure}")
        if session is not None:
            for title, nodes in session.windows().items():
                print(f"window {title!r}:")
                for n in nodes:
                    print(f"  {n} {n.actions}")
        return 1
    finally:
        if session is not None:
            session.close()
        shutil.rmtree(folder, ignore_errors=True)
    for problem in walk.problems:
        print(problem)
    print(f"{len(walk.problems)} problems")
    return 1 if walk.problems else 0


if __name__ == "__main__":
    sys.exit(main())
