#!/usr/bin/env python3
"""The application bundle's Info.plist, as the build makes it from host/Info.plist.in, read with a
property-list reader and held to what the launcher's own installer expects of the bundle.

  info_plist_test.py INFO_PLIST SOURCE_DIR VERSION BUNDLE_IDENTIFIER

The launcher's update replaces "/Applications/Orvane Core.app", asks the running copy to quit with
osascript's `tell application "Orvane Core"`, starts the new copy with open (which runs the
executable the plist names), and reads an installed bundle's version with PlistBuddy's
"Print CFBundleShortVersionString".
"""

import os
import plistlib
import re
import struct
import subprocess
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}", flush=True)


def installer_expectations(source_dir):
    """The bundle's file name and the application name that the installer's code uses."""
    with open(os.path.join(source_dir, "app", "services", "installer_service.cpp"),
              encoding="utf-8") as source:
        code = source.read()
    bundle = re.search(r'kInstalledBundle = QStringLiteral\("/Applications/(.+)\.app"\)', code)
    quit_names = re.search(r'names\{QStringLiteral\("([^"]+)"\)', code)
    if not bundle or not quit_names:
        sys.exit("the installer's bundle path or quit names were not found in its source")
    return bundle.group(1), quit_names.group(1)


def check_icon(source_dir, icon_file):
    """The icon the plist names is what tools/make_icns.py makes of the logo: one 512 × 512 PNG."""
    check(icon_file.endswith(".icns"), f"the icon file {icon_file!r} is no .icns")
    logo = os.path.join(source_dir, "app", "assets", "branding", "orvane_core_logo.png")
    with tempfile.TemporaryDirectory() as folder:
        icon = os.path.join(folder, icon_file)
        subprocess.run([sys.executable, os.path.join(source_dir, "tools", "make_icns.py"), logo,
                        icon], check=True)
        with open(icon, "rb") as made, open(logo, "rb") as png:
            data, picture = made.read(), png.read()
    magic, length, kind, entry_length = struct.unpack(">4sI4sI", data[:16])
    check(magic == b"icns" and length == len(data), "the icon file's header is wrong")
    check(kind == b"ic09" and entry_length == len(data) - 8 and data[16:] == picture,
          "the icon file does not hold the logo as its 512 × 512 picture")


def main():
    info_plist, source_dir, version, identifier = sys.argv[1:5]
    with open(info_plist, "rb") as file:
        info = plistlib.load(file)
    bundle_name, quit_name = installer_expectations(source_dir)

    check(info.get("CFBundleName") == quit_name == bundle_name,
          f"CFBundleName {info.get('CFBundleName')!r}, the installer quits {quit_name!r} and "
          f"replaces {bundle_name!r}.app")
    check(info.get("CFBundleExecutable") == info.get("CFBundleName"),
          "open runs Contents/MacOS/<CFBundleExecutable>: the program is built under the "
          f"bundle's name, not {info.get('CFBundleExecutable')!r}")
    check(info.get("CFBundleShortVersionString") == version,
          f"PlistBuddy would read {info.get('CFBundleShortVersionString')!r}, not the build's "
          f"version {version!r}")
    check(info.get("CFBundleIdentifier") == identifier
          and re.fullmatch(r"[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+", identifier or ""),
          f"the bundle identifier {info.get('CFBundleIdentifier')!r}")
    check(info.get("LSMinimumSystemVersion") == "10.15",
          f"the minimum macOS {info.get('LSMinimumSystemVersion')!r}, not 10.15")
    check(info.get("CFBundlePackageType") == "APPL", "the bundle is no application")
    check_icon(source_dir, info.get("CFBundleIconFile", ""))
    if failures:
        return 1
    print(f"Info.plist holds what the installer expects: {info}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
