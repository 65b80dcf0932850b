// Rebuilding a file from an older one and a patch, in the manner of bsdiff: the new file is made
// of runs of old bytes plus a difference and runs of literal extra bytes, driven by control
// triples. The patch (all numbers big-endian 32-bit): control length C, diff length D, extra
// length E, new size N, then C / 4 control words, D diff bytes and E extra bytes; no magic, no
// checksum, no compression.
//
// Nothing in a patch is trusted: the lengths must fit the patch and N cannot exceed D + E (every
// new byte comes from a diff or an extra byte) before anything is allocated, positions are kept
// in 64 bits, and nothing is written unless the whole new file was built.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRIOHandle;

// Reads bytes held in memory from the start; the bytes are borrowed and must outlive the reader.
class ZRPatchReader {
public:
    ZRPatchReader(const uint8_t* bytes, uint64_t size) : m_bytes(bytes), m_size(size) {}
    uint64_t Size() const { return m_size; }
    uint64_t Remaining() const { return m_size - m_position; }
    // The next count bytes, in place; false (nothing read) when fewer remain.
    bool Read(uint64_t count, const uint8_t** outBytes);
    // The next big-endian unsigned 32-bit number; false when fewer than 4 bytes remain.
    bool ReadUInt32(uint32_t* out);

private:
    const uint8_t* m_bytes;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Writes the new file to an I/O handle (borrowed), or to the file at a path (borrowed), which is
// replaced by a safe write once the new file is complete, so a failed patch or a write cut short
// leaves it as it was.
class ZRPatchWriter {
public:
    explicit ZRPatchWriter(ZRIOHandle* handle) : m_handle(handle) {}
    explicit ZRPatchWriter(ZRStringRef path) : m_path(path) {}
    bool Write(const uint8_t* bytes, uint64_t count);

private:
    ZRIOHandle* m_handle = nullptr;
    ZRStringRef m_path = nullptr;
};

// Builds the new file from the patch and the old file and writes it in one piece. False when the
// patch is damaged or does not fit the old file, or the write fails; false with out-of-memory
// pending when the new file cannot be held.
bool ZRBinaryPatchApply(ZRPatchReader& patch, ZRPatchReader& old, ZRPatchWriter& writer);
