#!/usr/bin/env python3
"""Writes sample files and ZIP archives of them into a folder, made by python's zipfile and by the
system's zip program: stored, deflated, with data descriptors (written to a stream that cannot
seek), and bzip2. Prints one line per archive: its file name and whether the reader can extract it
("readable" or "bzip2")."""
import io
import os
import subprocess
import sys
import zipfile

folder = sys.argv[1]
os.chdir(folder)

samples = {
    "empty.txt": b"",
    "hello.txt": b"hello, payload\n",
    "lines.txt": b"".join(b"line %d of the sample\n" % i for i in range(20000)),
    "noise.bin": bytes((i * 7919 + (i >> 5) * 31) & 0xFF for i in range(150000)),
    "Mixed Case Name.dat": bytes(range(256)) * 40,
}
os.makedirs("sub", exist_ok=True)
for name, data in samples.items():
    with open(name, "wb") as f:
        f.write(data)
with open("sub/nested.txt", "wb") as f:
    f.write(b"in a folder\n" * 500)
names = list(samples) + ["sub/nested.txt"]


class Unseekable(io.RawIOBase):
    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def python_archive(path, method, stream):
    with open(path, "wb") as f:
        with zipfile.ZipFile(Unseekable(f) if stream else f, "w", method) as z:
            for name in names:
                z.write(name)
    print(path, "readable")


python_archive("py-stored.zip", zipfile.ZIP_STORED, False)
python_archive("py-deflated.zip", zipfile.ZIP_DEFLATED, False)
python_archive("py-descriptors.zip", zipfile.ZIP_DEFLATED, True)
subprocess.run(["zip", "-q", "-0", "zip-stored.zip"] + names, check=True)
print("zip-stored.zip readable")
subprocess.run(["zip", "-q", "-9", "zip-deflated.zip"] + names, check=True)
print("zip-deflated.zip readable")
with open("zip-descriptors.zip", "wb") as out:
    piped = subprocess.Popen(["zip", "-q", "-", *names], stdout=subprocess.PIPE)
    out.write(piped.stdout.read())
    piped.wait()
print("zip-descriptors.zip readable")
subprocess.run(["zip", "-q", "-Z", "bzip2", "zip-bzip2.zip"] + names, check=True)
print("zip-bzip2.zip bzip2")
