// Whole files as scripts read and write them through "file:" (text) and "binfile:" (bytes)
// URLs. They report through the result: "can't open file", "error reading file" or "error
// writing file"; a successful load clears it. With disk access forbidden nothing touches the disk
// and the result is "can't open file". Engine thread only.
#pragma once
#include "foundation/types.h"
#include "storage/text_encoding.h"

// The file's text: a byte-order mark chooses UTF-8, UTF-16 or UTF-32 (and is dropped); without
// one the bytes are Windows-1252. Line endings become line feeds (CR LF and CR alike; U+2029 a
// line feed, U+2028 a vertical tab). False with no error pending for a failure the result names;
// false with out-of-memory pending when memory runs out. When encoding is given it receives the
// encoding the mark named (native without one).
bool ZRSystemLoadTextFile(ZRStringRef path, ZRStringRef* out, ZRTextEncoding* encoding = nullptr);
// The file's bytes.
bool ZRSystemLoadBinaryFile(ZRStringRef path, ZRDataRef* out);
// Writes the text with CR LF line endings in Windows-1252 (a character outside it becomes the
// encoder's substitute), replacing the file. A Unicode encoding (one a load reported) writes the
// text in it after its byte-order mark instead, so a file changed in place keeps its form.
bool ZRSystemSaveTextFile(ZRStringRef path, ZRStringRef text, ZRTextEncoding encoding = kZRTextEncodingNative);
// Writes the bytes unchanged, replacing the file.
bool ZRSystemSaveBinaryFile(ZRStringRef path, ZRDataRef data);
// "resfile:": this system keeps no resource forks; the result is "not supported".
void ZRSystemLoadResourceFile(ZRStringRef path);
void ZRSystemSaveResourceFile(ZRStringRef path, ZRDataRef data);
