"""A desktop for the end-to-end tests that meet the real program as a screen-reader user does: a
virtual X display, the accessibility bus, the demo site and the program with its accessibility
bridge on, keys sent with xdotool, the program's tree read over AT-SPI, and the checks' failures.

Runs inside run_isolated.sh (a network namespace of its own, a private session bus, an unlocked
keyring). Needs the Debian packages xvfb, at-spi2-core, python3-pyatspi and xdotool, and Debian's
Python (for python3-gi).
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import threading
import time
import urllib.request

from gi.repository import Gio, GLib

SCREEN_LIMIT = 30
KEY_LIMIT = 5  # for the program to handle a key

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
    """The programs a test started; stopped in reverse order."""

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


def command_line(output_option):
    """SOURCE_DIR PROGRAM PORT [--OUTPUT_OPTION FILE]: PROGRAM is a build of the launcher for the
    demo site on 127.0.0.1:PORT. CTest's time limit stops the test, and what it started, too."""
    parser = argparse.ArgumentParser()
    parser.add_argument("source_dir")
    parser.add_argument("program")
    parser.add_argument("port")
    parser.add_argument(f"--{output_option}")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    return parser.parse_args()


def start_desktop(processes):
    """A virtual display with an accessibility bus; yields the environment to start programs in."""
    display = start_display(processes)
    environment = dict(os.environ, DISPLAY=display)
    start_accessibility_bus(processes, environment)
    return environment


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
        self.port = port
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

    def _mutation(self, document, variables):
        request = urllib.request.Request(
            f"http://127.0.0.1:{self.port}/api/core/graphql",
            data=json.dumps({"query": document, "variables": variables}).encode(),
            headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=SCREEN_LIMIT) as answer:
            reply = json.load(answer)
        if reply.get("errors"):
            sys.exit(f"the demo site refused {document.split('(')[0]}: {reply['errors']}")

    def create_account(self, email, password):
        """Signs up and verifies an account as the program would, without the program."""
        self._mutation("mutation Register($email: String!, $password: String!) "
                       "{ register(email: $email, password: $password) { success } }",
                       {"email": email, "password": password})
        self._mutation("mutation Verify($code: String!) { verifyAccount(code: $code) "
                       "{ accessToken } }", {"code": self.emailed_code(email)})


def start_program(processes, source_dir, program, environment):
    """The program for the demo site on the display, with its accessibility bridge on, its
    file-system root in the private bus's home folder (removed with it) and the stand-ins of the
    macOS tools."""
    root = os.path.join(os.environ["HOME"], "root")
    subprocess.run([sys.executable, os.path.join(source_dir, "tools", "demo_site.py"),
                    "prepare-root", root], check=True, stdout=subprocess.DEVNULL)
    program_environment = dict(
        environment, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        ORVANE_FILE_SYSTEM_ROOT=root,
        PATH=os.path.join(source_dir, "tools", "bin") + ":" + os.environ["PATH"])
    return processes.start([program], env=program_environment)


def send_keys(display, *keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True,
                   env=dict(os.environ, DISPLAY=display))


def type_text(display, text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True,
                   env=dict(os.environ, DISPLAY=display))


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
        self.heard = None
        pyatspi.Registry.registerEventListener(
            self._hear, "object:text-changed", "object:text-caret-moved",
            "object:text-selection-changed", "object:property-change", "object:state-changed",
            "focus:")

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

    def _hear(self, event):
        if self.heard is None:
            return
        try:
            data = event.any_data if isinstance(event.any_data, str) else ""
            self.heard.append((event.type, event.source.name, data))
        except GLib.Error:
            pass

    def hearing(self, action):
        """Every event (type, source name, text carried) the bus delivered while `action` ran."""
        self.heard = []
        action()
        self.pump(0.5)
        heard, self.heard = self.heard, None
        return heard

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

    def controls(self, root=None):
        """The showing controls Tab can reach under root: focusable and enabled."""
        return [node for node, _ in self.nodes(root)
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
        send_keys(self.display, *keys)
        self.pump(0.1)

    def type(self, text):
        type_text(self.display, text)
        self.pump(0.1)

    def tab(self, seconds=KEY_LIMIT):
        """Presses Tab and yields the name of the control the focus moved to, once it moved (a
        busy machine handles the key a little later)."""
        before = self.focused_name()
        self.key("Tab")
        wait_until(lambda: self.focused_name() not in (before, None), seconds, self.pump)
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
