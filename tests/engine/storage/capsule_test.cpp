// The capsule reader over capsules the writer makes: which sections are held and which streamed,
// the digests handed to each callback, input in blocks of any size, and damaged or unfinished
// streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/system/system_test_support.h"
#include "storage/capsule.h"
#include "storage/capsule_writer.h"
#include "storage/digest.h"
#include "storage/io_handle.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Section {
    uint32_t kind;
    Bytes data;
};

// What a callback saw.
struct Seen {
    uint32_t kind;
    uint32_t length;
    Bytes data;  // what the callback read
    Bytes digest;
    bool held;   // delivered from memory

    bool operator==(const Seen& other) const
    {
        return kind == other.kind && length == other.length && data == other.data && digest == other.digest;
    }
};

struct Recorder {
    std::vector<Seen> seen;
    size_t readLimit = SIZE_MAX;  // bytes each callback reads at most
    size_t refuseAt = SIZE_MAX;   // the callback that returns false
};

bool Record(void* context, const uint8_t digest[16], uint32_t kind, uint32_t length, ZRIOHandle* section)
{
    auto* recorder = static_cast<Recorder*>(context);
    Seen seen{kind, length, {}, Bytes(digest, digest + 16), section->GetFilePointer() != nullptr};
    size_t want = std::min<size_t>(length, recorder->readLimit);
    seen.data.resize(want);
    // Read in odd pieces, stepping back once, as a stack reader might. A damaged stream stops the
    // reading; what was read is recorded.
    size_t done = 0;
    while (done < want) {
        size_t piece = std::min<size_t>(want - done, 1000);
        if (ZRIORead(seen.data.data() + done, piece, section) != kZRIOStatusNormal)
            break;
        done += piece;
        if (done == 1000 && (ZRIOSeekRelative(section, -1) != kZRIOStatusNormal ||
                             ZRIORead(seen.data.data() + done - 1, 1, section) != kZRIOStatusNormal))
            break;
    }
    seen.data.resize(done);
    recorder->seen.push_back(std::move(seen));
    return recorder->seen.size() - 1 != recorder->refuseAt;
}

Bytes Stored(const std::vector<Section>& sections, Bytes* inflated = nullptr)
{
    ZRCapsuleWriter* writer;
    EXPECT_TRUE(ZRCapsuleWriterCreate(&writer));
    for (const Section& section : sections) {
        if (section.kind == 2 && section.data.empty())
            EXPECT_TRUE(ZRCapsuleWriterAddDigest(writer, 2));
        else
            EXPECT_TRUE(ZRCapsuleWriterAddSection(writer, section.kind, section.data.data(), uint32_t(section.data.size())));
    }
    if (inflated) {
        uint64_t length;
        const uint8_t* image = ZRCapsuleWriterGetInflated(writer, &length);
        inflated->assign(image, image + length);
    }
    uint8_t* bytes;
    uint64_t length;
    EXPECT_TRUE(ZRCapsuleWriterFinish(writer, &bytes, &length));
    Bytes stored(bytes, bytes + length);
    ZRMemoryDeallocate(bytes);
    ZRCapsuleWriterDestroy(writer);
    return stored;
}

// Feeds the stored bytes in blocks of blockSize (0: one block), processing after each.
bool Read(const Bytes& stored, size_t blockSize, Recorder* recorder)
{
    ZRCapsule* capsule;
    EXPECT_TRUE(ZRCapsuleOpen(Record, recorder, &capsule));
    if (blockSize == 0)
        blockSize = stored.size() + 1;
    bool result = true;
    size_t at = 0;
    do {
        size_t piece = std::min(blockSize, stored.size() - at);
        bool last = at + piece == stored.size();
        result = ZRCapsuleFillWithBuffer(capsule, stored.data() + at, uint32_t(piece), last) && ZRCapsuleProcess(capsule);
        at += piece;
    } while (result && at < stored.size());
    ZRCapsuleClose(capsule);
    return result;
}

Bytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random() % 7);  // compressible, so large sections stay quick
    return bytes;
}

Bytes Md5(const Bytes& bytes, size_t length)
{
    uint8_t digest[16];
    ZRMD5Digest(bytes.data(), length, digest);
    return Bytes(digest, digest + 16);
}

}  // namespace

TEST(Capsule, SectionHeaders)
{
    struct Case {
        uint32_t kind;
        uint32_t length;
        Bytes header;
    };
    const Case kCases[] = {
        {3, 5, {0x03, 0x00, 0x00, 0x05}},
        {127, 0xFFFFFF, {0x7F, 0xFF, 0xFF, 0xFF}},
        {200, 70000, {0xC8, 0x01, 0x11, 0x70, 0x00, 0x00, 0x01, 0x00}},
        {1, 0x1000000, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {0x7FFFFFFF, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " length " << c.length);
        uint8_t header[8];
        uint32_t size = ZRCapsuleEncodeSectionHeader(c.kind, c.length, header);
        EXPECT_EQ(Bytes(header, header + size), c.header);
    }
    // The reader decodes what the writer encodes.
    Bytes data = RandomBytes(70000, 1);
    Recorder recorder;
    ASSERT_TRUE(Read(Stored({{200, data}}), 0, &recorder));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].kind, 200u);
    EXPECT_EQ(recorder.seen[0].data, data);
}

TEST(Capsule, EmptyStreamCallsNothing)
{
    Recorder recorder;
    EXPECT_TRUE(Read(Stored({}), 0, &recorder));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST(Capsule, HeldWhileInputIsToComeStreamedOnceComplete)
{
    Bytes atLimit = RandomBytes(kZRCapsuleHeldSectionLimit, 2);
    Bytes aboveLimit = RandomBytes(kZRCapsuleHeldSectionLimit + 1, 3);
    Bytes small = {1, 2, 3};
    Bytes stored = Stored({{3, atLimit}, {7, aboveLimit}, {10, small}});

    // With input to come: the first section is held, the large one waits for the last input and
    // is streamed, and so is everything after it.
    Recorder recorder;
    ZRCapsule* capsule;
    ASSERT_TRUE(ZRCapsuleOpen(Record, &recorder, &capsule));
    ASSERT_TRUE(ZRCapsuleFillWithBuffer(capsule, stored.data(), uint32_t(stored.size()), false));
    ASSERT_TRUE(ZRCapsuleProcess(capsule));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_TRUE(recorder.seen[0].held);
    ASSERT_TRUE(ZRCapsuleFillWithBuffer(capsule, nullptr, 0, true));
    ASSERT_TRUE(ZRCapsuleProcess(capsule));
    ZRCapsuleClose(capsule);
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_FALSE(recorder.seen[1].held);
    EXPECT_FALSE(recorder.seen[2].held);
    EXPECT_EQ(recorder.seen[1].data, aboveLimit);
    EXPECT_EQ(recorder.seen[2].data, small);

    // One last fill streams every section, whatever its size.
    Recorder whole;
    ASSERT_TRUE(Read(stored, 0, &whole));
    ASSERT_EQ(whole.seen.size(), 3u);
    for (const Seen& seen : whole.seen)
        EXPECT_FALSE(seen.held);
    EXPECT_EQ(whole.seen, recorder.seen);
}

TEST(Capsule, DigestsCoverEverythingBefore)
{
    // A section nobody reads is skipped with its padding; each digest covers all bytes inflated
    // before its header, the first sixteen zeros.
    Bytes inflated;
    Bytes stored = Stored({{1, Bytes(8, 'p')}, {7, RandomBytes(5001, 4)}, {2, {}}, {3, RandomBytes(3, 5)}, {0, {}}},
                          &inflated);
    for (size_t readLimit : {size_t(0), SIZE_MAX}) {
        SCOPED_TRACE(readLimit == 0 ? "reading nothing" : "reading everything");
        Recorder recorder;
        recorder.readLimit = readLimit;
        ASSERT_TRUE(Read(stored, 0, &recorder));
        ASSERT_EQ(recorder.seen.size(), 5u);
        EXPECT_EQ(recorder.seen[0].digest, Bytes(16, 0));
        EXPECT_EQ(recorder.seen[1].digest, Md5(inflated, 12));
        EXPECT_EQ(recorder.seen[2].digest, Md5(inflated, 12 + 5008));
        EXPECT_EQ(recorder.seen[3].digest, Md5(inflated, 12 + 5008 + 20));
        // The digest section holds what its callback was handed.
        if (readLimit != 0) {
            EXPECT_EQ(recorder.seen[2].data, recorder.seen[2].digest);
        }
        EXPECT_EQ(recorder.seen[4].digest, Md5(inflated, inflated.size() - 4));
    }
}

TEST(Capsule, BlocksOfAnySizeGiveTheSameCallbacks)
{
    Bytes stored = Stored({{1, Bytes(8, 0)}, {3, RandomBytes(20000, 6)}, {7, RandomBytes(1, 7)},
                           {8, RandomBytes(kZRCapsuleHeldSectionLimit + 5, 8)}, {2, {}}, {0, {}}});
    Recorder one;
    ASSERT_TRUE(Read(stored, 0, &one));
    ASSERT_EQ(one.seen.size(), 6u);
    for (size_t blockSize : {1, 4, 4097}) {
        SCOPED_TRACE(blockSize);
        Recorder recorder;
        ASSERT_TRUE(Read(stored, blockSize, &recorder));
        EXPECT_EQ(recorder.seen, one.seen);
    }
}

TEST(Capsule, DamagedAndUnfinishedStreamsFail)
{
    Bytes stored = Stored({{3, RandomBytes(3000, 9)}, {0, {}}});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Stored bytes after the stream's end, in part words or whole ones, are left over.
    for (size_t extra : {1, 2, 3, 4, 8, 5000}) {
        Bytes trailing = stored;
        trailing.resize(stored.size() + extra, 0);
        cases.push_back({"trailing bytes", trailing});
    }
    cases.push_back({"cut in the middle", Bytes(stored.begin(), stored.begin() + long(stored.size() / 2 & ~size_t(3)))});
    cases.push_back({"last word missing", Bytes(stored.begin(), stored.end() - 4)});
    Bytes corrupt = stored;
    corrupt[0] ^= 0xFF;
    cases.push_back({"damaged first word", corrupt});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.bytes.size() << " bytes");
        Recorder recorder;
        EXPECT_FALSE(Read(c.bytes, 0, &recorder));
    }
    // A callback's refusal stops processing.
    Recorder refusing;
    refusing.refuseAt = 0;
    EXPECT_FALSE(Read(Stored({{3, {1}}, {7, {2}}}), 0, &refusing));
    EXPECT_EQ(refusing.seen.size(), 1u);
}

TEST(Capsule, InputFromFiles)
{
    Bytes data = RandomBytes(9000, 10);
    Bytes stored = Stored({{3, data}, {0, {}}});
    system_test::ScratchFolder folder;
    std::string path = folder / "capsule";
    system_test::WriteWithStdio(path, "head" + std::string(stored.begin(), stored.end()));
    ZRAutoRef<ZRStringRef> name = system_test::Text(path);

    Recorder recorder;
    ZRCapsule* capsule;
    ASSERT_TRUE(ZRCapsuleOpen(Record, &recorder, &capsule));
    ASSERT_TRUE(ZRCapsuleFillWithFile(capsule, name.Get(), 4, true));
    EXPECT_TRUE(ZRCapsuleProcess(capsule));
    ZRCapsuleClose(capsule);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].data, data);

    // A file filled at its size queues nothing; beyond it, or missing, fails.
    ASSERT_TRUE(ZRCapsuleOpen(Record, &recorder, &capsule));
    ASSERT_TRUE(ZRCapsuleFillWithBuffer(capsule, stored.data(), uint32_t(stored.size()), false));
    EXPECT_TRUE(ZRCapsuleFillWithFile(capsule, name.Get(), stored.size() + 4, true));
    EXPECT_FALSE(ZRCapsuleFillWithFile(capsule, name.Get(), stored.size() + 5, true));
    ZRAutoRef<ZRStringRef> missing = system_test::Text(folder / "missing");
    EXPECT_FALSE(ZRCapsuleFillWithFile(capsule, missing.Get(), 0, true));
    ZRCapsuleClose(capsule);
}

TEST(Capsule, ReadsCapsulesWrittenByPython)
{
    // The fuzz corpus seeds are written by capsule_corpus.py with python's own zlib and hashlib.
    const char* source = std::getenv("WEXMORAL_SOURCE_DIR");
    if (source == nullptr)
        GTEST_SKIP() << "WEXMORAL_SOURCE_DIR is not set";
    std::string seed =
        system_test::ReadWithStdio(std::string(source) + "/fuzz/corpus/capsule/project-0.bin");
    ASSERT_GT(seed.size(), 1u);
    Recorder recorder;
    ASSERT_TRUE(Read(Bytes(seed.begin() + 1, seed.end()), 0, &recorder));
    std::vector<uint32_t> kinds;
    for (const Seen& seen : recorder.seen)
        kinds.push_back(seen.kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 3, 8, 10, 2, 0}));
    ASSERT_EQ(recorder.seen.size(), 6u);
    EXPECT_EQ(recorder.seen[4].data, recorder.seen[4].digest);
    EXPECT_EQ(std::string(recorder.seen[3].data.begin(), recorder.seen[3].data.end()), std::string("put 1\0", 6));
}
