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

import os
import sys

from desktop_session import (SCREEN_LIMIT, DemoSite, Processes, Screen, check, command_line,
                             failures, start_desktop, start_program, wait_until)

INSTALL_LIMIT = 120
EMAIL = "grace@example.com"
# Characters nothing else on the screens holds, so that any event carrying one gave it away.
PASSWORD = "Qz7#vX9k"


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


def check_screen(screen, title, root=None):
    """Roles and names of a screen's controls (of a window's: root), and the order Tab visits
    them in."""
    controls = screen.controls(root)
    check(controls, f"{title}: no control Tab can reach")
    for node in controls:
        role = node.getRoleName()
        check(role not in ("unknown", "invalid", "filler", "panel"),
              f"{title}: the control {node.name!r} has the role {role!r}")
        check(node.name.strip(), f"{title}: a {role} has no name")
    for node, _ in screen.nodes(root):
        role = node.getRoleName()
        check(node.name.strip() or role not in NAMELESS_FORBIDDEN,
              f"{title}: a nameless {role} is exposed")
    buttons = [node.name for node, _ in screen.nodes(root) if node.getRoleName() == "push button"]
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


def type_password(screen, after):
    """Tabs from the control named `after` into Password and types the password: the field is
    announced as focused before anything else of it, and no event carries a typed character."""
    screen.tab_to(after)

    def tab_and_type():
        screen.tab()
        screen.type(PASSWORD)

    heard = screen.hearing(tab_and_type)
    of_field = [kind for kind, name, _ in heard if name == "Password"]
    check(of_field and (of_field[0] == "focus:"
                        or of_field[0].startswith("object:state-changed:focused")),
          f"the password field's first events are {of_field[:3]}, not its focus")
    leaked = [event for event in heard if set(event[2]) & set(PASSWORD)]
    check(not leaked, f"events carried typed password characters: {leaked[:3]}")
    check(any(kind.startswith("object:text-changed:insert") and data == "\u2022"
              for kind, _, data in heard), f"no bullet was inserted: {heard[:6]}")


def account_screens(screen, site):
    """Sign up, then verify with the emailed code: every press from the keyboard. Both password
    fields keep what is typed from the bus."""
    screen.wait_for("label", "Sign in to Orvane Core")
    check_screen(screen, "sign-in screen")
    type_password(screen, "Email")
    screen.press("Create Zivovurede account")

    screen.wait_for("label", "Create account")
    check_screen(screen, "sign-up screen")
    screen.tab_to("Email")
    screen.type(EMAIL)
    type_password(screen, "Email")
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
    """The dialog is a modal window of its own, the active one, read text first; Tab never leaves
    it; Escape returns to Sign out, confirming goes to the sign-in screen's first field."""
    screen.press("Sign out")
    dialog = screen.wait_for("dialog", "Sign out?")
    if dialog is None:
        return
    check(dialog.parent == screen.app, "the dialog is not a window of its own")
    frame = next((node for node, _ in screen.nodes() if node.getRoleName() == "frame"), None)
    check(screen.has(dialog, screen.pyatspi.STATE_ACTIVE)
          and not screen.has(frame, screen.pyatspi.STATE_ACTIVE),
          "the dialog is not the active window over the page")
    inside = [(node.getRoleName(), node.name) for node, _ in screen.nodes(dialog)]
    message = ("label", "You will need to sign in again to manage Zivovurede installs.")
    check(message in inside and inside.index(message) < inside.index(("push button", "Cancel")),
          f"the dialog reads {inside}")
    screen.wait_for_focus("Cancel")  # the safe answer
    # Tab goes round the dialog's own controls only.
    check_screen(screen, "sign-out dialog", dialog)
    around = [screen.tab() for _ in range(4)]
    check(set(around) == {"Cancel", "Sign out"}, f"Tab left the dialog: {around}")

    screen.key("Escape")
    wait_until(lambda: screen.find("dialog", "Sign out?") is None, SCREEN_LIMIT, screen.pump)
    screen.wait_for_focus("Sign out")
    screen.key("Return")
    screen.wait_for("dialog", "Sign out?")
    screen.wait_for_focus("Cancel")
    screen.press("Sign out")
    screen.wait_for("label", "Sign in to Orvane Core")
    screen.wait_for_focus("Email")


def main():
    arguments = command_line("tree")
    processes = Processes()
    try:
        environment = start_desktop(processes)
        display = os.environ["DISPLAY"] = environment["DISPLAY"]
        import pyatspi  # connects to the accessibility bus, which exists only now

        site = DemoSite(processes, arguments.source_dir, arguments.port)
        program = start_program(processes, arguments.source_dir, arguments.program, environment)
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
