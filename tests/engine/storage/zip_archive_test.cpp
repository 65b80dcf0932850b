// The payload archive reader over archives written field by field, held in memory and read from
// files: listing, describing, the chunks entries arrive in, every failure code, the names that are
// never extracted, files cut short under an open archive, and the allocation failures of opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "foundation/testing.h"
#include "platform/file_handle.h"
#include "platform/io_handle.h"
#include "storage/zip_archive.h"
#include "engine/storage/zip_builder.h"

namespace {

using system_test::ForEachAllocationFailure;
using system_test::ScratchFolder;
using system_test::WriteWithStdio;
using system_test::Text;
using system_test::Utf8;
using zip_test::Build;
using zip_test::Bytes;
using zip_test::Entry;
using zip_test::Layout;
using zip_test::Noise;

Bytes Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Where an archive's bytes are: in memory, or in a file the archive reads.
enum class Source { kMemory, kFile };
// Most tests run over both sources with the same expectations, so reading from memory and reading
// from a file have to agree on results and error codes.
constexpr Source kSources[] = {Source::kMemory, Source::kFile};

const char* SourceName(Source source)
{
    return source == Source::kMemory ? "in memory" : "from a file";
}

// A handle reading the file, or null.
ZRIOHandle* OpenFile(const std::string& path)
{
    return ZRPlatformFileHandleOpen(path.c_str(), kZRPlatformFileOpenRead);
}

// An archive open over bytes the holder keeps, or over a file holding them.
class Archive {
public:
    // Opens the archive at once and records the outcome instead of failing, because several tests
    // expect the open to be refused. They read the last error straight after construction.
    explicit Archive(Bytes bytes, Source source = Source::kMemory) : m_bytes(std::move(bytes))
    {
        if (source == Source::kMemory) {
            // The archive reads from the member's bytes, not the caller's, so the buffer lives as
            // long as the archive does.
            m_opened = ZRZipOpen(m_bytes.data(), uint32_t(m_bytes.size()), &m_archive);
            return;
        }
        WriteWithStdio(Path(), std::string(m_bytes.begin(), m_bytes.end()));
        ZRIOHandle* handle = OpenFile(Path());
        EXPECT_NE(handle, nullptr);
        // The handle goes to the archive with this call, whether the open succeeds or fails, so it
        // is not closed here.
        m_opened = handle != nullptr && ZRZipOpenHandle(handle, &m_archive);
    }
    // The destructor's body runs before the members are destroyed, so the bytes and the scratch
    // folder still exist while the archive closes.
    ~Archive() { ZRZipClose(m_archive); }
    bool Opened() const { return m_opened; }
    ZRZipArchive* Get() const { return m_archive; }
    std::string Path() const { return m_folder / "archive.zip"; }

private:
    Bytes m_bytes;
    ScratchFolder m_folder;
    ZRZipArchive* m_archive = nullptr;
    bool m_opened = false;
};

// The numbers passed with one delivery: its size, where it starts in the entry and the size of the
// whole entry. Equality lets a test compare the complete series of deliveries.
struct Chunk {
    uint32_t count, offset, total;
    friend bool operator==(const Chunk&, const Chunk&) = default;
};

struct Delivery {
    Bytes bytes;
    std::vector<Chunk> chunks;
    // The index of the delivery to refuse. The default -1 matches no index, so everything is
    // accepted.
    int refuseAt = -1;
};

// Receives an entry's data piece by piece and joins it. Returning false makes the extraction fail.
bool Collect(void* context, const uint8_t* bytes, uint32_t count, uint32_t offset, uint32_t total)
{
    auto* delivery = static_cast<Delivery*>(context);
    // The refusal comes before anything is recorded, so the lists hold accepted chunks alone: with
    // refuseAt 1 the first is kept and the second leaves no trace.
    if (int(delivery->chunks.size()) == delivery->refuseAt)
        return false;
    delivery->chunks.push_back({count, offset, total});
    delivery->bytes.insert(delivery->bytes.end(), bytes, bytes + count);
    return true;
}

bool Extract(ZRZipArchive* archive, const std::string& name, Delivery* delivery)
{
    return ZRZipExtractEntry(archive, Text(name).Get(), Collect, delivery);
}

std::vector<std::string> Names(ZRZipArchive* archive)
{
    std::vector<std::string> names;
    // The callback captures nothing and reaches the list through the context pointer. It returns
    // true to go on to the next entry.
    EXPECT_TRUE(ZRZipForEachEntry(
        archive,
        [](void* context, ZRStringRef name) {
            static_cast<std::vector<std::string>*>(context)->push_back(Utf8(name));
            return true;
        },
        &names));
    return names;
}

TEST(ZipArchive, EntriesListDescribeAndExtract)
{
    Bytes text = Of("the same line again and again\n");
    for (int i = 0; i < 6; ++i)
        text.insert(text.end(), text.begin(), text.end());
    // The entries pair both methods, 0 for stored and 8 for deflated, with full and empty data.
    // The 70000 bytes of noise exceed one chunk of 65536, so that entry takes more than one pass.
    std::vector<Entry> entries = {
        {"stored.txt", Of("hello, payload"), 0},
        {"deflated.txt", text, 8},
        {"dir/noise.bin", Noise(70000), 8},
        {"empty-stored", {}, 0},
        {"empty-deflated", {}, 8},
    };
    for (Source source : kSources) {
        SCOPED_TRACE(SourceName(source));
        // The archive comment puts bytes behind the end record, so the record is not simply the
        // last 22 bytes.
        Archive archive(Build(entries, "an archive comment"), source);
        ASSERT_TRUE(archive.Opened());
        EXPECT_EQ(Names(archive.Get()), (std::vector<std::string>{"stored.txt", "deflated.txt", "dir/noise.bin",
                                                                  "empty-stored", "empty-deflated"}));
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.name);
            ZRZipEntryInfo info;
            ASSERT_TRUE(ZRZipDescribeEntry(archive.Get(), Text(entry.name).Get(), &info));
            EXPECT_EQ(info.crc32, zip_test::Crc32(entry.data));
            EXPECT_EQ(info.uncompressedSize, entry.data.size());
            // The expected size comes from compressing the same data again, which assumes the
            // builder compresses with the same function and settings.
            EXPECT_EQ(info.compressedSize,
                      entry.method == 8 ? zip_test::RawDeflate(entry.data).size() : entry.data.size());
            EXPECT_EQ(info.reserved, 0u);
            Delivery delivery;
            ASSERT_TRUE(Extract(archive.Get(), entry.name, &delivery));
            EXPECT_EQ(delivery.bytes, entry.data);
            uint8_t* bytes = nullptr;
            uint32_t size = 0;
            // Reading whole is a second way to the same data. It returns a block that the caller
            // has to free with ZRMemoryDeallocate.
            ASSERT_TRUE(ZRZipReadEntry(archive.Get(), Text(entry.name).Get(), &bytes, &size));
            EXPECT_EQ(Bytes(bytes, bytes + size), entry.data);
            ZRMemoryDeallocate(bytes);
        }
    }
}

TEST(ZipArchive, ChunksFollowTheMethod)
{
    // 200000 is three full buffers of 65536, 196608 bytes together, and a remainder of 3392. The
    // total is the same in each chunk.
    const std::vector<Chunk> deflatedChunks = {
        {65536, 0, 200000}, {65536, 65536, 200000}, {65536, 131072, 200000}, {3392, 196608, 200000}};
    struct Case {
        const char* what;
        Source source;
        Entry entry;
        std::vector<Chunk> chunks;
    };
    // The source matters for stored entries: in memory the data is handed on in one piece, while
    // from a file it is cut at 65536, 140000 leaving 8928 for the last chunk. An empty stored
    // entry still calls back once with zero bytes, but an empty deflated one not at all, so a
    // receiver can't count on a call.
    const Case cases[] = {
        {"a deflated entry fills the buffer on each pass", Source::kMemory, {"big.bin", Noise(200000), 8},
         deflatedChunks},
        {"a deflated entry read from a file is cut the same", Source::kFile, {"big.bin", Noise(200000), 8},
         deflatedChunks},
        {"a stored entry in memory comes in one chunk however large", Source::kMemory, {"big.bin", Noise(300000), 0},
         {{300000, 0, 300000}}},
        {"a stored entry read from a file comes as it is read", Source::kFile, {"big.bin", Noise(140000), 0},
         {{65536, 0, 140000}, {65536, 65536, 140000}, {8928, 131072, 140000}}},
        {"an empty stored entry is one empty chunk", Source::kMemory, {"empty.bin", {}, 0}, {{0, 0, 0}}},
        {"an empty stored entry read from a file too", Source::kFile, {"empty.bin", {}, 0}, {{0, 0, 0}}},
        {"an empty deflated entry gives none", Source::kMemory, {"empty.bin", {}, 8}, {}},
        {"an empty deflated entry read from a file neither", Source::kFile, {"empty.bin", {}, 8}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Archive archive(Build({c.entry}), c.source);
        ASSERT_TRUE(archive.Opened());
        Delivery delivery;
        ASSERT_TRUE(Extract(archive.Get(), c.entry.name, &delivery));
        EXPECT_EQ(delivery.chunks, c.chunks);
        EXPECT_EQ(delivery.bytes, c.entry.data);
    }
}

TEST(ZipArchive, LookupIsCaselessAndTheFirstWins)
{
    for (Source source : kSources) {
        SCOPED_TRACE(SourceName(source));
        // The names differ in case alone and the data tells the entries apart. Even the exact
        // spelling of the second name has to give the first entry.
        Archive archive(Build({{"Readme.txt", Of("first"), 0}, {"README.TXT", Of("second"), 8}}), source);
        ASSERT_TRUE(archive.Opened());
        for (const char* name : {"readme.txt", "README.TXT", "Readme.txt"}) {
            SCOPED_TRACE(name);
            Delivery delivery;
            ASSERT_TRUE(Extract(archive.Get(), name, &delivery));
            EXPECT_EQ(delivery.bytes, Of("first"));
        }
    }
}

TEST(ZipArchive, TheLastConsistentEndRecordIsTaken)
{
    // The comment holds an end record of its own that points nowhere sensible, and ends with a
    // bare signature: the scan passes both and finds the real one.
    Bytes fake;
    zip_test::Put32(fake, 0x06054b50);
    // With the signature these 18 bytes make a complete 22-byte end record: 9 entries on the disk
    // and in all, then a directory size and offset of 0x7FFFFFFF, far past the archive, and no
    // comment. It fails on its values, not its shape.
    fake.insert(fake.end(), {0, 0, 0, 0, 9, 0, 9, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0});
    std::string comment(fake.begin(), fake.end());
    // The scan starts from the end and meets this signature first, with too few bytes behind it
    // for a record.
    comment += "PK\x05\x06";
    for (Source source : kSources) {
        SCOPED_TRACE(SourceName(source));
        Archive archive(Build({{"only.txt", Of("data"), 0}}, comment), source);
        ASSERT_TRUE(archive.Opened());
        EXPECT_EQ(Names(archive.Get()), std::vector<std::string>{"only.txt"});
    }
}

TEST(ZipArchive, AnEndRecordFarFromTheEndIsFoundInAFile)
{
    // A file is scanned a stretch at a time: the end record lies several stretches back from
    // the file's end, behind the longest comment or trailing bytes, and on a stretch's edge.
    struct Case {
        const char* what;
        std::string comment;
        size_t trailing;
    };
    // 0xFFFF is the longest comment its two-byte length field can describe.
    const Case cases[] = {
        {"the longest comment", std::string(0xFFFF, 'c'), 0},
        {"trailing bytes after the comment", "short", 300000},
        {"a record across a stretch's edge", "", 65536 + 46 - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = Build({{"far.txt", Of("far away"), 0}}, c.comment);
        // The zeros are added after building, so the record's comment length no longer reaches the
        // end of the file. The reader has to accept an end record with unclaimed bytes behind it.
        bytes.insert(bytes.end(), c.trailing, 0);
        for (Source source : kSources) {
            SCOPED_TRACE(SourceName(source));
            Archive archive(bytes, source);
            ASSERT_TRUE(archive.Opened()) << ZRZipGetLastError();
            Delivery delivery;
            ASSERT_TRUE(Extract(archive.Get(), "far.txt", &delivery));
            EXPECT_EQ(delivery.bytes, Of("far away"));
        }
    }
}

// A file another program cuts short under an open archive: reads of bytes that are gone fail as
// data past the end, never a fault.
TEST(ZipArchive, AFileCutShortUnderTheArchiveFailsItsReads)
{
    // The builder reports where it placed each part, so the cuts below can be aimed at exact
    // offsets.
    Layout layout;
    Bytes bytes = Build({{"stored.bin", Noise(150000, 7), 0}, {"deflated.bin", Noise(150000, 9), 8},
                         {"tail.txt", Of("last"), 0}},
                        "", &layout);
    struct Case {
        const char* what;
        size_t keep;  // bytes left in the file
        const char* entry;
    };
    // The data of an entry starts after the 30 fixed bytes of its local header and the name, 10
    // characters for stored.bin and 12 for deflated.bin. Cutting 70000 bytes further on lies
    // beyond the first 65536, so the failure can come after a first good read.
    const Case cases[] = {
        {"an empty file, stored", 0, "stored.bin"},
        {"inside a stored entry", layout.localHeaders[0] + 30 + 10 + 70000, "stored.bin"},
        {"inside a deflated entry", layout.localHeaders[1] + 30 + 12 + 70000, "deflated.bin"},
        {"inside a local header", layout.localHeaders[2] + 10, "tail.txt"},
        {"an empty file, deflated", 0, "deflated.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Archive archive(bytes, Source::kFile);
        ASSERT_TRUE(archive.Opened());
        // The file shrinks after the open, when the directory has already been read. The entry is
        // therefore still found by name, and the failure comes from reading its data.
        std::filesystem::resize_file(archive.Path(), c.keep);
        Delivery delivery;
        EXPECT_FALSE(Extract(archive.Get(), c.entry, &delivery));
        EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorDataPastEnd);
        uint8_t* block = nullptr;
        uint32_t size = 0;
        // Each way of reading is tried and has to set the code itself.
        EXPECT_FALSE(ZRZipReadEntry(archive.Get(), Text(c.entry).Get(), &block, &size));
        EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorDataPastEnd);
        // The failure is told by the return value and the archive's own code; no engine error is
        // raised with it.
        EXPECT_FALSE(ZRErrorIsPending());
    }
    // Cut before the directory is read, the archive does not open.
    ScratchFolder folder;
    WriteWithStdio(folder / "cut.zip", std::string(bytes.begin(), bytes.end()));
    ZRIOHandle* handle = OpenFile(folder / "cut.zip");
    ASSERT_NE(handle, nullptr);
    // The handle is opened on the whole file first. Ten bytes of the directory remain, and the end
    // record behind it is gone.
    std::filesystem::resize_file(folder / "cut.zip", layout.directory + 10);
    ZRZipArchive* archive = nullptr;
    EXPECT_FALSE(ZRZipOpenHandle(handle, &archive));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(ZipArchive, DamagedArchivesFailWithTheirCode)
{
    using Damage = std::function<void(Bytes&, const Layout&)>;
    // atOpen separates damage found while the directory is read from damage that shows when an
    // entry is used. In the second group the archive has to open.
    struct Case {
        const char* what;
        Damage damage;
        ZRZipError code;
        bool atOpen;
    };
    // The offsets are fields of the ZIP records. In the end record, 10 is the total count, 12 the
    // directory size and 16 its offset: a size of 50 can't hold two records of at least 46 bytes.
    // Pointing the directory at its second record makes that one read as the first, and the next
    // would start at the end record. The flipped byte lies past 30 header bytes and a 10-character
    // name.
    const Case cases[] = {
        {"no bytes", [](Bytes& b, const Layout&) { b.clear(); }, kZRZipErrorEmptyArchive, true},
        {"shorter than an end record", [](Bytes& b, const Layout&) { b.resize(21); }, kZRZipErrorNoEndRecord, true},
        {"no end signature", [](Bytes& b, const Layout& l) { b[l.endRecord] = 'X'; }, kZRZipErrorNoEndRecord, true},
        {"a directory offset past the end record",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.endRecord + 16, uint32_t(l.endRecord + 1)); },
         kZRZipErrorNoEndRecord, true},
        {"a directory offset at the end record",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.endRecord + 16, uint32_t(l.endRecord)); },
         kZRZipErrorRecordPastEnd, true},
        {"more entries on the disk than in all",
         [](Bytes& b, const Layout& l) { zip_test::Set16(b, l.endRecord + 10, 1); }, kZRZipErrorNoEndRecord, true},
        {"records that cannot fit the directory size",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.endRecord + 12, 50); }, kZRZipErrorNoEndRecord, true},
        {"a second record past the end record",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.endRecord + 16, uint32_t(l.directoryRecords[1])); },
         kZRZipErrorRecordPastEnd, true},
        {"a record signature", [](Bytes& b, const Layout& l) { b[l.directoryRecords[1]] = 'X'; },
         kZRZipErrorRecordSignature, true},
        {"a name running past the end record",
         [](Bytes& b, const Layout& l) { zip_test::Set16(b, l.directoryRecords[1] + 28, 200); },
         kZRZipErrorRecordFieldsPastEnd, true},
        {"a comment running past the end record",
         [](Bytes& b, const Layout& l) { zip_test::Set16(b, l.directoryRecords[0] + 32, 0xFFFF); },
         kZRZipErrorRecordFieldsPastEnd, true},
        {"a local header beyond the directory",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 42, uint32_t(l.directory + 1)); },
         kZRZipErrorEntryPastDirectory, true},
        {"a compressed size beyond the directory",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 20, uint32_t(l.directory + 1)); },
         kZRZipErrorEntryPastDirectory, true},
        {"a local signature", [](Bytes& b, const Layout& l) { b[l.localHeaders[0]] = 'X'; },
         kZRZipErrorLocalSignature, false},
        {"a local extra length past the data",
         [](Bytes& b, const Layout& l) { zip_test::Set16(b, l.localHeaders[0] + 28, 0xFFFF); },
         kZRZipErrorDataPastEnd, false},
        {"a stored size past the archive",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 24, 0xFFFFFFF0); },
         kZRZipErrorDataPastEnd, false},
        {"a flipped data byte", [](Bytes& b, const Layout& l) { b[l.localHeaders[0] + 30 + 10 + 2] ^= 1; },
         kZRZipErrorChecksum, false},
        {"a method the reader does not know",
         [](Bytes& b, const Layout& l) { zip_test::Set16(b, l.directoryRecords[0] + 10, 12); },
         kZRZipErrorUnsupportedMethod, false},
    };
    for (const Case& c : cases) {
        for (Source source : kSources) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(SourceName(source));
            Layout layout;
            // The archive is built anew for each case and source, since the damage is done in
            // place.
            Bytes bytes = Build({{"stored.txt", Of("stored bytes"), 0}, {"second.txt", Of("more"), 0}}, "", &layout);
            c.damage(bytes, layout);
            Archive archive(bytes, source);
            if (c.atOpen) {
                EXPECT_FALSE(archive.Opened());
                // Nothing may call the reader between the open and this check, as the code is that
                // of the last failure.
                EXPECT_EQ(ZRZipGetLastError(), c.code);
                continue;
            }
            ASSERT_TRUE(archive.Opened());
            // Damage the data itself shows only once it is read.
            EXPECT_EQ(ZRZipCheckEntry(archive.Get(), Text("stored.txt").Get()), c.code == kZRZipErrorChecksum);
            Delivery delivery;
            EXPECT_FALSE(Extract(archive.Get(), "stored.txt", &delivery));
            EXPECT_EQ(ZRZipGetLastError(), c.code);
            uint8_t* block = nullptr;
            uint32_t size = 0;
            EXPECT_FALSE(ZRZipReadEntry(archive.Get(), Text("stored.txt").Get(), &block, &size));
            EXPECT_EQ(ZRZipGetLastError(), c.code);
            EXPECT_FALSE(ZRErrorIsPending());
        }
    }
}

TEST(ZipArchive, DeflatedDataMustMatchItsRecord)
{
    Bytes data = Noise(100000);
    struct Case {
        const char* what;
        std::function<void(Bytes&, const Layout&)> damage;
        ZRZipError code;
    };
    // Too small and too large a declared size both end as checksum failures, even when they miss
    // by one byte: 100001 for 100000. Cutting the compressed size to 5000 starves the inflater
    // instead. In the last case the low three bits of FF mark a final block of type 3, which
    // deflate reserves; the byte follows 30 header bytes and an 8-character name.
    const Case cases[] = {
        {"a smaller declared size: nothing past it is handed on",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 24, 1000); }, kZRZipErrorChecksum},
        {"a larger declared size", [&](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 24, 100001); },
         kZRZipErrorChecksum},
        {"a wrong CRC-32", [](Bytes& b, const Layout& l) { b[l.directoryRecords[0] + 16] ^= 0x40; }, kZRZipErrorChecksum},
        {"a stream cut short", [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 20, 5000); },
         kZRZipErrorInflater},
        {"a block of no known type", [](Bytes& b, const Layout& l) { b[l.localHeaders[0] + 30 + 8] = 0xFF; },
         kZRZipErrorInflater},
    };
    for (const Case& c : cases) {
        for (Source source : kSources) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(SourceName(source));
            Layout layout;
            Bytes bytes = Build({{"data.bin", data, 8}}, "", &layout);
            c.damage(bytes, layout);
            Archive archive(bytes, source);
            ASSERT_TRUE(archive.Opened());
            Delivery delivery;
            EXPECT_FALSE(Extract(archive.Get(), "data.bin", &delivery));
            EXPECT_EQ(ZRZipGetLastError(), c.code);
            ZRZipEntryInfo info;
            ASSERT_TRUE(ZRZipDescribeEntry(archive.Get(), Text("data.bin").Get(), &info));
            // Chunks may have been delivered before the failure, but not more bytes than the
            // record declares. The size is read from the damaged record, so in the first case the
            // limit is 1000, not 100000.
            EXPECT_LE(delivery.bytes.size(), info.uncompressedSize);
        }
    }
}

TEST(ZipArchive, AClaimedSizeDeflateCannotReachIsNotAllocated)
{
    Layout layout;
    Bytes bytes = Build({{"small.bin", Of("tiny"), 8}}, "", &layout);
    // Deflate expands by a little over a thousand times at best, so the few compressed bytes of a
    // four-byte text can't yield nearly 4 GB. The claim can be refused from the two sizes alone.
    zip_test::Set32(bytes, layout.directoryRecords[0] + 24, 0xFFFFFF00);
    Archive archive(bytes);
    ASSERT_TRUE(archive.Opened());
    uint8_t* block = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(ZRZipReadEntry(archive.Get(), Text("small.bin").Get(), &block, &size));
    // No pending error shows that the refusal came from the sizes, not from an allocation that was
    // tried and failed.
    EXPECT_FALSE(ZRErrorIsPending());
}

// ZIP64 archives keep their true counts and offsets where this reader does not look: they are
// refused whole with their own code, never read in part.
TEST(ZipArchive, Zip64ArchivesAreRefused)
{
    // A ZIP64 end record and its locator before the plain end record, whose counts say 0xFFFF as
    // writers put them past 65,535 entries (or keep their true value below).
    auto addZip64End = [](Bytes& bytes, const Layout& layout, uint32_t shownCount) {
        Bytes records;
        zip_test::Put32(records, 0x06064b50);
        // The 64-bit fields are written as two words, low half first: the size 44 of what follows,
        // then versions and disk numbers in single words, then the count 2 twice.
        for (uint32_t word : {44u, 0u, 0x002D002Du, 0u, 0u, 2u, 0u, 2u, 0u})
            zip_test::Put32(records, word);
        zip_test::Put32(records, uint32_t(layout.endRecord - layout.directory));
        zip_test::Put32(records, 0);
        zip_test::Put32(records, uint32_t(layout.directory));
        zip_test::Put32(records, 0);
        // The locator points to the ZIP64 end record, which lies where the plain end record was
        // before the insertion.
        zip_test::Put32(records, 0x07064b50);
        zip_test::Put32(records, 0);
        zip_test::Put32(records, uint32_t(layout.endRecord));
        zip_test::Put32(records, 0);
        zip_test::Put32(records, 1);
        // The two records take 56 and 20 bytes, so the plain end record moves up by 76. The
        // directory lies before this point, and its offsets stay valid.
        bytes.insert(bytes.begin() + long(layout.endRecord), records.begin(), records.end());
        const size_t end = layout.endRecord + records.size();
        // Both counts are changed together, since a plain end record with differing counts is
        // rejected for another reason.
        zip_test::Set16(bytes, end + 8, shownCount);
        zip_test::Set16(bytes, end + 10, shownCount);
    };
    using Damage = std::function<void(Bytes&, const Layout&)>;
    struct Case {
        const char* what;
        Damage damage;
    };
    // Either sign is enough: a locator before the end record, even with true counts, or the value
    // 0xFFFFFFFF in a directory record, which says that the real number is in an extra field.
    const Case cases[] = {
        {"a locator, the counts shown", [&](Bytes& b, const Layout& l) { addZip64End(b, l, 2); }},
        {"a locator, the counts cut", [&](Bytes& b, const Layout& l) { addZip64End(b, l, 0xFFFF); }},
        {"a size in a ZIP64 field",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[1] + 20, 0xFFFFFFFF); }},
        {"an offset in a ZIP64 field",
         [](Bytes& b, const Layout& l) { zip_test::Set32(b, l.directoryRecords[0] + 42, 0xFFFFFFFF); }},
    };
    for (const Case& c : cases) {
        for (Source source : kSources) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(SourceName(source));
            Layout layout;
            Bytes bytes = Build({{"one.txt", Of("first"), 0}, {"two.txt", Of("second"), 8}}, "", &layout);
            c.damage(bytes, layout);
            Archive archive(bytes, source);
            EXPECT_FALSE(archive.Opened());
            EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorZip64);
            EXPECT_FALSE(ZRErrorIsPending());
        }
    }
}

TEST(ZipArchive, NamesLeavingTheFolderAreNeverExtracted)
{
    struct Case {
        Entry entry;
        bool refused;
    };
    // A path is refused for any component that is exactly two dots, so a/.. fails although it
    // stays inside the folder, while dots within a longer name pass. 0120777 is the Unix mode of a
    // symbolic link, kept in the upper 16 bits of the attributes. It counts when the maker is 3,
    // Unix; with maker 0 the same bits mean nothing.
    const Case cases[] = {
        {{"/etc/passwd", Of("x"), 0}, true},
        {{"../up.txt", Of("x"), 0}, true},
        {{"a/../../up.txt", Of("x"), 0}, true},
        {{"a/..", Of("x"), 0}, true},
        {{"link", Of("/etc/passwd"), 0, 3, 0120777u << 16}, true},
        {{"a..b/..c/d..", Of("x"), 0}, false},
        {{"./here.txt", Of("x"), 0}, false},
        {{"plain", Of("x"), 0, 3, 0100644u << 16}, false},
        {{"not-unix", Of("x"), 0, 0, 0120777u << 16}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name);
        Archive archive(Build({c.entry}));
        ASSERT_TRUE(archive.Opened());
        // A refused entry can still be listed and described; the rule applies to checking and
        // extracting it.
        EXPECT_EQ(Names(archive.Get()), std::vector<std::string>{c.entry.name});
        ZRZipEntryInfo info;
        EXPECT_TRUE(ZRZipDescribeEntry(archive.Get(), Text(c.entry.name).Get(), &info));
        Delivery delivery;
        EXPECT_EQ(ZRZipCheckEntry(archive.Get(), Text(c.entry.name).Get()), !c.refused);
        EXPECT_EQ(Extract(archive.Get(), c.entry.name, &delivery), !c.refused);
        if (c.refused) {
            EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorUnsafeName);
            // The refusal has to come before the first chunk, so the receiver gets no data of such
            // an entry.
            EXPECT_TRUE(delivery.chunks.empty());
        }
    }
}

TEST(ZipArchive, MissingNamesAndRefusalsFail)
{
    Archive archive(Build({{"one.bin", Noise(150000), 8}, {"two.bin", Of("x"), 0}}));
    ASSERT_TRUE(archive.Opened());
    ZRZipEntryInfo info;
    EXPECT_FALSE(ZRZipDescribeEntry(archive.Get(), Text("three.bin").Get(), &info));
    EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorNoSuchEntry);
    Delivery delivery;
    EXPECT_FALSE(Extract(archive.Get(), "three.bin", &delivery));
    EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorNoSuchEntry);
    // One entry is deflated and the other stored, so the refusal has to be passed on by both
    // paths.
    for (const char* name : {"one.bin", "two.bin"}) {
        SCOPED_TRACE(name);
        Delivery refused;
        refused.refuseAt = 0;
        EXPECT_FALSE(Extract(archive.Get(), name, &refused));
    }
    Delivery stopped;
    // 150000 bytes take three chunks. The first is accepted, and the refused second ends the
    // extraction without a third.
    stopped.refuseAt = 1;
    EXPECT_FALSE(Extract(archive.Get(), "one.bin", &stopped));
    EXPECT_EQ(stopped.chunks.size(), 1u);
    int calls = 0;
    // A callback that returns false stops the listing and makes the whole call fail, so a caller
    // can't tell a deliberate stop from an error by the result alone.
    EXPECT_FALSE(ZRZipForEachEntry(
        archive.Get(),
        [](void* context, ZRStringRef) {
            ++*static_cast<int*>(context);
            return false;
        },
        &calls));
    EXPECT_EQ(calls, 1);
}

TEST(ZipArchive, AnArchiveWithoutEntriesOpens)
{
    Bytes bytes = Build({});
    // An end record without a comment is 22 bytes, and here it is the entire archive.
    ASSERT_EQ(bytes.size(), 22u);
    Archive archive(bytes);
    ASSERT_TRUE(archive.Opened());
    EXPECT_TRUE(Names(archive.Get()).empty());
}

TEST(ZipArchive, EntriesWithTheShortestNamesOpen)
{
    // A directory record is 46 bytes before its name: one- and no-character names leave the
    // directory smaller than two bytes more per record would be.
    struct Case {
        const char* what;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"one entry named by one character", {"a"}},
        {"two entries named by one character", {"a", "b"}},
        {"an entry without a name", {""}},
        {"a short name beside a long one", {"x", "a longer name.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries;
        // The data repeats the name, so an entry found under the wrong name would show.
        for (const std::string& name : c.names)
            entries.push_back({name, Of("data of " + name), 0});
        Archive archive(Build(entries));
        ASSERT_TRUE(archive.Opened());
        EXPECT_EQ(Names(archive.Get()), c.names);
        for (const std::string& name : c.names) {
            Delivery delivery;
            // The empty name is looked up like the others and has to find its entry.
            ASSERT_TRUE(Extract(archive.Get(), name, &delivery));
            EXPECT_EQ(delivery.bytes, Of("data of " + name));
        }
    }
}

TEST(ZipArchive, AllocationFailuresLeaveNothingBehind)
{
    Bytes bytes = Build({{"one.txt", Of("first"), 0}, {"two.txt", Noise(1000), 8}, {"three.txt", {}, 0}});
    // The helper runs the body again with a later allocation failing. False reports that the
    // failure was felt, true that the body got through. On failure there is nothing to close.
    ForEachAllocationFailure([&] {
        ZRZipArchive* archive = nullptr;
        if (!ZRZipOpen(bytes.data(), uint32_t(bytes.size()), &archive)) {
            EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorOutOfMemory);
            return false;
        }
        ZRZipClose(archive);
        return true;
    });
    for (Source source : kSources) {
        SCOPED_TRACE(SourceName(source));
        // The archive is opened, and below the name is made, before any allocation is set to fail,
        // so the failures strike inside the read alone. The two entries cover the stored and the
        // deflated path.
        Archive archive(bytes, source);
        ASSERT_TRUE(archive.Opened());
        for (const char* entry : {"one.txt", "two.txt"}) {
            SCOPED_TRACE(entry);
            ZRAutoRef<ZRStringRef> name = Text(entry);
            ForEachAllocationFailure([&] {
                uint8_t* block = nullptr;
                uint32_t size = 0;
                if (!ZRZipReadEntry(archive.Get(), name.Get(), &block, &size))
                    return false;
                // The block belongs to the caller after a successful read; leaving it would look
                // like a leak of the reader.
                ZRMemoryDeallocate(block);
                return true;
            });
        }
    }
    // Opening from a file: the handle is opened before the failures, and goes with a failed open.
    ScratchFolder folder;
    WriteWithStdio(folder / "a.zip", std::string(bytes.begin(), bytes.end()));
    // The loop is written out because opening the file must stay outside the failures. A new
    // handle is needed on each turn, as the previous one went with the failed open.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ZRIOHandle* handle = OpenFile(folder / "a.zip");
        ASSERT_NE(handle, nullptr);
        ZRZipArchive* archive = nullptr;
        ZRTestingFailAllocation(nth);
        bool opened = ZRZipOpenHandle(handle, &archive);
        // Switched off before anything else runs, since tracing and expectations may allocate too.
        ZRTestingFailAllocation(0);
        if (opened) {
            ZRZipClose(archive);
            break;
        }
        EXPECT_EQ(ZRZipGetLastError(), kZRZipErrorOutOfMemory);
        EXPECT_TRUE(ZRErrorIsPending());
        // The pending error is cleared, so the next turn checks the one it caused itself.
        ZRErrorReset();
        // Bounds the loop: if opening kept failing for another reason, it would otherwise not end.
        ASSERT_LT(nth, 100u);
    }
}

}  // namespace
