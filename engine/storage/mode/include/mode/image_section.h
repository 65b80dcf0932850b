// The sections of the running program's own file. The installer keeps its project and its payload
// archive in ELF sections of the program (added after linking), which are not loaded: they are
// read from the file, mapped read-only once and kept mapped for the whole run.
#pragma once
#include <cstdint>

// The data of the first section whose name begins with the first min(length of name, 8) bytes of
// name, with its size in *outLength when that is not null; null when the program's file cannot be
// read, is no ELF file, or holds no such section. Headers and sections lying outside the file are
// never read.
const uint8_t* ZRFindImageSection(const char* name, uint64_t* outLength = nullptr);

// Tests: the sections come from the file at path instead of the running program (null goes back
// to the running program).
void ZRSetImageFileForTesting(const char* path);
