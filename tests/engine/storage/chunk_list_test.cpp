// The tagged-chunk container: its layout, the damage it refuses, and the order of its chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/chunk_list.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Words are big-endian: the top byte goes first, so 12 is written as 0, 0, 0, 12.
void PutWord(Bytes& bytes, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(word >> shift));
}

// A container with the given chunk bytes after its header; its length and checksum are right
// unless a test spoils them afterwards.
Bytes Container(const Bytes& body)
{
    Bytes bytes = {'Q', 'D', 'C', 'T'};
    // The length counts the 12 header bytes as well, while the checksum covers the body alone.
    PutWord(bytes, uint32_t(12 + body.size()));
    PutWord(bytes, ZRAdler32(body.data(), body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The length word gives the size of the data without its padding. The padding is left to the
// caller so that a test can write too little of it: five bytes need 3 zeros to reach a multiple of
// four. The tag array has room for the literal's closing zero, which is not copied.
Bytes Chunk(const char (&tag)[5], const std::string& data, size_t padding)
{
    Bytes bytes(tag, tag + 4);
    PutWord(bytes, uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), padding, 0);
    return bytes;
}

std::string Data(const ZRChunkList& list, uint32_t tag)
{
    const uint8_t* bytes;
    size_t length;
    if (!ZRChunkListFind(list, tag, &bytes, &length))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::vector<uint32_t> Tags(const ZRChunkList& list)
{
    std::vector<uint32_t> tags;
    for (const ZRTaggedChunk& chunk : list)
        tags.push_back(chunk.tag);
    return tags;
}

constexpr uint32_t kName = ZRChunkTag("NMEA");
constexpr uint32_t kRecord = ZRChunkTag("W32A");

TEST(ChunkList, Adler32MatchesTheChecksumsOfZlibStreams)
{
    // Adler-32 starts from 1, so no bytes give 1. The low half of the next value can be checked by
    // hand: the letters add up to 919, and 919 + 1 is 0x398.
    EXPECT_EQ(ZRAdler32(nullptr, 0), 1u);
    const std::string text = "Wikipedia";
    EXPECT_EQ(ZRAdler32(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0x11E60398u);
    EXPECT_EQ(kName, 0x4E4D4541u);
    EXPECT_EQ(kRecord, 0x57333241u);
}

TEST(ChunkList, AnEmptyListIsTheBareHeader)
{
    ZRChunkList list;
    ZRChunkListInit(list);
    Bytes bytes;
    ASSERT_TRUE(ZRChunkListSerialize(list, &bytes));
    EXPECT_EQ(bytes, (Bytes{'Q', 'D', 'C', 'T', 0, 0, 0, 12, 0, 0, 0, 1}));
    ZRChunkList read;
    EXPECT_TRUE(ZRChunkListParse(read, bytes.data(), bytes.size()));
    EXPECT_TRUE(read.empty());
}

// A new tag goes to the front of the list, serializing writes from front to back, and parsing puts
// each new tag at the front again. One trip through bytes therefore turns {record, name} into
// {name, record}.
TEST(ChunkList, ChunksArePaddedToWordsAndComeBackInReverseOrder)
{
    ZRChunkList list;
    ZRChunkListSet(list, kName, reinterpret_cast<const uint8_t*>("abcde"), 5);
    ZRChunkListSet(list, kRecord, reinterpret_cast<const uint8_t*>("12345678"), 8);
    Bytes bytes;
    ASSERT_TRUE(ZRChunkListSerialize(list, &bytes));
    // The record was set last, so it is first; the five-byte name takes 16 bytes.
    EXPECT_EQ(bytes, Container([] {
                  Bytes body = Chunk("W32A", "12345678", 0);
                  const Bytes name = Chunk("NMEA", "abcde", 3);
                  body.insert(body.end(), name.begin(), name.end());
                  return body;
              }()));
    EXPECT_EQ(bytes.size(), 12u + 16u + 16u);

    ZRChunkList read;
    ASSERT_TRUE(ZRChunkListParse(read, bytes.data(), bytes.size()));
    EXPECT_EQ(Tags(read), (std::vector<uint32_t>{kName, kRecord}));
    EXPECT_EQ(Data(read, kName), "abcde");
    EXPECT_EQ(Data(read, kRecord), "12345678");
    Bytes again;
    ASSERT_TRUE(ZRChunkListSerialize(read, &again));
    EXPECT_EQ(Tags(list), (std::vector<uint32_t>{kRecord, kName}));
    // The parsed list holds the same chunks but writes them in the other order, so two containers
    // with equal content need not have equal bytes.
    EXPECT_NE(again, bytes);
}

TEST(ChunkList, SettingATagAgainReplacesItsDataInPlace)
{
    ZRChunkList list;
    ZRChunkListSet(list, kName, reinterpret_cast<const uint8_t*>("one"), 3);
    ZRChunkListSet(list, kRecord, nullptr, 0);
    // The second set changes the length from 3 to 4 but not the position. Had the chunk been
    // removed and added anew, the name would stand before the record.
    ZRChunkListSet(list, kName, reinterpret_cast<const uint8_t*>("two!"), 4);
    EXPECT_EQ(Tags(list), (std::vector<uint32_t>{kRecord, kName}));
    EXPECT_EQ(Data(list, kName), "two!");
    EXPECT_EQ(Data(list, kRecord), "");
    EXPECT_EQ(Data(list, ZRChunkTag("NONE")), "<none>");
    ZRChunkListFree(list);
    EXPECT_TRUE(list.empty());

    // A tag met twice in a container keeps its last data.
    Bytes body = Chunk("NMEA", "first", 3);
    const Bytes second = Chunk("NMEA", "last", 0);
    body.insert(body.end(), second.begin(), second.end());
    const Bytes bytes = Container(body);
    ZRChunkList read;
    ASSERT_TRUE(ZRChunkListParse(read, bytes.data(), bytes.size()));
    EXPECT_EQ(Tags(read), (std::vector<uint32_t>{kName}));
    EXPECT_EQ(Data(read, kName), "last");
}

TEST(ChunkList, DamagedContainersAreRefused)
{
    // These are 28 bytes: 12 of header, 8 of chunk header, 5 of data and 3 of padding. Byte 7 is
    // the low byte of the container's length, 28, and byte 22 is the 'c' of the data.
    const Bytes good = Container(Chunk("NMEA", "abcde", 3));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The rows built by Container carry a right length and checksum for their bodies, so only the
    // walk over the chunks can refuse them.
    std::vector<Case> cases = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 11)},
        {"wrong magic", good},
        {"length one more than the bytes", good},
        {"length one less than the bytes", good},
        {"a flipped data byte", good},
        {"a chunk header cut short", Container({'N', 'M', 'E', 'A', 0, 0})},
        {"a length past the end", Container([] {
             Bytes body = Chunk("NMEA", "abcde", 3);
             body[7] = 13;  // 13 bytes claimed, 8 follow the chunk header
             return body;
         }())},
        {"padding missing", Container(Chunk("NMEA", "abcde", 0))},
        {"padding cut short", Container(Chunk("NMEA", "abcde", 2))},
    };
    // The indices follow the order of the rows above; a row put in before them needs these numbers
    // moved too.
    cases[1].bytes[0] = 'X';
    cases[2].bytes[7]++;
    cases[3].bytes[7]--;
    cases[4].bytes[22] ^= 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRChunkList list;
        EXPECT_FALSE(ZRChunkListParse(list, c.bytes.data(), c.bytes.size()));
    }

    // A chunk read before the damage stays in the list.
    Bytes body = Chunk("W32A", "ok", 2);
    // Five bytes with one of padding end two short of a word. The checksum still fits, so parsing
    // gets past the first chunk before it fails, and a caller must not take a refused list to be
    // empty.
    const Bytes cut = Chunk("NMEA", "abcde", 1);
    body.insert(body.end(), cut.begin(), cut.end());
    const Bytes bytes = Container(body);
    ZRChunkList list;
    EXPECT_FALSE(ZRChunkListParse(list, bytes.data(), bytes.size()));
    EXPECT_EQ(Data(list, kRecord), "ok");
}

TEST(ChunkList, ManySmallChunksParse)
{
    Bytes body;
    // Each turn writes an 8-byte chunk with the number as its tag and a zero length. The tags all
    // differ, so nothing is replaced and the last one read, 49999, ends up in front.
    for (uint32_t i = 0; i < 50000; i++)
        PutWord(body, i), PutWord(body, 0);
    const Bytes bytes = Container(body);
    ZRChunkList list;
    ASSERT_TRUE(ZRChunkListParse(list, bytes.data(), bytes.size()));
    EXPECT_EQ(Data(list, 49999), "");
    EXPECT_EQ(list.front().tag, 49999u);
}

}  // namespace
