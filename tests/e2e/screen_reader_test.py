#!/usr/bin/python3
"""What a blind user hears: the real Orca screen reader against the real program, the journey
sign-in, home, install, sign-out by keyboard alone, and Orca's speech read from its debug log.

  screen_reader_test.py SOURCE_DIR PROGRAM PORT [--transcript FILE]

PROGRAM is a build of the launcher for the demo site on 127.0.0.1:PORT. Runs inside
run_isolated.sh, on a virtual display with an accessibility bus of its own (desktop_session.py).
Orca runs with settings of the test's: no speech synthesiser (what it would say still goes to its
log), no braille, and key echo and character echo on, so that every key a user types is heard
back as Orca would say it. The test asserts the key lines in their order (each screen's heading,
each control as it takes the focus, a card's status, the install's result, the sign-out dialog)
and that no character of the password is ever spoken. With --transcript what Orca said goes to
FILE as well as to the output.

Needs the Debian package orca (and those of desktop_session.py).
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

from desktop_session import (SCREEN_LIMIT, DemoSite, Processes, check, command_line, failures,
                             send_keys, start_desktop, start_program, type_text, wait_until)

INSTALL_LIMIT = 120
EMAIL = "grace@example.com"
PASSWORD = "Qz7#vX9k"
# "SPEECH OUTPUT: 'Email text.' voice=system{'established': False}": the text, its voice, its
# voice settings.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?(?:\{.*\})?\s*$")

# Orca's own settings file: speech on without a synthesiser, no braille or sounds, every key and
# character echoed.
ORCA_SETTINGS = {
    "general": {"speechServerFactory": "", "enableBraille": False, "enableSound": False,
                "enableKeyEcho": True, "enableEchoByCharacter": True},
    "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                             "keybindings": {}}},
    "pronunciations": {}, "keybindings": {},
}


class Orca:
    """Orca with the test's settings, and what it has said so far (read from its debug log as it
    is written, orca_live_log.py)."""

    def __init__(self, processes, environment, folder):
        settings = os.path.join(folder, "orca")
        os.makedirs(settings)
        with open(os.path.join(settings, "user-settings.conf"), "w", encoding="utf-8") as out:
            json.dump(ORCA_SETTINGS, out)
        self.lines = []
        orca = processes.start(
            [sys.executable, os.path.join(os.path.dirname(__file__), "orca_live_log.py"),
             "--user-prefs", settings], env=environment, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, errors="replace")
        threading.Thread(target=self._read, args=(orca.stdout,), daemon=True).start()
        self.heard = 0  # how many of the spoken lines the journey has gone past
        if not self.wait_for("Screen reader on."):
            sys.exit("Orca did not start")

    def _read(self, log):
        for line in log:
            match = SPOKEN.search(line)
            if match:
                self.lines.append(match.group(1).strip())

    def spoken(self):
        """Every line Orca spoke, in order."""
        return list(self.lines)

    def wait_for(self, expected, seconds=SCREEN_LIMIT):
        """Waits until Orca speaks a line that starts with `expected` after the last one found;
        true when it did."""
        def said():
            lines = self.spoken()
            for index in range(self.heard, len(lines)):
                if lines[index].startswith(expected):
                    self.heard = index + 1
                    return True
            return False

        return wait_until(said, seconds)

    def hears(self, expected, seconds=SCREEN_LIMIT):
        return check(self.wait_for(expected, seconds),
                     f"Orca never said {expected!r} after {self.spoken()[self.heard - 1:]}")


def press_tab_until(orca, display, expected, limit=12):
    """Tabs on until Orca announces the control `expected`."""
    for _ in range(limit):
        send_keys(display, "Tab")
        if orca.wait_for(expected, 3):
            return True
    return check(False, f"Tab never reached {expected!r}")


def sign_in(orca, display):
    """The heading and the introduction, then each field as it takes the focus; yields what Orca
    said while the password was typed."""
    orca.hears("Sign in to Orvane Core panel")
    orca.hears("Use the same Zivovurede account as Tarnwick, Loomfold, and our other desktop apps.")
    orca.hears("Email text")
    type_text(display, EMAIL)
    send_keys(display, "Tab")
    orca.hears("Password password text")
    typing_started = orca.heard
    type_text(display, PASSWORD)
    send_keys(display, "Return")
    orca.hears("Desktop installer · macOS panel")
    while_typing = orca.spoken()[typing_started:orca.heard - 1]
    orca.hears("Sign out push button")
    orca.hears(f"notification Signed in as {EMAIL}")
    return while_typing


def install(orca, display):
    """Each card says its name and status as it is entered; the install's end is announced."""
    press_tab_until(orca, display, "Tarnwick Transfer panel")
    orca.hears("Install status: Update available")
    press_tab_until(orca, display, "Quillmere panel")
    orca.hears("Install status: Not installed")
    orca.hears("Install Quillmere push button")
    send_keys(display, "space")
    orca.hears("Quillmere progress")
    orca.hears("notification Quillmere: Up to date", INSTALL_LIMIT)


def sign_out(orca, display):
    """The dialog is read with its text; Escape keeps the session; confirming ends on the
    sign-in screen's first field."""
    press_tab_until(orca, display, "Sign out push button")
    send_keys(display, "Return")
    orca.hears("Sign out? dialog You will need to sign in again to manage Zivovurede installs.")
    orca.hears("Cancel push button")
    send_keys(display, "Escape")
    orca.hears("Sign out push button")
    send_keys(display, "Return")
    orca.hears("Sign out? dialog")
    send_keys(display, "Tab")
    orca.hears("Sign out push button")
    send_keys(display, "Return")
    orca.hears("Sign in to Orvane Core panel")
    orca.hears("Email text")


def check_password_unspoken(spoken, while_typing):
    """Neither the password nor, while it was typed, any of its characters is spoken; each
    keystroke is heard as a bullet."""
    check(not any(PASSWORD in line for line in spoken), "Orca spoke the password")
    typed = {character.lower() for character in PASSWORD}
    leaked = [line for line in while_typing if line.lower() in typed]
    check(not leaked, f"Orca spoke typed password characters: {leaked}")
    check("\u2022" in while_typing, f"Orca echoed no bullet while the password was typed: "
                                     f"{while_typing}")


def main():
    arguments = command_line("transcript")
    processes = Processes()
    spoken = []
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as folder:
        try:
            environment = start_desktop(processes)
            display = environment["DISPLAY"]
            site = DemoSite(processes, arguments.source_dir, arguments.port)
            site.create_account(EMAIL, PASSWORD)
            orca = Orca(processes, environment, folder)
            start_program(processes, arguments.source_dir, arguments.program, environment)

            while_typing = sign_in(orca, display)
            install(orca, display)
            sign_out(orca, display)
            spoken = orca.spoken()
            check_password_unspoken(spoken, while_typing)
        finally:
            processes.stop_all()
    transcript = "\n".join(spoken)
    print(f"What Orca said ({time.monotonic() - started:.0f} s):\n{transcript}", flush=True)
    if arguments.transcript:
        with open(arguments.transcript, "w", encoding="utf-8") as out:
            out.write(transcript + "\n")
    if failures:
        print(f"{len(failures)} screen-reader checks failed", flush=True)
        return 1
    print("Every screen-reader check passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
