#!/usr/bin/env python3
"""Writes the seed corpus of the capsule fuzz target: small stored capsules (raw deflate, words
XORed with the build's constant) with a first byte that picks the input block size."""
import hashlib
import os
import struct
import sys
import zlib

SCRAMBLE = 0x5A17C3E9


def header(kind, length):
    if kind > 0x7F or length > 0xFFFFFF:
        return bytes([0x80 | (kind & 0x7F), (length >> 16) & 0xFF, (length >> 8) & 0xFF, length & 0xFF,
                      (kind >> 23) & 0xFF, (kind >> 15) & 0xFF, (kind >> 7) & 0xFF, length >> 24])
    return bytes([kind, (length >> 16) & 0xFF, (length >> 8) & 0xFF, length & 0xFF])


def image(sections):
    out = b""
    for kind, data in sections:
        if data is None:  # a digest of everything before
            data = hashlib.md5(out).digest()
        section = header(kind, len(data)) + data
        out += section + b"\0" * (-len(section) % 4)
    return out


def stored(inflated):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = compressor.compress(inflated) + compressor.flush()
    deflated += b"\0" * (-len(deflated) % 4)
    words = struct.unpack("<%dI" % (len(deflated) // 4), deflated)
    return struct.pack("<%dI" % len(words), *(w ^ SCRAMBLE for w in words))


SEEDS = {
    "empty": [],
    "project": [(1, b"wexmoral"), (3, b"WEXM8100" + bytes(range(40))), (8, b'script "aux"\n'),
                (10, b"put 1\0"), (2, None), (0, b"")],
    "extended": [(200, b"x" * 300), (3, bytes(70000 % 251 for _ in range(5))), (0, b"")],
    "digest-first": [(2, None), (7, b"\x01\x02\x03"), (0, b"")],
}


def main(folder):
    for name, sections in SEEDS.items():
        for block in (0, 1):
            with open(os.path.join(folder, "%s-%d.bin" % (name, block)), "wb") as f:
                f.write(bytes([block]) + stored(image(sections)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus", "capsule"))
