#!/usr/bin/env python3
"""Zips the handwritten parts in sample/ into sample.docx (deflated, the
content types first), the repository's own sample document. Its one picture,
word/media/image1.png, is drawn here: a blue field with a white band.

With --check nothing is written: the exit status is 1 when sample.docx does
not hold exactly these parts."""
import os
import struct
import sys
import zipfile
import zlib

WIDTH, HEIGHT = 96, 64


def picture():
    """A 96 x 64 RGB PNG: blue, with a white band from corner to corner."""
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # filter type None
        for x in range(WIDTH):
            on_band = abs(x * HEIGHT - y * WIDTH) < 8 * WIDTH
            row += b"\xff\xff\xff" if on_band else b"\x2f\x54\x96"
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


here = os.path.dirname(os.path.abspath(__file__))
source = os.path.join(here, "sample")
parts = {}
for folder, _, files in os.walk(source):
    for name in files:
        path = os.path.join(folder, name)
        with open(path, "rb") as part:
            parts[os.path.relpath(path, source).replace(os.sep, "/")] = part.read()
parts["word/media/image1.png"] = picture()
names = sorted(parts, key=lambda n: (n != "[Content_Types].xml", n))
target = os.path.join(here, "sample.docx")
if sys.argv[1:] == ["--check"]:
    with zipfile.ZipFile(target) as docx:
        current = {info.filename: docx.read(info) for info in docx.infolist()}
    if current != parts or docx.namelist() != names:
        sys.exit("samples/sample.docx is not made of samples/sample/: run samples/make_sample.py")
    sys.exit(0)
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as docx:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        docx.writestr(info, parts[name])
