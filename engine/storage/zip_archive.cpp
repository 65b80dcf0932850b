// The payload archive reader. The end record is found by scanning backwards from the last place
// it could start, accepting the first candidate whose fields are consistent, so a comment holding
// the signature's bytes does not mislead it. Sizes and CRC-32 come from the central directory,
// which is why archives with trailing data descriptors read correctly; the local header is read
// only for its signature and the two lengths that place the data.
#include "storage/zip_archive.h"

#include <zlib.h>

#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"

struct ZRZipEntry {
    ZRStringRef name;
    uint16_t method;
    bool unsafe;  // absolute, holds "..", or a symbolic link
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t localHeaderOffset;
};

struct ZRZipArchive {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t entryCount;
    ZRZipEntry* entries;
};

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kDirectoryRecordSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kDirectoryRecordSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kInflateBufferSize = 65536;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint8_t kHostUnix = 3;
constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixTypeLink = 0120000;

ZRZipError s_lastError = kZRZipErrorNone;

bool Fail(ZRZipError code)
{
    s_lastError = code;
    return false;
}

bool FailOutOfMemory()
{
    s_lastError = kZRZipErrorOutOfMemory;
    if (!ZRErrorIsPending())
        ZRErrorThrowOutOfMemory();
    return false;
}

uint16_t Read16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// Installer scripts join entry names to folders, so a name that leaves the folder is refused.
bool IsUnsafeName(const uint8_t* name, uint32_t length)
{
    if (length > 0 && name[0] == '/')
        return true;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || name[i] == '/') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

struct EndRecord {
    uint32_t position;
    uint16_t entriesHere;
    uint16_t totalEntries;
    uint32_t directorySize;
    uint32_t directoryOffset;
};

bool FindEndRecord(const uint8_t* bytes, uint32_t size, EndRecord* out)
{
    for (int64_t p = int64_t(size) - kEndRecordSize; p >= 0; --p) {
        const uint8_t* at = bytes + p;
        if (Read32(at) != kEndRecordSignature)
            continue;
        EndRecord record{uint32_t(p), Read16(at + 8), Read16(at + 10), Read32(at + 12), Read32(at + 16)};
        uint64_t commentLength = Read16(at + 20);
        // A directory may end right at the end record: an archive of no entries is that record alone.
        if (uint64_t(p) + kEndRecordSize + commentLength <= size && record.directoryOffset <= p &&
            record.directorySize < size && record.entriesHere <= record.totalEntries &&
            uint64_t(record.entriesHere) * kDirectoryRecordSize <= record.directorySize) {
            *out = record;
            return true;
        }
    }
    return false;
}

bool ReadDirectory(ZRZipArchive* archive, const EndRecord& end)
{
    const uint8_t* bytes = archive->bytes;
    uint64_t offset = end.directoryOffset;
    for (uint32_t i = 0; i < end.entriesHere; ++i) {
        if (offset + kDirectoryRecordSize > end.position)
            return Fail(kZRZipErrorRecordPastEnd);
        const uint8_t* at = bytes + offset;
        if (Read32(at) != kDirectoryRecordSignature)
            return Fail(kZRZipErrorRecordSignature);
        uint32_t nameLength = Read16(at + 28);
        uint64_t recordEnd = offset + kDirectoryRecordSize + nameLength + Read16(at + 30) + Read16(at + 32);
        if (recordEnd > end.position)
            return Fail(kZRZipErrorRecordFieldsPastEnd);
        ZRZipEntry& entry = archive->entries[archive->entryCount];
        entry.method = Read16(at + 10);
        entry.crc32 = Read32(at + 16);
        entry.compressedSize = Read32(at + 20);
        entry.uncompressedSize = Read32(at + 24);
        entry.localHeaderOffset = Read32(at + 42);
        if (entry.localHeaderOffset > end.directoryOffset || entry.compressedSize > end.directoryOffset)
            return Fail(kZRZipErrorEntryPastDirectory);
        const uint8_t* name = at + kDirectoryRecordSize;
        bool isLink = at[5] == kHostUnix && ((Read32(at + 38) >> 16) & kUnixTypeMask) == kUnixTypeLink;
        entry.unsafe = isLink || IsUnsafeName(name, nameLength);
        if (!ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(name), nameLength, &entry.name))
            return FailOutOfMemory();
        archive->entryCount++;
        offset = recordEnd;
    }
    return true;
}

const ZRZipEntry* FindEntry(ZRZipArchive* archive, ZRStringRef name)
{
    for (uint32_t i = 0; i < archive->entryCount; ++i) {
        if (ZRStringIsEqualTo(archive->entries[i].name, name, kZRStringOptionFolded))
            return &archive->entries[i];
    }
    Fail(kZRZipErrorNoSuchEntry);
    return nullptr;
}

// The entry's data in the archive, once its local header and bounds have been checked.
bool LocateData(ZRZipArchive* archive, const ZRZipEntry& entry, const uint8_t** outData)
{
    if (entry.unsafe)
        return Fail(kZRZipErrorUnsafeName);
    uint64_t header = entry.localHeaderOffset;
    if (header + kLocalHeaderSize > archive->size ||
        Read32(archive->bytes + header) != kLocalHeaderSignature)
        return Fail(kZRZipErrorLocalSignature);
    const uint8_t* at = archive->bytes + header;
    uint64_t data = header + kLocalHeaderSize + Read16(at + 26) + Read16(at + 28);
    if (data + entry.compressedSize > archive->size ||
        (entry.method == kMethodStored && data + entry.uncompressedSize > archive->size))
        return Fail(kZRZipErrorDataPastEnd);
    if (entry.method != kMethodStored && entry.method != kMethodDeflate)
        return Fail(kZRZipErrorUnsupportedMethod);
    *outData = archive->bytes + data;
    return true;
}

bool ExtractStored(const ZRZipEntry& entry, const uint8_t* data, ZRZipChunkCallback callback, void* context)
{
    bool matches = uint32_t(crc32(0, data, entry.uncompressedSize)) == entry.crc32;
    if (!callback(context, data, entry.uncompressedSize, 0, entry.uncompressedSize))
        return false;
    return matches || Fail(kZRZipErrorChecksum);
}

bool ExtractDeflated(const ZRZipEntry& entry, const uint8_t* data, ZRZipChunkCallback callback, void* context)
{
    struct Inflation {
        z_stream stream{};
        uint8_t* buffer = nullptr;
        bool started = false;
        ~Inflation()
        {
            if (started)
                inflateEnd(&stream);
            ZRMemoryDeallocate(buffer);
        }
    } inflation;
    if (!ZRMemoryAllocate(kInflateBufferSize, reinterpret_cast<void**>(&inflation.buffer)))
        return FailOutOfMemory();
    z_stream& stream = inflation.stream;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return Fail(kZRZipErrorInflater);
    inflation.started = true;
    stream.next_in = const_cast<uint8_t*>(data);
    stream.avail_in = entry.compressedSize;
    uint32_t delivered = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        stream.next_out = inflation.buffer;
        stream.avail_out = kInflateBufferSize;
        int status = inflate(&stream, Z_SYNC_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            return Fail(kZRZipErrorInflater);
        uint32_t produced = kInflateBufferSize - stream.avail_out;
        if (produced > 0) {
            // The record says how much there is; more is never handed on.
            if (produced > entry.uncompressedSize - delivered)
                return Fail(kZRZipErrorChecksum);
            if (!callback(context, inflation.buffer, produced, delivered, entry.uncompressedSize))
                return false;
            crc = crc32(crc, inflation.buffer, produced);
            delivered += produced;
        }
        if (status == Z_STREAM_END)
            break;
    }
    if (uint32_t(crc) != entry.crc32 || delivered != entry.uncompressedSize)
        return Fail(kZRZipErrorChecksum);
    return true;
}

struct ReadBlock {
    uint8_t* bytes;
    uint32_t size;
};

bool CopyChunk(void* context, const uint8_t* bytes, uint32_t count, uint32_t offset, uint32_t)
{
    auto* block = static_cast<ReadBlock*>(context);
    if (uint64_t(offset) + count > block->size)
        return false;
    if (count > 0)
        memcpy(block->bytes + offset, bytes, count);
    return true;
}

// Deflate cannot expand data by more than this factor (plus a little), so a record claiming more
// is damaged and its size is not allocated.
constexpr uint64_t kDeflateMaximumRatio = 1032;

}  // namespace

ZRZipError ZRZipGetLastError()
{
    return s_lastError;
}

bool ZRZipOpen(const uint8_t* bytes, uint32_t size, ZRZipArchive** out)
{
    if (size == 0)
        return Fail(kZRZipErrorEmptyArchive);
    EndRecord end;
    if (size < kEndRecordSize || !FindEndRecord(bytes, size, &end))
        return Fail(kZRZipErrorNoEndRecord);
    ZRZipArchive* archive;
    if (!ZRMemoryNew(&archive))
        return FailOutOfMemory();
    archive->bytes = bytes;
    archive->size = size;
    if (!ZRMemoryNew(sizeof(ZRZipEntry) * end.totalEntries, reinterpret_cast<void**>(&archive->entries))) {
        ZRZipClose(archive);
        return FailOutOfMemory();
    }
    if (!ReadDirectory(archive, end)) {
        ZRZipClose(archive);
        return false;
    }
    *out = archive;
    return true;
}

void ZRZipClose(ZRZipArchive* archive)
{
    if (archive == nullptr)
        return;
    for (uint32_t i = 0; i < archive->entryCount; ++i)
        ZRValueRelease(archive->entries[i].name);
    ZRMemoryDelete(archive->entries);
    ZRMemoryDelete(archive);
}

bool ZRZipForEachEntry(ZRZipArchive* archive, ZRZipNameCallback callback, void* context)
{
    for (uint32_t i = 0; i < archive->entryCount; ++i) {
        if (!callback(context, archive->entries[i].name))
            return false;
    }
    return true;
}

bool ZRZipDescribeEntry(ZRZipArchive* archive, ZRStringRef name, ZRZipEntryInfo* out)
{
    const ZRZipEntry* entry = FindEntry(archive, name);
    if (entry == nullptr)
        return false;
    *out = {entry->crc32, entry->compressedSize, entry->uncompressedSize, 0};
    return true;
}

bool ZRZipCheckEntry(ZRZipArchive* archive, ZRStringRef name)
{
    const ZRZipEntry* entry = FindEntry(archive, name);
    const uint8_t* data;
    return entry != nullptr && LocateData(archive, *entry, &data);
}

bool ZRZipExtractEntry(ZRZipArchive* archive, ZRStringRef name, ZRZipChunkCallback callback, void* context)
{
    const ZRZipEntry* entry = FindEntry(archive, name);
    const uint8_t* data;
    if (entry == nullptr || !LocateData(archive, *entry, &data))
        return false;
    if (entry->method == kMethodStored)
        return ExtractStored(*entry, data, callback, context);
    return ExtractDeflated(*entry, data, callback, context);
}

bool ZRZipReadEntry(ZRZipArchive* archive, ZRStringRef name, uint8_t** outBytes, uint32_t* outSize)
{
    const ZRZipEntry* entry = FindEntry(archive, name);
    const uint8_t* data;
    if (entry == nullptr || !LocateData(archive, *entry, &data))
        return false;
    if (entry->method == kMethodDeflate &&
        entry->uncompressedSize > uint64_t(entry->compressedSize) * kDeflateMaximumRatio + 64)
        return Fail(kZRZipErrorChecksum);
    ReadBlock block{nullptr, entry->uncompressedSize};
    if (!ZRMemoryAllocate(block.size, reinterpret_cast<void**>(&block.bytes)))
        return FailOutOfMemory();
    bool read = entry->method == kMethodStored ? ExtractStored(*entry, data, CopyChunk, &block)
                                               : ExtractDeflated(*entry, data, CopyChunk, &block);
    if (!read) {
        ZRMemoryDeallocate(block.bytes);
        return false;
    }
    *outBytes = block.bytes;
    *outSize = block.size;
    return true;
}
