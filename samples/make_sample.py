#!/usr/bin/env python3
"""Zips the handwritten parts in sample/ into sample.docx (deflated, the
content types first), the repository's own sample document."""
import os
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.join(here, "sample")
names = []
for folder, _, files in os.walk(source):
    for name in files:
        names.append(os.path.relpath(os.path.join(folder, name), source))
names.sort(key=lambda n: (n != "[Content_Types].xml", n))
with zipfile.ZipFile(os.path.join(here, "sample.docx"), "w", zipfile.ZIP_DEFLATED) as docx:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(source, name), "rb") as part:
            docx.writestr(info, part.read())
