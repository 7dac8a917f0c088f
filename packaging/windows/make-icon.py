#!/usr/bin/env python3
"""Writes a Windows icon (.ico) from the committed PNG renderings of the
program's icon (data/icons/tesvira-SIZE.png, scripts/render-icons.sh): the
sizes Windows asks for, 16 to 256 pixels, each stored as PNG (Windows Vista
and later read such icons; the installer and its shortcuts use it).

    make-icon.py ICONS_FOLDER OUTPUT.ico
"""
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 128, 256)


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, output = sys.argv[1], sys.argv[2]
    images = []
    for size in SIZES:
        with open(f"{folder}/tesvira-{size}.png", "rb") as png:
            data = png.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", data[16:24]) != (size, size):
            print(f"make-icon.py: {folder}/tesvira-{size}.png is not a {size}x{size} PNG", file=sys.stderr)
            return 1
        images.append((size, data))
    # ICONDIR, then one ICONDIRENTRY per image (a width or height of 256 is
    # written as 0), then the images.
    offset = 6 + 16 * len(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as ico:
        ico.write(header + entries + b"".join(data for _, data in images))
    return 0


if __name__ == "__main__":
    sys.exit(main())
