#!/usr/bin/env python3
"""Packs the icon's PNG sizes (data/icons/tesvira-N.png, 8-bit RGBA) into one
Windows .ico for the window program's resources: the sizes under 256 as
32-bit bitmaps with their alpha (what every Windows and Wine read), 256 as
the PNG itself (Windows Vista and later). The standard library only.

usage: make-windows-icon.py OUTPUT.ico INPUT.png...
"""
import struct
import sys
import zlib


def read_png(path):
    """Width, height and the RGBA rows (bytes) of an 8-bit RGBA PNG."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    position = 8
    compressed = b""
    width = height = None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace != 0:
                raise SystemExit(f"{path}: only 8-bit RGBA, not interlaced")
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(compressed)
    stride = width * 4
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            upper_left = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - upper_left
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise SystemExit(f"{path}: unknown filter {kind}")
        rows.append(bytes(line))
        previous = line
    return width, height, rows, data


def bitmap_entry(width, height, rows):
    """A 32-bit BGRA device-independent bitmap, bottom row first, with an
    empty AND mask (the alpha channel is the mask)."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            pixels += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    return header + bytes(pixels) + bytes(mask_stride * height)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    output, inputs = sys.argv[1], sys.argv[2:]
    images = []
    for path in inputs:
        width, height, rows, png = read_png(path)
        body = png if width >= 256 else bitmap_entry(width, height, rows)
        images.append((width, height, body))
    images.sort(key=lambda image: image[0])
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    bodies = b""
    for width, height, body in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
        bodies += body
    with open(output, "wb") as file:
        file.write(directory + bodies)


main()
