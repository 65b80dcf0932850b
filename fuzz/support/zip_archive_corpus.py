#!/usr/bin/env python3
"""Writes the seed corpus of the payload archive fuzz target: small archives with stored,
deflated, empty, bzip2 and unsafe entries, a comment holding an end-record signature, and no
entries at all."""
import io
import os
import sys
import zipfile


def archive(path, entries, comment=b"", method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        z.comment = comment
        for name, data, entry_method in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = entry_method
            z.writestr(info, data)
    with open(path, "wb") as f:
        f.write(buffer.getvalue())


folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
text = b"payload text " * 40
archive(os.path.join(folder, "stored-and-deflated.zip"),
        [("st.txt", b"stored bytes", zipfile.ZIP_STORED), ("df.txt", text, zipfile.ZIP_DEFLATED)])
archive(os.path.join(folder, "empties.zip"), [("e0", b"", zipfile.ZIP_STORED), ("e8", b"", zipfile.ZIP_DEFLATED)])
archive(os.path.join(folder, "bzip2.zip"), [("bz.txt", text, zipfile.ZIP_BZIP2)])
archive(os.path.join(folder, "unsafe.zip"), [("../up", b"x", zipfile.ZIP_STORED), ("/abs", b"y", zipfile.ZIP_STORED)])
archive(os.path.join(folder, "comment.zip"), [("in.txt", b"inside", zipfile.ZIP_STORED)], b"PK\x05\x06 fake")
archive(os.path.join(folder, "no-entries.zip"), [])
