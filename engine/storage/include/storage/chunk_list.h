// Tagged byte chunks and their "QDCT" container: a 12-byte header (the magic, the total length,
// an Adler-32 of everything after the header) and then each chunk as its tag, its length, its
// bytes and zero padding to a multiple of four, all integers big-endian. Printer settings travel
// as such a container.
#pragma once
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <vector>

struct ZRTaggedChunk {
    uint32_t tag;  // four characters read as a big-endian number
    std::vector<uint8_t> data;
};

// Tags are unique in a list; a new tag goes to the front, so the list holds tags in the reverse
// order of their first setting.
using ZRChunkList = std::forward_list<ZRTaggedChunk>;

// The tag of four characters, as the container stores it.
constexpr uint32_t ZRChunkTag(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint8_t(name[3]);
}

void ZRChunkListInit(ZRChunkList& list);
void ZRChunkListFree(ZRChunkList& list);
// Replaces the data of the chunk with the tag, or puts a new chunk at the front.
void ZRChunkListSet(ZRChunkList& list, uint32_t tag, const uint8_t* bytes, size_t length);
// The data of the chunk with the tag, lent by the list; false when there is none.
bool ZRChunkListFind(const ZRChunkList& list, uint32_t tag, const uint8_t** bytes, size_t* length);
// Reads a container of exactly size bytes into the list, a tag met twice keeping its last data.
// False for a damaged container (wrong magic, length or checksum, a chunk or its padding past the
// end); the chunks read before the damage stay in the list for the caller to free.
bool ZRChunkListParse(ZRChunkList& list, const uint8_t* bytes, size_t size);
// The list as a new container in *out, chunks in list order. False when it would not fit the
// 32-bit length field.
bool ZRChunkListSerialize(const ZRChunkList& list, std::vector<uint8_t>* out);
// The RFC 1950 checksum of the bytes.
uint32_t ZRAdler32(const uint8_t* bytes, size_t length);
