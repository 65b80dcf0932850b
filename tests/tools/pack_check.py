#!/usr/bin/env python3
"""Checks wexmoral-pack from outside, with python's own zlib, hashlib and zipfile: the sections it
adds (readelf), the capsule they hold (sections, contents, digest), the payload archive, the side
file form, and its failures (exit 1, one line on standard error).

usage: pack_check.py PACK-TOOL"""
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

SCRAMBLE = 0x5A17C3E9


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def sections_of(program):
    """Name -> flags of the program's sections, from readelf -S."""
    out = subprocess.run(["readelf", "-S", "-W", program], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("[") and "]" in line:
            fields = line[line.index("]") + 1:].split()
            if len(fields) >= 7 and fields[0].startswith("."):
                found[fields[0]] = fields[6] if not fields[6].isdigit() else ""
    return found


def dump(program, name, folder):
    path = os.path.join(folder, name.strip(".") + ".bin")
    subprocess.run(["objcopy", "--dump-section", "%s=%s" % (name, path), program, os.devnull], check=True)
    with open(path, "rb") as f:
        return f.read()


def read_capsule(stored):
    """The sections (kind, data, digest of everything before the header) of a stored capsule."""
    expect(len(stored) % 4 == 0, "stored capsule is not whole words")
    words = struct.unpack("<%dI" % (len(stored) // 4), stored)
    deflated = struct.pack("<%dI" % len(words), *(w ^ SCRAMBLE for w in words))
    inflater = zlib.decompressobj(-15)
    inflated = inflater.decompress(deflated)
    expect(inflater.eof, "the deflate stream does not end")
    expect(len(inflater.unused_data) < 4, "bytes follow the deflate stream")
    sections, at = [], 0
    while at < len(inflated):
        b = inflated[at:at + 8]
        kind, length, size = b[0] & 0x7F, (b[1] << 16) | (b[2] << 8) | b[3], 4
        if b[0] & 0x80:
            kind |= ((b[4] << 16) | (b[5] << 8) | b[6]) << 7
            length |= b[7] << 24
            size = 8
        before = hashlib.md5(inflated[:at]).digest() if at else bytes(16)  # the first section gets zeros
        sections.append((kind, inflated[at + size:at + size + length], before))
        at += (size + length + 3) & ~3
    expect(at == len(inflated), "the last section is cut short")
    return sections


def main(tool):
    with tempfile.TemporaryDirectory(prefix="wexmoral-pack-") as folder:
        check(tool, folder)
    print("wexmoral-pack checked")


def check(tool, folder):
    def path(name):
        return os.path.join(folder, name)
    stack = b"WEXM8100" + os.urandom(70000)
    aux = b'script "Helper"\non helper\n  return 42\nend helper\n'
    startup = b"put 1 into x"
    for name, data in (("main.wexm", stack), ("helper.wexmscript", aux), ("startup.txt", startup)):
        with open(path(name), "wb") as f:
            f.write(data)
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "hello " * 1000)
        z.writestr("bin/tool", os.urandom(3000), zipfile.ZIP_STORED)
    with open(path("payload.zip"), "wb") as f:
        f.write(archive.getvalue())

    def pack(*extra):
        return subprocess.run([tool, "--engine", tool, "--output", path("installer"), "--stack", path("main.wexm"),
                               "--stack", path("helper.wexmscript"), "--startup-script", path("startup.txt")]
                              + list(extra), capture_output=True, text=True)

    def check_capsule(stored):
        sections = read_capsule(stored)
        kinds = [kind for kind, _, _ in sections]
        expect(kinds == [1, 3, 8, 10, 2, 0], "section kinds %s" % kinds)
        expect(sections[1][1] == stack, "main stack differs")
        expect(sections[2][1] == aux, "auxiliary stack differs")
        expect(sections[3][1] == startup + b"\0", "start-up script differs")
        expect(sections[4][1] == sections[4][2], "digest section is not the MD5 of what precedes it")

    # The capsule in the section, with the payload.
    result = pack("--payload", path("payload.zip"))
    expect(result.returncode == 0, "pack failed: " + result.stderr)
    expect(os.access(path("installer"), os.X_OK), "the output is not executable")
    found = sections_of(path("installer"))
    for name in (".project", ".payload"):
        expect(name in found, "readelf -S does not list " + name)
        expect("A" not in found[name], name + " is loaded (flags %s)" % found[name])
    project = dump(path("installer"), ".project", folder)
    total = struct.unpack("<I", project[:4])[0]
    expect(total == len(project) and total > 16, "project size word %d for %d bytes" % (total, len(project)))
    check_capsule(project[4:])
    payload = dump(path("installer"), ".payload", folder)
    length = struct.unpack("<I", payload[:4])[0]
    expect(length == len(payload) - 4 and payload[4:] == archive.getvalue(), "payload differs")
    with zipfile.ZipFile(io.BytesIO(payload[4:])) as z:
        expect(z.read("readme.txt") == b"hello " * 1000, "payload entry differs")

    # The side file: only the size word, top bit set, in the section.
    result = pack("--data-file")
    expect(result.returncode == 0, "pack --data-file failed: " + result.stderr)
    project = dump(path("installer"), ".project", folder)
    expect(len(project) == 4, "side-file section holds %d bytes" % len(project))
    word = struct.unpack("<I", project)[0]
    with open(path("installer") + ".dat", "rb") as f:
        side = f.read()
    expect(word & 0x80000000 and (word & 0x7FFFFFFF) == len(side) + 4, "side-file size word %08x" % word)
    check_capsule(side)
    expect(".payload" not in sections_of(path("installer")), "a payload appeared without --payload")
    # A run that fails leaves the program and its side file as they were: a new side file beside
    # the old program would start another project.
    before = sorted(os.listdir(folder))
    with open(path("installer"), "rb") as f:
        program = f.read()
    for failing in (["--payload", path("missing")], ["--engine", folder]):
        result = subprocess.run([tool, "--engine", tool, "--output", path("installer"), "--stack", path("main.wexm"),
                                 "--data-file"] + failing, capture_output=True, text=True)
        expect(result.returncode == 1, "%s with --data-file exits %d" % (failing, result.returncode))
        with open(path("installer") + ".dat", "rb") as f:
            expect(f.read() == side, "%s with --data-file replaced the side file" % failing)
        with open(path("installer"), "rb") as f:
            expect(f.read() == program, "%s with --data-file changed the program" % failing)
        expect(sorted(os.listdir(folder)) == before, "%s left files %s" % (failing, os.listdir(folder)))

    # Test projects: sections of any kind and a digest where they stand, nothing added with --bare,
    # a stored capsule taken as given, and a size word of one's own.
    with open(path("sixteen"), "wb") as f:
        f.write(bytes(range(16)))
    result = subprocess.run([tool, "--engine", tool, "--output", path("installer"), "--bare", "--digest",
                             "--section", "5=" + path("sixteen"), "--stack", path("helper.wexmscript"),
                             "--section", "0x0=" + os.devnull, "--size-word", "16"], capture_output=True, text=True)
    expect(result.returncode == 0, "pack --bare failed: " + result.stderr)
    project = dump(path("installer"), ".project", folder)
    expect(struct.unpack("<I", project[:4])[0] == 16, "--size-word is not the size word")
    sections = read_capsule(project[4:])
    expect([(k, d) for k, d, _ in sections] == [(2, bytes(16)), (5, bytes(range(16))), (4, aux), (0, b"")],
           "--bare sections %s" % [k for k, _, _ in sections])
    result = subprocess.run([tool, "--engine", tool, "--output", path("installer"), "--stored", path("sixteen")],
                            capture_output=True, text=True)
    expect(result.returncode == 0, "pack --stored failed: " + result.stderr)
    expect(dump(path("installer"), ".project", folder) == struct.pack("<I", 20) + bytes(range(16)),
           "--stored is not taken as given")

    # Failures: exit 1 and one line on standard error.
    for arguments in (["--engine", tool, "--output", path("x"), "--stack", path("missing")],
                      ["--engine", path("missing"), "--output", path("x"), "--stack", path("main.wexm")],
                      # A header holds 31 bits of kind; 2^31 would be written as kind 0, the epilogue.
                      ["--engine", tool, "--output", path("x"), "--bare", "--section", "0x80000000=" + path("sixteen")]):
        result = subprocess.run([tool] + arguments, capture_output=True, text=True)
        expect(result.returncode == 1, "%s exits %d" % (arguments, result.returncode))
        expect(result.stderr.count("\n") == 1, "%s writes %r" % (arguments, result.stderr))

    # The usage: asked for, on standard output with exit 0, the rest of the line unread; after a
    # command line the tool cannot take, on standard error with exit 2 (below what is wrong, when
    # the usage does not say it), and nothing written.
    for arguments in (["--help"], ["-h"], ["--engine", tool, "--help", "--bogus"]):
        result = subprocess.run([tool] + arguments, capture_output=True, text=True)
        expect(result.returncode == 0 and result.stdout.startswith("usage: wexmoral-pack ") and "--keep-debug"
               in result.stdout and result.stderr == "", "%s: exit %d, %r, %r" % (arguments, result.returncode,
                                                                                   result.stdout, result.stderr))
    for arguments, complaint in (([], None),
                                 (["--engine", tool, "--output", path("x")], None),
                                 (["--engine", tool, "--output", path("x"), "--stack"], "missing value after --stack"),
                                 (["--engine", tool, "--output", path("x"), "--stack", path("main.wexm"), "--bogus"],
                                  "unknown option --bogus"),
                                 (["--engine", tool, "--output", path("x"), "--stack", path("main.wexm"), "-x"],
                                  "unknown option -x"),
                                 (["--engine", tool, "--output", path("x"), "--bare", "--section",
                                   "x=" + path("sixteen")], "--section needs KIND=FILE"),
                                 (["--engine", tool, "--output", path("x"), "--stored", path("sixteen"), "--size-word",
                                   "-1"], "--size-word needs a number")):
        result = subprocess.run([tool] + arguments, capture_output=True, text=True)
        first, _, rest = result.stderr.partition("\n")
        usage = rest if complaint else result.stderr
        expect(result.returncode == 2, "%s exits %d" % (arguments, result.returncode))
        expect(result.stdout == "" and usage.startswith("usage: wexmoral-pack ") and
               (complaint is None or first.startswith("wexmoral-pack: " + complaint)),
               "%s writes %r" % (arguments, result.stderr))
        expect(not os.path.exists(path("x")), "%s wrote an output" % arguments)

    # The program written leaves out the engine's debug sections, and keeps its symbol table, unless
    # asked to keep them. The engine gets a debug section of its own, so that the check does not hang
    # on the build's options.
    with open(path("debug.bin"), "wb") as f:
        f.write(b"debug" * 1000)
    debug_engine = path("engine-with-debug")
    subprocess.run(["objcopy", "--add-section", ".debug_pack_check=" + path("debug.bin"), "--", tool, debug_engine],
                   check=True)
    debug_sections = {name for name in sections_of(debug_engine) if name.startswith((".debug", ".zdebug"))}
    expect(".debug_pack_check" in debug_sections, "objcopy did not add the debug section")
    for extra, kept in (([], set()), (["--keep-debug"], debug_sections)):
        result = subprocess.run([tool, "--engine", debug_engine, "--output", path("x"), "--stack", path("main.wexm")]
                                + extra, capture_output=True, text=True)
        expect(result.returncode == 0, "pack %s: exit %d, %s" % (extra, result.returncode, result.stderr))
        found = sections_of(path("x"))
        written = {name for name in found if name.startswith((".debug", ".zdebug"))}
        expect(written == kept, "pack %s writes the debug sections %s" % (extra, sorted(written)))
        expect(".symtab" in found and ".project" in found, "pack %s leaves out .symtab or .project" % extra)
        os.unlink(path("x"))
    for name in (debug_engine, path("debug.bin")):
        os.unlink(name)

    # Two stacks of one name (caselessly, binary or script-only): the program would keep only the
    # first, so the run is refused, naming the stack and both files, and writes nothing.
    def binary_stack(name):
        record = struct.pack(">BI", 3, 1002) + struct.pack(">H", len(name)) + name
        return b"WEXM7000" + b"\0\2" + b"\0\0" + record + bytes(40)
    for first, second in (('script "Twin"\n', 'script "twin"\non startUp\nend startUp\n'),
                          (binary_stack(b"Twin"), 'script "TWIN"\n'),
                          (binary_stack(b"Twin"), binary_stack(b"twin"))):
        for name, data in (("twin-a", first), ("twin-b", second)):
            with open(path(name), "wb") as f:
                f.write(data.encode() if isinstance(data, str) else data)
        result = subprocess.run([tool, "--engine", tool, "--output", path("x"), "--stack", path("twin-a"),
                                 "--stack", path("helper.wexmscript"), "--stack", path("twin-b")],
                                capture_output=True, text=True)
        expect(result.returncode == 1, "stacks of one name exit %d" % result.returncode)
        expect(result.stderr.count("\n") == 1 and "twin" in result.stderr.lower() and path("twin-a") in result.stderr
               and path("twin-b") in result.stderr, "stacks of one name write %r" % result.stderr)
        expect(not os.path.exists(path("x")), "stacks of one name wrote an output")
    # Names that differ are packed.
    with open(path("twin-b"), "wb") as f:
        f.write(binary_stack(b"Twins"))
    result = subprocess.run([tool, "--engine", tool, "--output", path("x"), "--stack", path("twin-a"),
                             "--stack", path("twin-b")], capture_output=True, text=True)
    expect(result.returncode == 0, "stacks of two names: exit %d, %s" % (result.returncode, result.stderr))
    for name in ("x", "twin-a", "twin-b"):
        os.unlink(path(name))

    # A payload that is no ZIP archive, or one cut short, is refused; an empty archive is one.
    empty = io.BytesIO()
    zipfile.ZipFile(empty, "w").close()
    for data, accepted in ((b"not an archive\n", False), (archive.getvalue()[:-10], False),
                           (empty.getvalue(), True)):
        with open(path("payload-x.zip"), "wb") as f:
            f.write(data)
        result = subprocess.run([tool, "--engine", tool, "--output", path("x"), "--stack", path("main.wexm"),
                                 "--payload", path("payload-x.zip")], capture_output=True, text=True)
        if accepted:
            expect(result.returncode == 0, "an empty payload archive: exit %d, %s" % (result.returncode,
                                                                                     result.stderr))
            os.unlink(path("x"))
        else:
            expect(result.returncode == 1, "payload %r exits %d" % (data[:16], result.returncode))
            expect(result.stderr.count("\n") == 1 and path("payload-x.zip") in result.stderr,
                   "payload %r writes %r" % (data[:16], result.stderr))
            expect(not os.path.exists(path("x")), "payload %r wrote an output" % data[:16])
    os.unlink(path("payload-x.zip"))

    # The start-up script is stored in native characters: a file in UTF-8, with or without a mark,
    # gives the same section as one in Windows-1252; a character without a native form is refused,
    # naming the file, the line and the character, and nothing is written.
    native = b'put "caf\xe9 \x80" into x\n'
    for data in ('put "caf\u00e9 \u20ac" into x\n'.encode(), b"\xef\xbb\xbf" + 'put "caf\u00e9 \u20ac" into x\n'.encode(),
                 native):
        with open(path("startup-x.txt"), "wb") as f:
            f.write(data)
        result = subprocess.run([tool, "--engine", tool, "--output", path("x"), "--stack", path("main.wexm"),
                                 "--startup-script", path("startup-x.txt")], capture_output=True, text=True)
        expect(result.returncode == 0, "start-up script %r: exit %d, %s" % (data, result.returncode, result.stderr))
        scripts = [d for k, d, _ in read_capsule(dump(path("x"), ".project", folder)[4:]) if k == 10]
        expect(scripts == [native + b"\0"], "start-up script %r is stored as %r" % (data, scripts))
        os.unlink(path("x"))
    for data, character in (('put 1 into x\nput "\u2192" into y\n'.encode(), "U+2192"),
                            (b"\xef\xbb\xbfput 1 into x\r\nput \"" + "\U0001F600".encode() + b'" into y\r\n', "U+1F600")):
        with open(path("startup-x.txt"), "wb") as f:
            f.write(data)
        result = subprocess.run([tool, "--engine", tool, "--output", path("x"), "--stack", path("main.wexm"),
                                 "--startup-script", path("startup-x.txt")], capture_output=True, text=True)
        expect(result.returncode == 1, "start-up script %r exits %d" % (data, result.returncode))
        expect(result.stderr.count("\n") == 1 and path("startup-x.txt") in result.stderr and "line 2" in result.stderr
               and character in result.stderr, "start-up script %r writes %r" % (data, result.stderr))
        expect(not os.path.exists(path("x")), "start-up script %r wrote an output" % data)
    os.unlink(path("startup-x.txt"))

    # A folder where a file belongs is a file that cannot be read, whichever option names it.
    base = ["--engine", tool, "--output", path("x")]
    for arguments in (["--stack", folder],
                      ["--stack", path("main.wexm"), "--stack", folder],
                      ["--stack", path("main.wexm"), "--startup-script", folder],
                      ["--stack", path("main.wexm"), "--payload", folder],
                      ["--bare", "--section", "5=" + folder],
                      ["--stored", folder]):
        result = subprocess.run([tool] + base + arguments, capture_output=True, text=True)
        expect(result.returncode == 1, "%s exits %d" % (arguments, result.returncode))
        expect(result.stderr.count("\n") == 1 and folder in result.stderr, "%s writes %r" % (arguments, result.stderr))
        expect(not os.path.exists(path("x")), "%s wrote an output" % arguments)

    # An output that is one of the inputs (by any name) is refused before anything is written, and
    # the input stays as it was.
    engine_copy = path("engine-copy")
    with open(tool, "rb") as f, open(engine_copy, "wb") as g:
        g.write(f.read())
    os.chmod(engine_copy, 0o755)
    os.symlink("main.wexm", path("main-symlink"))
    for output, arguments in ((path("main.wexm"), ["--stack", path("main.wexm")]),
                              (path("main.wexm"), ["--stack", path("main-symlink")]),
                              (os.path.join(folder, ".", "helper.wexmscript"),
                               ["--stack", path("main.wexm"), "--stack", path("helper.wexmscript")]),
                              (path("startup.txt"), ["--stack", path("main.wexm"), "--startup-script", path("startup.txt")]),
                              (path("payload.zip"), ["--stack", path("main.wexm"), "--payload", path("payload.zip")]),
                              (path("sixteen"), ["--stored", path("sixteen")]),
                              (path("sixteen"), ["--bare", "--section", "5=" + path("sixteen")]),
                              (engine_copy, ["--stack", path("main.wexm")]),
                              (path("main"), ["--stack", path("main.dat"), "--data-file"]),
                              (path("main"), ["--stack", path("main.new")])):
        for name in ("main.dat", "main.new"):
            with open(path(name), "wb") as f:
                f.write(stack)
        inputs = {}
        for name in os.listdir(folder):
            if os.path.isfile(path(name)):
                with open(path(name), "rb") as f:
                    inputs[name] = f.read()
        result = subprocess.run([tool, "--engine", engine_copy, "--output", output] + arguments,
                                capture_output=True, text=True)
        expect(result.returncode == 1, "output %s over %s exits %d" % (output, arguments, result.returncode))
        expect(result.stderr.count("\n") == 1, "output %s over %s writes %r" % (output, arguments, result.stderr))
        for name, data in inputs.items():
            with open(path(name), "rb") as f:
                expect(f.read() == data, "output %s over %s changed %s" % (output, arguments, name))
        expect(sorted(os.listdir(folder)) == sorted(inputs), "output %s over %s left %s" % (output, arguments,
                                                                                             os.listdir(folder)))

    # Another name of an input's file is a name of its own: the program takes that name, and the
    # input stays as it was.
    os.link(path("main.wexm"), path("main-link"))
    for output in (path("main-link"), path("main-symlink")):
        result = subprocess.run([tool, "--engine", engine_copy, "--output", output, "--stack", path("main.wexm")],
                                capture_output=True, text=True)
        expect(result.returncode == 0, "output %s: exit %d, %s" % (output, result.returncode, result.stderr))
        expect(".project" in sections_of(output), "output %s holds no .project" % output)
        with open(path("main.wexm"), "rb") as f:
            expect(f.read() == stack, "output %s changed the stack it names" % output)
    for name in ("main-link", "main-symlink", "main.dat", "main.new"):
        os.unlink(path(name))

    # A folder named as the output is refused before anything is written beside it.
    os.mkdir(path("folder-output"))
    before = sorted(os.listdir(folder))
    for extra in ([], ["--data-file"], ["--payload", path("payload.zip")]):
        result = subprocess.run([tool, "--engine", tool, "--output", path("folder-output"), "--stack",
                                 path("main.wexm")] + extra, capture_output=True, text=True)
        expect(result.returncode == 1, "a folder output with %s exits %d" % (extra, result.returncode))
        expect(result.stderr.count("\n") == 1, "a folder output with %s writes %r" % (extra, result.stderr))
        expect(sorted(os.listdir(folder)) == before and not os.listdir(path("folder-output")),
               "a folder output with %s left %s" % (extra, os.listdir(folder)))

    # File names that look like options are file names: the output is written where it is named,
    # and the engine it was copied from stays as it was.
    engine = path("-engine")
    with open(tool, "rb") as f, open(engine, "wb") as g:
        g.write(f.read())
    with open(engine, "rb") as f:
        before = hashlib.md5(f.read()).digest()
    for output in ("-R.comment", "-j.project", "--help"):
        result = subprocess.run([os.path.abspath(tool), "--engine", "-engine", "--output", output,
                                 "--stack", "main.wexm"], cwd=folder, capture_output=True, text=True)
        expect(result.returncode == 0, "output %s: exit %d, %s" % (output, result.returncode, result.stderr))
        expect(".project" in sections_of(path(output)), "output %s holds no .project" % output)
        with open(engine, "rb") as f:
            expect(hashlib.md5(f.read()).digest() == before, "output %s changed the engine" % output)


if __name__ == "__main__":
    main(sys.argv[1])
