#!/usr/bin/env python3
"""Writes the seed corpus of the patch fuzz target: each file is the old file's length (two bytes,
big-endian), the old file, then a patch in the installer's form."""
import os
import struct
import sys


def seed(path, old, control, diff, extra, new_size, padding=0):
    patch = struct.pack(">IIII", 4 * len(control) + padding, len(diff), len(extra), new_size)
    patch += b"".join(struct.pack(">i", word) for word in control) + diff + extra
    with open(path, "wb") as f:
        f.write(struct.pack(">H", len(old)) + old + patch)


folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
old = bytes(range(40))
seed(os.path.join(folder, "empty-new.bin"), old, [], b"", b"", 0)
seed(os.path.join(folder, "diff-and-extra.bin"), old, [8, 4, 3, 5, 0, -10], b"\x01" * 13, b"new!", 17)
seed(os.path.join(folder, "past-old-end.bin"), old[:4], [10, 0, 0], b"\x02" * 10, b"", 10)
seed(os.path.join(folder, "padded-control.bin"), old, [2, 1, 0], b"ab", b"c", 3, padding=3)
seed(os.path.join(folder, "empty-triples.bin"), old, [0, 0, 0, 0, 0, 0], b"x", b"", 1)
