// Writing capsules: sections are laid out as the reader expects them (header, data, padding to a
// whole word), the whole is deflated as one raw stream, padded to whole words and passed through
// the word transform. The engine only reads capsules; the packing tool and tests write them.
#pragma once
#include <cstdint>

struct ZRCapsuleWriter;

// An empty writer. False when memory runs out (out-of-memory pending).
bool ZRCapsuleWriterCreate(ZRCapsuleWriter** out);
// Frees the writer; null is ignored.
void ZRCapsuleWriterDestroy(ZRCapsuleWriter* writer);
// Appends a section of kind holding length bytes. A header holds 31 bits of kind: a larger kind
// is refused (false, with an error pending) rather than written as another.
bool ZRCapsuleWriterAddSection(ZRCapsuleWriter* writer, uint32_t kind, const void* bytes, uint32_t length);
// Appends a section of kind holding the MD5 of every byte before its header.
bool ZRCapsuleWriterAddDigest(ZRCapsuleWriter* writer, uint32_t kind);
// The sections as they will inflate (borrowed until the next addition).
const uint8_t* ZRCapsuleWriterGetInflated(ZRCapsuleWriter* writer, uint64_t* outLength);
// The stored capsule: *outBytes (foundation memory) is the caller's. The writer stays usable.
bool ZRCapsuleWriterFinish(ZRCapsuleWriter* writer, uint8_t** outBytes, uint64_t* outLength);
