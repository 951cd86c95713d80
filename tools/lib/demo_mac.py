"""What the stand-ins for the macOS tools share: the demo file-system root and demo disk images.

The launcher prefixes its fixed macOS paths (/Applications, /Volumes, /usr/libexec) with the
file-system root it was given; the stand-ins read the same root from ORVANE_FILE_SYSTEM_ROOT.

A demo disk image (.dmg) or installer package (.pkg) is a tar archive (any compression) whose top
level holds the application bundle ("Name.app/Contents/Info.plist", "Name.app/Contents/MacOS/…")
and, like a real image, may hold an "Applications" link.
"""

import os
import plistlib
import shutil
import sys
import tarfile

MAC_PREFIXES = ("/Applications", "/Volumes", "/usr/libexec")


def fail(message, code=1):
    print(message, file=sys.stderr)
    sys.exit(code)


def root():
    value = os.environ.get("ORVANE_FILE_SYSTEM_ROOT", "")
    if not value:
        fail("ORVANE_FILE_SYSTEM_ROOT is not set: the stand-ins work on a demo file-system root only.")
    return value.rstrip("/")


def rooted(path):
    """A macOS path given without the root gets it; any other path stays as it is."""
    base = root()
    if path.startswith(base + "/"):
        return path
    if any(path == prefix or path.startswith(prefix + "/") for prefix in MAC_PREFIXES):
        return base + path
    return path


def unrooted(path):
    base = root()
    return path[len(base):] if path.startswith(base + "/") else path


def _safe_members(archive):
    for member in archive.getmembers():
        parts = member.name.split("/")
        if member.name.startswith("/") or ".." in parts:
            fail(f"Refusing archive member outside the image: {member.name}")
        if not (member.isfile() or member.isdir() or member.issym()):
            continue
        yield member


def open_image(path):
    try:
        return tarfile.open(path)
    except (OSError, tarfile.TarError):
        return None


def bundle_names(archive):
    """The top-level .app folders of an image, in archive order."""
    names = []
    for member in archive.getmembers():
        top = member.name.split("/")[0]
        if top.endswith(".app") and top not in names:
            names.append(top)
    return names


def _refuse_links_on_the_way(destination, member):
    """Nothing is written through a link: every folder on the way, and the place itself unless the
    member is a link, must not be one (a link "Applications" to /Applications followed by a
    member "Applications/x" would otherwise write into the machine's folder)."""
    parts = member.name.split("/")
    for count in range(1, len(parts) + 1):
        if count == len(parts) and member.issym():
            break
        if os.path.islink(os.path.join(destination, *parts[:count])):
            fail(f"Refusing archive member behind a link: {member.name}")


def extract(archive, destination):
    os.makedirs(destination, exist_ok=True)
    for member in _safe_members(archive):
        _refuse_links_on_the_way(destination, member)
        target = os.path.join(destination, member.name)
        if member.isdir():
            os.makedirs(target, exist_ok=True)
        elif member.issym():
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.lexists(target):
                os.remove(target)
            os.symlink(member.linkname, target)
        else:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with archive.extractfile(member) as source, open(target, "wb") as output:
                shutil.copyfileobj(source, output)
                os.fchmod(output.fileno(), member.mode & 0o777)


def bundle_info(bundle):
    path = os.path.join(bundle, "Contents", "Info.plist")
    try:
        with open(path, "rb") as file:
            return plistlib.load(file)
    except (OSError, plistlib.InvalidFileException):
        return None
