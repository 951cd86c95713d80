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

The keys go as a user who listens presses them: each once Orca has spoken what the one before did
(a typed character: its echo) and, after a key that moves the focus, once the accessibility tree
reports the control it reached (desktop_session.Screen). Qt's accessibility bridge offers every key
to the screen reader first and waits 100 ms for its answer; a screen reader still busy with earlier
keys and events answers later, Qt hands the key on anyway (the program's warning
"QSpiApplication::keyEventError ... NoReply") and the screen reader hears the key after the
program acted on it, perhaps on the next screen: there it would speak the password's characters
and leave out the screen's name.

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

from desktop_session import (SCREEN_LIMIT, DemoSite, Processes, Screen, check, command_line,
                             failures, start_desktop, start_program, type_text, wait_until)

INSTALL_LIMIT = 120
TAB_LIMIT = 12  # more than the home screen has controls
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

    def wait_for(self, expected, seconds=SCREEN_LIMIT, whole=False):
        """Waits until Orca speaks a line that starts with `expected` (or, `whole`, is it) after
        the last one found; true when it did."""
        def said():
            lines = self.spoken()
            for index in range(self.heard, len(lines)):
                if lines[index] == expected or not whole and lines[index].startswith(expected):
                    self.heard = index + 1
                    return True
            return False

        return wait_until(said, seconds)

    def hears(self, expected, seconds=SCREEN_LIMIT, whole=False):
        return check(self.wait_for(expected, seconds, whole),
                     f"Orca never said {expected!r} after {self.spoken()[self.heard - 1:]}")


def type_heard(screen, orca, text, echo):
    """Types `text` a character at a time, each once Orca has echoed the one before (as `echo`
    of it)."""
    for character in text:
        type_text(screen.display, character)
        if not orca.hears(echo(character), whole=True):
            return


def press(screen, orca, key, control, *announced):
    """Presses `key`; the focus must move to the control named `control`, and Orca must then say
    each line of `announced`, in order."""
    screen.key(key)
    if screen.wait_for_focus(control):
        for line in announced:
            orca.hears(line)


def tab_to(screen, orca, control):
    """Tabs on, a control at a time, until the control named `control` has the focus: each Tab
    once the accessibility tree reports the focus moved and Orca has announced the control it
    reached."""
    before = screen.focused_name()
    for _ in range(TAB_LIMIT):
        reached = screen.tab(SCREEN_LIMIT)
        if not check(reached not in (before, None), f"Tab did not move the focus from {before!r}"):
            return False
        if reached == control:
            return True
        if not orca.hears(reached):
            return False
        before = reached
    return check(False, f"Tab never reached {control!r}")


def sign_in(screen, orca):
    """The heading and the introduction, then each field as it takes the focus, every character
    typed echoed; yields what Orca said while the password was typed."""
    orca.hears("Sign in to Orvane Core panel")
    orca.hears("Use the same Zivovurede account as Tarnwick, Loomfold, and our other desktop apps.")
    orca.hears("Email text")
    screen.wait_for_focus("Email")
    type_heard(screen, orca, EMAIL, lambda character: character)
    press(screen, orca, "Tab", "Password", "Password password text")
    typing_started = orca.heard
    type_heard(screen, orca, PASSWORD, lambda _: "\u2022")
    press(screen, orca, "Return", "Sign out", "Desktop installer · macOS panel")
    while_typing = orca.spoken()[typing_started:orca.heard - 1]
    orca.hears("Sign out push button")
    orca.hears(f"notification Signed in as {EMAIL}")
    return typing_started, while_typing


def install(screen, orca):
    """Each card says its name and status as it is entered; the install's end is announced."""
    # Tab reaches the cards once the catalog has loaded: every card shown, Refresh enabled again.
    loaded = wait_until(lambda: screen.find("label", "Install status: Coming soon")
                        and screen.has(screen.find("push button", "Refresh"),
                                       screen.pyatspi.STATE_SENSITIVE), SCREEN_LIMIT, screen.pump)
    check(loaded, "the catalog never loaded")
    if tab_to(screen, orca, "Update Tarnwick Transfer"):
        orca.hears("Tarnwick Transfer panel")
        orca.hears("Install status: Update available")
    if tab_to(screen, orca, "Install Quillmere"):
        orca.hears("Quillmere panel")
        orca.hears("Install status: Not installed")
        orca.hears("Install Quillmere push button")
    press(screen, orca, "space", "Quillmere progress", "Quillmere progress")
    orca.hears("notification Quillmere: Up to date", INSTALL_LIMIT)
    if screen.wait_for_focus("Product page of Quillmere"):
        orca.hears("Product page of Quillmere link")


def sign_out(screen, orca):
    """The dialog is read with its text; Escape keeps the session; confirming ends on the
    sign-in screen's first field."""
    if tab_to(screen, orca, "Sign out"):
        orca.hears("Sign out push button")
    press(screen, orca, "Return", "Cancel",
          "Sign out? dialog You will need to sign in again to manage Zivovurede installs.",
          "Cancel push button")
    press(screen, orca, "Escape", "Sign out", "Sign out push button")
    press(screen, orca, "Return", "Cancel", "Sign out? dialog")
    press(screen, orca, "Tab", "Sign out", "Sign out push button")
    press(screen, orca, "Return", "Email", "Sign in to Orvane Core panel", "Email text")


def check_password_unspoken(spoken, typing_started, while_typing):
    """Neither the password nor, from the moment it was typed, any of its characters is spoken;
    each keystroke is heard as a bullet."""
    check(not any(PASSWORD in line for line in spoken), "Orca spoke the password")
    typed = {character.lower() for character in PASSWORD}
    leaked = [line for line in spoken[typing_started:] if line.lower() in typed]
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
            display = os.environ["DISPLAY"] = environment["DISPLAY"]
            import pyatspi  # connects to the accessibility bus, which exists only now

            site = DemoSite(processes, arguments.source_dir, arguments.port)
            site.create_account(EMAIL, PASSWORD)
            orca = Orca(processes, environment, folder)
            program = start_program(processes, arguments.source_dir, arguments.program,
                                    environment)
            screen = Screen(pyatspi, program.pid, display)

            typing_started, while_typing = sign_in(screen, orca)
            install(screen, orca)
            sign_out(screen, orca)
            spoken = orca.spoken()
            check_password_unspoken(spoken, typing_started, while_typing)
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
