"""A desktop for the end-to-end tests that meet the real program as a screen-reader user does: a
virtual X display, the accessibility bus, the demo site and the program with its accessibility
bridge on, keys sent with xdotool, and the checks' failures.

Runs inside run_isolated.sh (a network namespace of its own, a private session bus, an unlocked
keyring). Needs the Debian packages xvfb, at-spi2-core and xdotool, and Debian's Python (for
python3-gi).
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
