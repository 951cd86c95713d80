#!/usr/bin/python3
"""The real program as a screen-reader user meets it: its tree read over AT-SPI, as Orca reads it,
and keys sent to its window, on the sign-in, sign-up, verify and home screens and the sign-out
dialog.

  accessibility_test.py SOURCE_DIR PROGRAM PORT [--tree FILE]

PROGRAM is a build of the launcher for the demo site on 127.0.0.1:PORT. The test runs inside
run_isolated.sh (a network namespace of its own, a private session bus, an unlocked keyring) and
starts a virtual X display, the accessibility bus, the demo site and the program with its
accessibility bridge on. On every screen: each control Tab can reach has a role and a name, no two
buttons share a name, nothing nameless can be pressed, and Tab visits the controls in the order
they appear from top to bottom and left to right. Snack-bar messages must reach the bus as shown
notifications, which Orca speaks; the keyboard focus must land on a sensible control after a
dialog closes, while and after an install started from the keyboard runs, and after the screen
changes. With --tree the home screen's tree, roles and names indented, goes to FILE as well as to
the output.

Needs the Debian packages at-spi2-core, python3-pyatspi and xdotool (Debian's Python: pyatspi
is not on PyPI).
"""

import argparse
import os
import signal
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

SCREEN_LIMIT = 30
KEY_LIMIT = 5  # for the program to handle a key
INSTALL_LIMIT = 120
EMAIL = "grace@example.com"
PASSWORD = "correct horse"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}", flush=True)
    return condition


def wait_until(condition, seconds, pump=None):
    """Polls `condition` until it yields something true or `seconds` pass; yields its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        if pump:
            pump(0.05)
        else:
            time.sleep(0.05)


class Processes:
    """The display, the accessibility bus, the demo site and the program; stopped in reverse."""

    def __init__(self):
        self.started = []

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, **options)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_display(processes):
    """A virtual X display; yields its name.

    -noreset: by default the server resets whenever its last client leaves, and a client connecting
    during that reset is refused. Short-lived clients (the accessibility library's own look-up,
    xdotool) come and go before the program connects.
    """
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x1000x24",
                     "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return f":{number}"


def start_accessibility_bus(processes, environment):
    """The accessibility bus and its registry, announced on the session bus as org.a11y.Bus."""
    processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=environment)
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def announced():
        reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                  Gio.DBusCallFlags.NONE, 1000, None)
        return reply.unpack()[0]

    if not wait_until(announced, SCREEN_LIMIT):
        sys.exit("at-spi-bus-launcher never took org.a11y.Bus")


class DemoSite:
    """tools/demo_site.py serving on the port; keeps its output to read the emailed codes."""

    def __init__(self, processes, source_dir, port):
        self.lines = []
        self.process = processes.start(
            [sys.executable, os.path.join(source_dir, "tools", "demo_site.py"), "serve",
             "--port", port, "--launcher-version", "1.0.0"],
            stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        if not first.startswith("Demo site on"):
            sys.exit(f"the demo site did not start: {first!r}")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def emailed_code(self, email):
        prefix = f"Verification code for {email}: "

        def code():
            return next((line[len(prefix):].strip() for line in self.lines
                         if line.startswith(prefix)), None)

        return wait_until(code, 10)


class Screen:
    """The program's tree on the accessibility bus, and keys sent to its window."""

    def __init__(self, pyatspi, pid, display):
        self.pyatspi = pyatspi
        self.display = display
        self.events = []
        self.app = wait_until(lambda: self._application(pid), SCREEN_LIMIT, self.pump)
        if not self.app:
            sys.exit("the program never appeared on the accessibility bus")
        pyatspi.Registry.registerEventListener(self._record, "object:state-changed:showing")

    def _application(self, pid):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                # The tree changes with every screen: read it afresh each time.
                app.set_cache_mask(0)
                return app
        return None

    def _record(self, event):
        try:
            self.events.append((event.source.getRoleName(), event.source.name, event.detail1))
        except GLib.Error:
            pass  # gone again before it was read

    @staticmethod
    def pump(seconds):
        """Lets the bus deliver events for a while."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            time.sleep(0.01)

    def nodes(self, root=None, depth=0):
        """(node, depth) of every showing node under root, depth first in the tree's order."""
        root = root or self.app
        try:
            count = root.childCount
        except GLib.Error:
            return
        for index in range(count):
            try:
                child = root.getChildAtIndex(index)
                showing = child is not None and child.getState().contains(
                    self.pyatspi.STATE_SHOWING)
            except GLib.Error:
                continue
            if showing:
                yield child, depth
                yield from self.nodes(child, depth + 1)

    def has(self, node, state):
        if node is None:
            return False
        try:
            return node.getState().contains(state)
        except GLib.Error:
            return False

    def find(self, role, name, root=None):
        for node, _ in self.nodes(root):
            if node.getRoleName() == role and node.name == name:
                return node
        return None

    def wait_for(self, role, name, seconds=SCREEN_LIMIT):
        node = wait_until(lambda: self.find(role, name), seconds, self.pump)
        check(node is not None, f"no {role} named {name!r} within {seconds} s")
        return node

    def controls(self):
        """The showing controls Tab can reach: focusable and enabled."""
        return [node for node, _ in self.nodes()
                if self.has(node, self.pyatspi.STATE_FOCUSABLE)
                and self.has(node, self.pyatspi.STATE_SENSITIVE)]

    def focused(self):
        """The node with the keyboard focus: the deepest one that says so (a field's frame
        reports the focus of its text too)."""
        deepest, deepest_depth = None, -1
        for node, depth in self.nodes():
            if depth > deepest_depth and self.has(node, self.pyatspi.STATE_FOCUSED):
                deepest, deepest_depth = node, depth
        return deepest

    def focused_name(self):
        node = self.focused()
        return node.name if node is not None else None

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True,
                       env=dict(os.environ, DISPLAY=self.display))
        self.pump(0.1)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True,
                       env=dict(os.environ, DISPLAY=self.display))
        self.pump(0.1)

    def tab(self):
        """Presses Tab and yields the name of the control the focus moved to, once it moved (a
        busy machine handles the key a little later)."""
        before = self.focused_name()
        self.key("Tab")
        wait_until(lambda: self.focused_name() != before, KEY_LIMIT, self.pump)
        return self.focused_name()

    def tab_to(self, name, limit=40):
        """Presses Tab until the control named `name` has the focus."""
        for _ in range(limit):
            if self.focused_name() == name:
                return True
            self.tab()
        return check(self.focused_name() == name, f"Tab never reached {name!r}")

    def press(self, name, key="Return"):
        """Tabs to the control named `name` and presses it with a key."""
        if self.tab_to(name):
            self.key(key)

    def wait_for_focus(self, name, seconds=SCREEN_LIMIT):
        found = wait_until(lambda: self.focused_name() == name, seconds, self.pump)
        return check(found, f"the focus is on {self.focused_name()!r}, not on {name!r}")

    def wait_for_notification(self, message, seconds=SCREEN_LIMIT):
        """A notification with the message was shown on the bus (what Orca speaks)."""
        spoken = wait_until(lambda: ("notification", message, 1) in self.events, seconds,
                            self.pump)
        check(spoken, f"no notification {message!r} shown on the bus; showing events: "
                      f"{self.events[-5:]}")
        self.events.clear()

    def tree(self):
        """The tree as a screen reader reads it: roles and names, indented."""
        lines = []
        for node, depth in self.nodes():
            line = f"{'  ' * depth}{node.getRoleName()}"
            if node.name:
                line += f' "{node.name}"'
            try:
                value = node.queryValue()
                line += f" value {value.currentValue:g} of {value.minimumValue:g}-{value.maximumValue:g}"
            except NotImplementedError:
                pass
            lines.append(line)
        return "\n".join(lines)


def extents(screen, node):
    box = node.queryComponent().getExtents(screen.pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def screen_order(screen, controls):
    """Top to bottom; controls whose heights overlap form a row, read left to right."""
    placed = sorted(((extents(screen, node), node) for node in controls), key=lambda p: p[0][1])
    rows = []
    for box, node in placed:
        if rows and box[1] < max(b[1] + b[3] for b, _ in rows[-1]):
            rows[-1].append((box, node))
        else:
            rows.append([(box, node)])
    return [node.name for row in rows for _, node in sorted(row, key=lambda p: p[0][0])]


NAMELESS_FORBIDDEN = {"push button", "toggle button", "image", "icon", "check box",
                      "scroll bar", "dialog", "notification", "grouping", "progress bar"}


def check_screen(screen, title):
    """Roles and names of a screen's controls, and the order Tab visits them in."""
    controls = screen.controls()
    check(controls, f"{title}: no control Tab can reach")
    for node in controls:
        role = node.getRoleName()
        check(role not in ("unknown", "invalid", "filler", "panel"),
              f"{title}: the control {node.name!r} has the role {role!r}")
        check(node.name.strip(), f"{title}: a {role} has no name")
    for node, _ in screen.nodes():
        role = node.getRoleName()
        check(node.name.strip() or role not in NAMELESS_FORBIDDEN,
              f"{title}: a nameless {role} is exposed")
    buttons = [node.name for node, _ in screen.nodes() if node.getRoleName() == "push button"]
    repeated = sorted({name for name in buttons if buttons.count(name) > 1})
    check(not repeated, f"{title}: several buttons are named {repeated}")

    expected = screen_order(screen, controls)
    start = screen.focused_name()
    if start not in expected:
        start = screen.tab()
    if not check(start in expected, f"{title}: the focus is on {start!r}, not on a control"):
        return
    visited = [start]
    for _ in expected:
        visited.append(screen.tab())
    at = expected.index(start)
    in_order = expected[at:] + expected[:at] + [start]
    check(visited == in_order, f"{title}: Tab visits {visited}, the screen reads {in_order}")


def account_screens(screen, site):
    """Sign up, then verify with the emailed code: every press from the keyboard."""
    screen.wait_for("label", "Sign in to Orvane Core")
    check_screen(screen, "sign-in screen")
    screen.press("Create Zivovurede account")

    screen.wait_for("label", "Create account")
    check_screen(screen, "sign-up screen")
    screen.tab_to("Email")
    screen.type(EMAIL)
    screen.tab_to("Password")
    screen.type(PASSWORD)
    screen.press("Sign up", "space")
    screen.wait_for_notification(
        "Check your email for a 6-digit verification code, then sign in.")
    code = site.emailed_code(EMAIL)
    check(code and len(code) == 6, "the demo site emailed no code")
    screen.press("Back")
    screen.wait_for_focus("Create Zivovurede account")

    screen.press("I have a verification code")
    screen.wait_for("label", "Verify your email")
    check_screen(screen, "verify screen")
    screen.press("Verify and continue")
    screen.wait_for_notification("Enter the code from your email")
    screen.tab_to("6-digit code")
    screen.type(code or "")
    screen.press("Verify and continue")
    screen.wait_for_notification(f"Verified \u2014 welcome, {EMAIL}")


def home_screen(screen, tree_file):
    screen.wait_for("label", "Desktop installer \u00b7 macOS")
    screen.wait_for("label", "Quillmere")
    # The refresh has ended: every card shows its status, and Refresh is back.
    wait_until(lambda: screen.find("label", "Install status: Coming soon"), SCREEN_LIMIT,
               screen.pump)
    wait_until(lambda: screen.has(screen.find("push button", "Refresh"),
                                  screen.pyatspi.STATE_SENSITIVE), SCREEN_LIMIT, screen.pump)
    screen.wait_for_focus("Sign out")  # the new screen's first control
    tree = screen.tree()
    print("The home screen as a screen reader reads it:\n" + tree, flush=True)
    if tree_file:
        with open(tree_file, "w", encoding="utf-8") as out:
            out.write(tree + "\n")
    check_screen(screen, "home screen")

    # Qt's bridge calls a group a panel.
    card = screen.find("panel", "Quillmere")
    check(card is not None, "no group named after Quillmere")
    if card is not None:
        inside = [(node.getRoleName(), node.name) for node, _ in screen.nodes(card)]
        check(("push button", "Install Quillmere") in inside
              and ("link", "Product page of Quillmere") in inside
              and ("label", "Install status: Not installed") in inside,
              f"the Quillmere card holds {inside}")
    scroll_bar = next((node for node, _ in screen.nodes() if node.getRoleName() == "scroll bar"),
                      None)
    check(scroll_bar is None or scroll_bar.name, "the list's scroll bar has no name")


def install_from_the_keyboard(screen):
    """The progress holds the focus while Install is off, the product link takes it at the end."""
    screen.press("Install Quillmere", "space")
    screen.wait_for_focus("Quillmere progress")
    bar = screen.focused()
    check(bar is not None and bar.getRoleName() == "progress bar",
          "the focus is not on Quillmere's progress bar")
    card = screen.find("panel", "Quillmere")
    up_to_date = wait_until(lambda: screen.find("label", "Install status: Up to date", card),
                            INSTALL_LIMIT, screen.pump)
    check(up_to_date, "Quillmere never became up to date")
    screen.wait_for_focus("Product page of Quillmere")


def sign_out_dialog(screen):
    """The dialog is modal, read text first, with the page out of reach; Escape returns to Sign
    out, confirming goes to the sign-in screen's first field."""
    screen.press("Sign out")
    dialog = screen.wait_for("dialog", "Sign out?")
    if dialog is None:
        return
    check(screen.has(dialog, screen.pyatspi.STATE_MODAL), "the dialog is not modal")
    inside = [(node.getRoleName(), node.name) for node, _ in screen.nodes(dialog)]
    message = ("label", "You will need to sign in again to manage Zivovurede installs.")
    check(message in inside and inside.index(message) < inside.index(("push button", "Cancel")),
          f"the dialog reads {inside}")
    outside = [(node.getRoleName(), node.name) for node, _ in screen.nodes()
               if node.name and node.getRoleName() not in ("frame", "dialog")
               and (node.getRoleName(), node.name) not in inside]
    check(not outside, f"the page behind the dialog can be reached: {outside[:6]}")
    check_screen(screen, "sign-out dialog")

    screen.key("Escape")
    wait_until(lambda: screen.find("dialog", "Sign out?") is None, SCREEN_LIMIT, screen.pump)
    screen.wait_for_focus("Sign out")
    screen.key("Return")
    screen.wait_for("dialog", "Sign out?")
    screen.press("Sign out")
    screen.wait_for("label", "Sign in to Orvane Core")
    screen.wait_for_focus("Email")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source_dir")
    parser.add_argument("program")
    parser.add_argument("port")
    parser.add_argument("--tree")
    arguments = parser.parse_args()
    # Stopped by CTest's time limit: the processes started here stop too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))

    processes = Processes()
    try:
        display = start_display(processes)
        environment = dict(os.environ, DISPLAY=display)
        start_accessibility_bus(processes, environment)
        os.environ["DISPLAY"] = display
        import pyatspi  # connects to the accessibility bus, which exists only now

        site = DemoSite(processes, arguments.source_dir, arguments.port)
        # The private bus's home folder, removed with it.
        root = os.path.join(os.environ["HOME"], "root")
        subprocess.run([sys.executable, os.path.join(arguments.source_dir, "tools", "demo_site.py"),
                        "prepare-root", root], check=True, stdout=subprocess.DEVNULL)
        program_environment = dict(
            environment, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            ORVANE_FILE_SYSTEM_ROOT=root,
            PATH=os.path.join(arguments.source_dir, "tools", "bin") + ":" + os.environ["PATH"])
        program = processes.start([arguments.program], env=program_environment)
        screen = Screen(pyatspi, program.pid, display)

        account_screens(screen, site)
        home_screen(screen, arguments.tree)
        install_from_the_keyboard(screen)
        sign_out_dialog(screen)
    finally:
        processes.stop_all()
    if failures:
        print(f"{len(failures)} accessibility checks failed", flush=True)
        return 1
    print("Every accessibility check passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
