// The "QDCT" container of tagged chunks. Parsing keeps an index of the tags it has met, so a
// container of many small chunks reads in time proportional to its size.
#include "storage/chunk_list.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_map>

namespace {

// A container is a 12-byte header, holding the magic, the total size and an Adler-32 of everything
// after the header, followed by chunks of tag, unpadded length and data padded to four bytes.
// Numbers are big-endian.
constexpr size_t kHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;

uint32_t GetWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void PutWord(uint8_t* bytes, uint32_t word)
{
    for (int i = 0; i < 4; i++)
        bytes[i] = uint8_t(word >> (24 - 8 * i));
}

// Rounds up to a multiple of four: 5 becomes 8, while 0 and 8 stay as they are.
size_t Padded(size_t length)
{
    return (length + 3) / 4 * 4;
}

}  // namespace

void ZRChunkListInit(ZRChunkList& list)
{
    list.clear();
}

void ZRChunkListFree(ZRChunkList& list)
{
    list.clear();
}

// Copies the bytes in, replacing the data of a chunk that already has this tag. A new tag goes to
// the front, so the list runs from newest to oldest.
void ZRChunkListSet(ZRChunkList& list, uint32_t tag, const uint8_t* bytes, size_t length)
{
    auto chunk = std::find_if(list.begin(), list.end(), [tag](const ZRTaggedChunk& c) { return c.tag == tag; });
    if (chunk == list.end())
        chunk = list.insert_after(list.before_begin(), ZRTaggedChunk{tag, {}});
    chunk->data.assign(bytes, bytes + length);
}

// The result points into the chunk's own storage, so changing or removing that chunk invalidates
// it. Outputs are untouched when the tag is absent.
bool ZRChunkListFind(const ZRChunkList& list, uint32_t tag, const uint8_t** bytes, size_t* length)
{
    for (const ZRTaggedChunk& chunk : list) {
        if (chunk.tag == tag) {
            *bytes = chunk.data.data();
            *length = chunk.data.size();
            return true;
        }
    }
    return false;
}

bool ZRChunkListParse(ZRChunkList& list, const uint8_t* bytes, size_t size)
{
    // The size test comes first because the later ones read the header. The stated size must match
    // exactly, so trailing bytes are refused.
    if (size < kHeaderSize || !std::equal(bytes, bytes + 4, "QDCT") || GetWord(bytes + 4) != size ||
        GetWord(bytes + 8) != ZRAdler32(bytes + kHeaderSize, size - kHeaderSize))
        return false;
    std::unordered_map<uint32_t, ZRTaggedChunk*> seen;
    // Chunks already in the list are indexed too, so parsing merges into them. The stored pointers
    // stay good because inserting into a forward list moves no nodes.
    for (ZRTaggedChunk& chunk : list)
        seen.emplace(chunk.tag, &chunk);
    const uint8_t* at = bytes + kHeaderSize;
    size_t remaining = size - kHeaderSize;
    while (remaining != 0) {
        if (remaining < kChunkHeaderSize)
            return false;
        const uint32_t tag = GetWord(at);
        const size_t length = GetWord(at + 4);
        // Subtracting from remaining, known to be at least 8 here, avoids the overflow that adding
        // to length could cause.
        if (length > remaining - kChunkHeaderSize)
            return false;
        const uint8_t* data = at + kChunkHeaderSize;
        // A new tag yields a null entry, filled through this reference; a repeated tag finds its
        // chunk, and the later data wins.
        ZRTaggedChunk*& chunk = seen[tag];
        if (chunk == nullptr)
            chunk = &*list.insert_after(list.before_begin(), ZRTaggedChunk{tag, {}});
        chunk->data.assign(data, data + length);
        const size_t span = kChunkHeaderSize + Padded(length);
        // Even the last chunk needs its padding: with 13 bytes left and a length of 5, the data
        // fits but the span of 16 does not.
        if (span > remaining)
            return false;
        at += span;
        remaining -= span;
    }
    return true;
}

bool ZRChunkListSerialize(const ZRChunkList& list, std::vector<uint8_t>* out)
{
    size_t total = kHeaderSize;
    for (const ZRTaggedChunk& chunk : list) {
        if (chunk.data.size() > UINT32_MAX)
            return false;
        total += kChunkHeaderSize + Padded(chunk.data.size());
        // The total must fit the header's 32-bit size word.
        if (total > UINT32_MAX)
            return false;
    }
    // Zero filling supplies the padding, which the loop below skips over.
    std::vector<uint8_t> bytes(total, 0);
    std::copy_n("QDCT", 4, bytes.begin());
    PutWord(&bytes[4], uint32_t(total));
    size_t at = kHeaderSize;
    for (const ZRTaggedChunk& chunk : list) {
        PutWord(&bytes[at], chunk.tag);
        PutWord(&bytes[at + 4], uint32_t(chunk.data.size()));
        std::copy(chunk.data.begin(), chunk.data.end(), bytes.begin() + long(at + kChunkHeaderSize));
        at += kChunkHeaderSize + Padded(chunk.data.size());
    }
    // Computed last, since it covers the finished chunks.
    PutWord(&bytes[8], ZRAdler32(bytes.data() + kHeaderSize, total - kHeaderSize));
    *out = std::move(bytes);
    return true;
}

uint32_t ZRAdler32(const uint8_t* bytes, size_t length)
{
    // The inner call returns Adler-32's starting value, 1, which is also the result for empty
    // input.
    return uint32_t(adler32_z(adler32_z(0, nullptr, 0), bytes, length));
}
