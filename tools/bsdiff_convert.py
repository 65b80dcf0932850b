#!/usr/bin/env python3
"""Converts a patch of the bsdiff program (BSDIFF40: three bzip2 blocks, numbers of 8 bytes with
the sign in the top bit) into the installer's patch form: control, diff and extra lengths and the
new size as big-endian 32-bit numbers, then the control words (big-endian 32-bit two's complement),
the diff block and the extra block, uncompressed.

usage: bsdiff_convert.py BSDIFF40-FILE OUTPUT-FILE [BSDIFF40-FILE OUTPUT-FILE ...]"""
import bz2
import struct
import sys


def offtin(b):
    magnitude = int.from_bytes(b[:7] + bytes([b[7] & 0x7F]), "little")
    return -magnitude if b[7] & 0x80 else magnitude


def convert(data):
    if data[:8] != b"BSDIFF40" or len(data) < 32:
        raise ValueError("not a BSDIFF40 patch")
    control_length, diff_length, new_size = offtin(data[8:16]), offtin(data[16:24]), offtin(data[24:32])
    control = bz2.decompress(data[32:32 + control_length])
    diff = bz2.decompress(data[32 + control_length:32 + control_length + diff_length])
    extra = bz2.decompress(data[32 + control_length + diff_length:])
    words = [offtin(control[i:i + 8]) for i in range(0, len(control) - 7, 8)]
    if any(not -2**31 <= word < 2**31 for word in words) or max(new_size, len(diff), len(extra)) >= 2**31:
        raise ValueError("the patch does not fit 32-bit numbers")
    out = struct.pack(">IIII", 4 * len(words), len(diff), len(extra), new_size)
    out += b"".join(struct.pack(">i", word) for word in words)
    return out + diff + extra


if __name__ == "__main__":
    for source_path, target_path in zip(sys.argv[1::2], sys.argv[2::2]):
        with open(source_path, "rb") as source:
            converted = convert(source.read())
        with open(target_path, "wb") as target:
            target.write(converted)
