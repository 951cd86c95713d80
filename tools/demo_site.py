#!/usr/bin/env python3
"""The maker's site on loopback, for the demo and the end-to-end test (standard library only).

  demo_site.py serve [--port PORT] [--launcher-version VERSION] [--launcher-program PROGRAM]
                     [--installer-pause SECONDS]
      Serves the catalog, one release manifest per manifest shape, the installers (demo disk
      images and packages: tar archives holding a .app bundle, see tools/lib/demo_mac.py), icons,
      product pages, the launcher's own latest release and the account endpoint. Prints
      "Demo site on http://127.0.0.1:PORT" once it listens (port 0 picks a free one), and the
      emailed 6-digit code of every new account. Installers are sent in 64 KiB pieces with a pause
      between them (0.05 s, so that the demo's progress has something to show); 0 sends them as
      fast as the connection takes them.
  demo_site.py prepare-root FOLDER
      Lays out a demo file-system root: Applications holding Tarnwick Transfer 2.3.1 (older than
      the site's release) and Orvane Core 1.0.0 (its executable starts ORVANE_DEMO_PROGRAM),
      Volumes, and usr/libexec/PlistBuddy (the stand-in from tools/bin).
"""

import argparse
import hashlib
import io
import json
import os
import plistlib
import secrets
import shlex
import shutil
import sys
import tarfile
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TOOLS = os.path.dirname(os.path.realpath(__file__))
CHUNK = 64 * 1024


class App:
    def __init__(self, id, name, bundle, version, extension, tagline, colour, file_prefix=None):
        self.id, self.name, self.bundle, self.version = id, name, bundle, version
        self.extension, self.tagline, self.colour = extension, tagline, colour
        self.file_prefix = file_prefix or name.replace(" ", "") + "-"

    @property
    def filename(self):
        return f"{self.file_prefix}{self.version}{self.extension}"


TARNWICK = App("tarnwick-transfer", "Tarnwick Transfer", "Tarnwick Transfer.app", "2.4.0", ".dmg",
               "Move large folders between machines without the cloud.", "#3B82F6",
               file_prefix="TarnwickTransferSetup-")
QUILLMERE = App("quillmere", "Quillmere", "Quillmere.app", "3.2.0", ".dmg",
                "Notes that link themselves.", "#22C55E")
LUMENVAULT = App("lumenvault", "Lumenvault", "Lumenvault.app", "1.8.2", ".pkg",
                 "Encrypted backups on your own drives.", "#A855F7")
FERROW = App("ferrow-desk", "Ferrow Desk", "Ferrow Desk.app", "5.0.1", ".dmg",
             "A help desk that lives in your menu bar.", "#EAB308")
OSTREL = App("ostrel-studio", "Ostrel Studio", "Ostrel Studio.app", "0.9.0", ".dmg",
             "Sound design for small teams.", "#EF4444")
INSTALLED_OLD = (TARNWICK, "2.3.1")
LAUNCHER_BUNDLE = "Orvane Core.app"
LAUNCHER_IDENTIFIER = "example.orvane.core"


def bundle_executable(version, program=None):
    """Starts `program`, or else the one ORVANE_DEMO_PROGRAM names, under the bundle's name, as a
    Mac names a running application after its bundle (the osascript stand-in finds it so)."""
    target = shlex.quote(program) if program else '"$ORVANE_DEMO_PROGRAM"'
    return (f'#!/bin/bash\necho "{version} started"\nprogram={target}\n'
            '[ -z "$program" ] || exec -a "$0" "$program"\n').encode()


def write_bundle(folder, bundle, version, identifier, padding=0, program=None):
    """An application bundle: Info.plist, an executable script, and optional filler bytes."""
    contents = os.path.join(folder, bundle, "Contents")
    os.makedirs(os.path.join(contents, "MacOS"), exist_ok=True)
    executable = bundle[: -len(".app")]
    with open(os.path.join(contents, "Info.plist"), "wb") as file:
        plistlib.dump({"CFBundleIdentifier": identifier, "CFBundleName": executable,
                       "CFBundleExecutable": executable, "CFBundleShortVersionString": version,
                       "CFBundleVersion": version}, file)
    script = os.path.join(contents, "MacOS", executable)
    with open(script, "wb") as file:
        file.write(bundle_executable(version, program))
    os.chmod(script, 0o755)
    if padding:
        os.makedirs(os.path.join(contents, "Resources"), exist_ok=True)
        with open(os.path.join(contents, "Resources", "payload.bin"), "wb") as file:
            file.write(os.urandom(padding))


def make_image(bundle, version, identifier, padding, program=None):
    """A demo disk image or package: a tar archive of the bundle and an Applications link."""
    data = io.BytesIO()
    with tempfile.TemporaryDirectory() as staging, tarfile.open(fileobj=data, mode="w") as archive:
        write_bundle(staging, bundle, version, identifier, padding, program)
        archive.add(os.path.join(staging, bundle), arcname=bundle)
        link = tarfile.TarInfo("Applications")
        link.type, link.linkname = tarfile.SYMTYPE, "/Applications"
        archive.addfile(link)
    return data.getvalue()


def icon(app):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">'
            f'<rect width="96" height="96" rx="22" fill="{app.colour}"/>'
            f'<text x="48" y="64" font-family="sans-serif" font-size="48" font-weight="bold" '
            f'text-anchor="middle" fill="#ffffff">{app.name[0]}</text></svg>').encode()


def build_site(launcher_version, launcher_program=None):
    """Every route of the site: path -> (content type, body)."""
    routes = {}

    def add(path, content_type, body):
        routes[path] = (content_type, body)

    def add_json(path, document):
        add(path, "application/json", json.dumps(document, indent=2).encode())

    def add_installer(app, padding=1536 * 1024):
        body = make_image(app.bundle, app.version, f"example.orvane.{app.id}", padding)
        add(f"/downloads/{app.id}/{app.filename}", "application/octet-stream", body)
        return hashlib.sha256(body).hexdigest()

    apps = [TARNWICK, QUILLMERE, LUMENVAULT, FERROW, OSTREL]
    entries = []
    for app in apps:
        entry = {"id": app.id, "name": app.name, "tagline": app.tagline,
                 "productUrl": f"/apps/{app.id}", "iconPath": f"/icons/{app.id}.svg",
                 "mac": {"bundleName": app.bundle}}
        if app is OSTREL:
            entry["comingSoon"] = True
        else:
            entry["latestManifest"] = f"/downloads/{app.id}/latest.json"
        entries.append(entry)
        add(f"/icons/{app.id}.svg", "image/svg+xml", icon(app))
        add(f"/apps/{app.id}", "text/html; charset=utf-8",
            f"<!doctype html><title>{app.name}</title><h1>{app.name}</h1><p>{app.tagline}</p>".encode())

    # Version only: the launcher falls back to the Tarnwick Transfer file name, without checksum.
    add_installer(TARNWICK)
    add_json(f"/downloads/{TARNWICK.id}/latest.json", {"version": TARNWICK.version})
    # Flat, with checksum.
    digest = add_installer(QUILLMERE)
    add_json(f"/downloads/{QUILLMERE.id}/latest.json", {
        "version": QUILLMERE.version, "build": 320, "published": "2025-05-02",
        "downloadUrl": f"/downloads/{QUILLMERE.id}/{QUILLMERE.filename}",
        "filename": QUILLMERE.filename, "sha256": digest})
    # Per platform with mac data, a package without checksum.
    add_installer(LUMENVAULT)
    add_json(f"/downloads/{LUMENVAULT.id}/latest.json", {
        "version": LUMENVAULT.version, "published": "2025-04-18",
        "windows": {"downloadUrl": f"/downloads/{LUMENVAULT.id}/LumenvaultSetup.exe",
                    "filename": "LumenvaultSetup.exe"},
        "mac": {"downloadUrl": f"/downloads/{LUMENVAULT.id}/{LUMENVAULT.filename}",
                "filename": LUMENVAULT.filename, "build": 182}})
    # Windows data only: the launcher falls back to the catalog's mac download, with checksum.
    digest = add_installer(FERROW)
    add_json(f"/downloads/{FERROW.id}/latest.json", {
        "version": FERROW.version,
        "windows": {"downloadUrl": f"/downloads/{FERROW.id}/FerrowDeskSetup.exe",
                    "filename": "FerrowDeskSetup.exe"}})
    entries[apps.index(FERROW)]["mac"].update({
        "downloadUrl": f"/downloads/{FERROW.id}/{FERROW.filename}", "filename": FERROW.filename,
        "sha256": digest})

    add_json("/downloads/orvane-core/catalog.json", {"version": 1, "apps": entries})

    launcher_file = f"ZivovuRedeSetup-{launcher_version}.dmg"
    body = make_image(LAUNCHER_BUNDLE, launcher_version, LAUNCHER_IDENTIFIER, 512 * 1024,
                      launcher_program)
    add(f"/downloads/orvane-core/{launcher_file}", "application/octet-stream", body)
    add_json("/downloads/orvane-core/latest.json", {
        "version": launcher_version, "downloadUrl": f"/downloads/orvane-core/{launcher_file}",
        "filename": launcher_file, "sha256": hashlib.sha256(body).hexdigest()})
    add("/", "text/html; charset=utf-8",
        b"<!doctype html><title>Orvane Labs</title><h1>Orvane Labs (demo site)</h1>")
    return routes


class Accounts:
    """Accounts in memory: email -> password, verified flag and pending code."""

    def __init__(self):
        self.lock = threading.Lock()
        self.accounts = {}

    def session(self, email):
        return {"accessToken": "access-" + secrets.token_hex(16),
                "refreshToken": "refresh-" + secrets.token_hex(16), "user": {"email": email}}

    def register(self, email, password):
        if "@" not in email or len(password) < 6:
            raise ValueError("Enter a valid email and a password of at least 6 characters.")
        with self.lock:
            account = self.accounts.get(email)
            if account and account["verified"]:
                raise ValueError("An account with this email already exists.")
            code = f"{secrets.randbelow(1_000_000):06d}"
            self.accounts[email] = {"password": password, "verified": False, "code": code}
        print(f"Verification code for {email}: {code}", flush=True)
        return {"register": {"success": True, "needsVerification": True,
                             "message": "We sent a 6-digit code to your email."}}

    def verify(self, code):
        with self.lock:
            for email, account in self.accounts.items():
                if not account["verified"] and account["code"] == code:
                    account["verified"], account["code"] = True, None
                    return {"verifyAccount": self.session(email)}
        raise ValueError("Invalid or expired verification code.")

    def login(self, email, password):
        with self.lock:
            account = self.accounts.get(email)
            if not account or account["password"] != password:
                raise ValueError("Invalid email or password.")
            if not account["verified"]:
                raise ValueError("Verify your email before signing in.")
        return {"login": self.session(email)}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvaneDemoSite/1.0"

    def log_message(self, format, *args):
        if os.environ.get("ORVANE_DEMO_SITE_LOG"):
            super().log_message(format, *args)

    def send(self, status, content_type, body, head=False, paced=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if head:
            return
        pause = self.server.installer_pause if paced else 0
        if not pause:
            self.wfile.write(body)
            return
        for start in range(0, len(body), CHUNK):
            self.wfile.write(body[start:start + CHUNK])
            self.wfile.flush()
            time.sleep(pause)

    def serve_route(self, head):
        path = self.path.split("?", 1)[0]
        route = self.server.routes.get(path)
        if route is None:
            self.send(404, "application/json", b'{"error":"Not found"}', head)
            return
        content_type, body = route
        self.send(200, content_type, body, head, paced=content_type == "application/octet-stream")

    def do_GET(self):
        self.serve_route(head=False)

    def do_HEAD(self):
        self.serve_route(head=True)

    def do_POST(self):
        if self.path != "/api/core/graphql":
            self.send(404, "application/json", b'{"error":"Not found"}')
            return
        length = int(self.headers.get("Content-Length") or 0)
        try:
            request = json.loads(self.rfile.read(length).decode("utf-8"))
            document, variables = request["query"], request.get("variables") or {}
        except (ValueError, KeyError, TypeError):
            self.send(400, "application/json", b'{"error":"Malformed GraphQL request"}')
            return
        accounts = self.server.accounts
        try:
            if "mutation Login" in document:
                data = accounts.login(variables.get("email", ""), variables.get("password", ""))
            elif "mutation Register" in document:
                data = accounts.register(variables.get("email", ""), variables.get("password", ""))
            elif "mutation Verify" in document:
                data = accounts.verify(variables.get("code", ""))
            else:
                raise ValueError("Unknown operation.")
            answer = {"data": data}
        except ValueError as error:
            answer = {"errors": [{"message": str(error)}], "data": None}
        self.send(200, "application/json", json.dumps(answer).encode())


def serve(arguments):
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    server.routes = build_site(arguments.launcher_version, arguments.launcher_program)
    server.accounts = Accounts()
    server.installer_pause = arguments.installer_pause
    print(f"Demo site on http://127.0.0.1:{server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


def prepare_root(arguments):
    root = os.path.abspath(arguments.folder)
    for folder in ("Applications", "Volumes", "usr/libexec"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    app, version = INSTALLED_OLD
    shutil.rmtree(os.path.join(root, "Applications", app.bundle), ignore_errors=True)
    write_bundle(os.path.join(root, "Applications"), app.bundle, version, f"example.orvane.{app.id}")
    shutil.rmtree(os.path.join(root, "Applications", LAUNCHER_BUNDLE), ignore_errors=True)
    write_bundle(os.path.join(root, "Applications"), LAUNCHER_BUNDLE, "1.0.0", LAUNCHER_IDENTIFIER)
    shutil.copy2(os.path.join(TOOLS, "bin", "PlistBuddy"), os.path.join(root, "usr/libexec/PlistBuddy"))
    print(f"Demo file-system root: {root} ({app.name} {version} and Orvane Core 1.0.0 installed)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    serving = commands.add_parser("serve")
    serving.add_argument("--port", type=int, default=0)
    serving.add_argument("--launcher-version", default="1.1.0",
                         help="version of the launcher's latest release (1.0.0 offers no update)")
    serving.add_argument("--launcher-program",
                         help="the program the launcher in that release's image starts, a build "
                              "of that version (default: the one ORVANE_DEMO_PROGRAM names)")
    serving.add_argument("--installer-pause", type=float, default=0.05,
                         help="seconds between the 64 KiB pieces of an installer (0: no pause)")
    preparing = commands.add_parser("prepare-root")
    preparing.add_argument("folder")
    arguments = parser.parse_args()
    (serve if arguments.command == "serve" else prepare_root)(arguments)


if __name__ == "__main__":
    main()
