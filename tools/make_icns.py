#!/usr/bin/env python3
"""Wraps the launcher's 512 × 512 PNG logo into the icon file of its macOS application bundle.

  make_icns.py LOGO.png OUTPUT.icns

An .icns file is the magic "icns", its whole length, then entries of a type, a length and the
data; type "ic09" holds a 512 × 512 PNG as it is. macOS scales it for the Dock and the Finder.
"""

import struct
import sys

PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def icns(png):
    if not png.startswith(PNG_MAGIC):
        raise ValueError("not a PNG file")
    width, height = struct.unpack(">II", png[16:24])
    if (width, height) != (512, 512):
        raise ValueError(f"the logo is {width} × {height}, not 512 × 512")
    entry = b"ic09" + struct.pack(">I", 8 + len(png)) + png
    return b"icns" + struct.pack(">I", 8 + len(entry)) + entry


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icns.py LOGO.png OUTPUT.icns")
    with open(sys.argv[1], "rb") as logo:
        data = icns(logo.read())
    with open(sys.argv[2], "wb") as output:
        output.write(data)


if __name__ == "__main__":
    main()
