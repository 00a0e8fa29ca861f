#!/usr/bin/env python3
"""Small PNG reader and writer for the artwork scripts (standard library only).

The renderer writes opaque pictures as RGB and adds whatever chunks its PNG
library likes; the module embeds 8-bit RGBA pictures.  This module reads
8-bit RGB or RGBA PNG files and writes canonical 8-bit RGBA PNG files:
IHDR, one IDAT, IEND, every row with the same filter and a fixed zlib
level, so the same pixels always give the same bytes.

Command line:
    artwork_png.py normalise SOURCE TARGET [X Y WIDTH HEIGHT]
        rewrite SOURCE as canonical RGBA, optionally cut to a rectangle
    artwork_png.py info FILE
        print width, height, colour type and bit depth
"""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(Exception):
    pass


class Picture:
    """Pixels as one bytearray of RGBA rows, top to bottom."""

    def __init__(self, width, height, rgba):
        self.width = width
        self.height = height
        self.rgba = rgba

    def pixel(self, x, y):
        offset = (y * self.width + x) * 4
        return tuple(self.rgba[offset: offset + 4])

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise PngError("crop rectangle lies outside the picture")

        rows = bytearray()
        stride = self.width * 4

        for row in range(y, y + height):
            start = row * stride + x * 4
            rows += self.rgba[start: start + width * 4]

        return Picture(width, height, rows)


def readChunks(data):
    if not data.startswith(SIGNATURE):
        raise PngError("not a PNG file")

    position = len(SIGNATURE)

    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position: position + 8])
        body = data[position + 8: position + 8 + length]

        if len(body) != length:
            raise PngError("truncated chunk")

        yield kind, body
        position += 12 + length

        if kind == b"IEND":
            return

    raise PngError("no IEND chunk")


def header(data):
    for kind, body in readChunks(data):
        if kind == b"IHDR":
            return struct.unpack(">IIBBBBB", body)

    raise PngError("no IHDR chunk")


def unfilter(raw, height, stride, bpp):
    """Undo the per-row filters; returns the plain rows."""
    out = bytearray(height * stride)
    previous = bytearray(stride)
    position = 0

    for row in range(height):
        kind = raw[position]
        line = bytearray(raw[position + 1: position + 1 + stride])
        position += 1 + stride

        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa = abs(p - a)
                pb = abs(p - b)
                pc = abs(p - c)

                if pa <= pb and pa <= pc:
                    predictor = a
                elif pb <= pc:
                    predictor = b
                else:
                    predictor = c

                line[i] = (line[i] + predictor) & 0xFF
        elif kind != 0:
            raise PngError("unknown filter type %d" % kind)

        out[row * stride: (row + 1) * stride] = line
        previous = line

    return out


def read(path):
    with open(path, "rb") as source:
        data = source.read()

    width, height, depth, colourType, _, _, interlace = header(data)

    if depth != 8 or colourType not in (2, 6) or interlace != 0:
        raise PngError("%s: only 8-bit, non-interlaced RGB or RGBA is read" % path)

    idat = b"".join(body for kind, body in readChunks(data) if kind == b"IDAT")
    channels = 4 if colourType == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)

    if len(raw) != height * (stride + 1):
        raise PngError("%s: image data has the wrong size" % path)

    pixels = unfilter(raw, height, stride, channels)

    if channels == 4:
        return Picture(width, height, pixels)

    rgba = bytearray(width * height * 4)
    rgba[0::4] = pixels[0::3]
    rgba[1::4] = pixels[1::3]
    rgba[2::4] = pixels[2::3]
    rgba[3::4] = b"\xff" * (width * height)
    return Picture(width, height, rgba)


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def subtractRows(line, previous):
    """Filter 'Up' for a whole row at once: each byte minus the byte above, mod 256."""
    count = len(line)
    high = int.from_bytes(b"\x80" * count, "big")
    low = high ^ int.from_bytes(b"\xff" * count, "big")
    a = int.from_bytes(line, "big")
    b = int.from_bytes(previous, "big")
    difference = ((a | high) - (b & low)) ^ ((a ^ ~b) & high)
    return (difference & (high | low)).to_bytes(count, "big")


def encode(picture):
    stride = picture.width * 4
    rows = bytearray()
    previous = bytes(stride)

    for row in range(picture.height):
        line = bytes(picture.rgba[row * stride: (row + 1) * stride])
        rows += b"\x02" + subtractRows(line, previous)
        previous = line

    ihdr = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0)
    return (SIGNATURE + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def write(picture, path):
    with open(path, "wb") as target:
        target.write(encode(picture))


def main(arguments):
    if len(arguments) >= 3 and arguments[0] == "normalise":
        picture = read(arguments[1])

        if len(arguments) == 7:
            picture = picture.crop(*(int(value) for value in arguments[3:7]))
        elif len(arguments) != 3:
            raise SystemExit(__doc__)

        write(picture, arguments[2])
    elif len(arguments) == 2 and arguments[0] == "info":
        with open(arguments[1], "rb") as source:
            width, height, depth, colourType = header(source.read())[:4]

        print(width, height, colourType, depth)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except PngError as error:
        raise SystemExit("artwork_png: %s" % error)
