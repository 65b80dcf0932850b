// The payload archive reader. The end record is found by scanning backwards from the last place
// it could start, accepting the first candidate whose fields are consistent, so a comment holding
// the signature's bytes does not mislead it. Sizes and CRC-32 come from the central directory,
// which is why archives with trailing data descriptors read correctly; the local header is read
// only for its signature and the two lengths that place the data.
//
// An archive in a file is read, not mapped: another process may cut the file short at any time,
// and a mapping would then fault on the pages past its new end. Reads that come up short fail
// as damaged data.
#include "storage/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "platform/io_handle.h"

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
    const uint8_t* bytes;  // null for an archive read through its handle
    ZRIOHandle* handle;
    uint32_t size;
    uint32_t entryCount;
    ZRZipEntry* entries;
};

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64LocatorSize = 20;
// A size or offset of this value says the true one is in a ZIP64 field.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint32_t kDirectoryRecordSignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kDirectoryRecordSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kInflateBufferSize = 65536;
// What one read of a file archive takes: a directory record with the longest name fits.
constexpr uint32_t kWindowSize = 65536 + kDirectoryRecordSize;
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

bool ReadAt(ZRIOHandle* handle, uint64_t offset, uint8_t* into, uint32_t count)
{
    uint64_t got = 0;
    return handle->Seek(int64_t(offset), kZRIOSeekFromStart) && handle->Read(into, count, &got) && got == count;
}

// Bytes of the archive at an offset: straight from memory, or read from the file into a buffer
// that holds a stretch of it, so that a scan reads each stretch once. Every caller has its own,
// as a progress handler may read the archive while an extraction is reading it.
class Window {
public:
    Window(const uint8_t* bytes, ZRIOHandle* handle, uint32_t size) : m_bytes(bytes), m_handle(handle), m_size(size) {}
    ~Window() { ZRMemoryDeallocate(m_buffer); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False, with out-of-memory pending, when a file archive's buffer cannot be had.
    bool Prepare()
    {
        if (m_handle == nullptr || m_buffer != nullptr)
            return true;
        return ZRMemoryAllocate(kWindowSize, reinterpret_cast<void**>(&m_buffer));
    }

    // The count bytes at offset, which lie inside the archive's size (count at most kWindowSize);
    // null when the file no longer holds them. A backward scan keeps the bytes before them.
    const uint8_t* Get(uint64_t offset, uint32_t count, bool backward = false)
    {
        if (m_handle == nullptr)
            return m_bytes + offset;
        if (offset >= m_base && offset + count <= m_base + m_length)
            return m_buffer + (offset - m_base);
        uint64_t base = backward && offset + count > kWindowSize ? offset + count - kWindowSize : backward ? 0 : offset;
        uint32_t length = uint32_t(std::min<uint64_t>(kWindowSize, m_size - base));
        m_length = 0;
        if (!ReadAt(m_handle, base, m_buffer, length))
            return nullptr;
        m_base = base;
        m_length = length;
        return m_buffer + (offset - base);
    }

private:
    const uint8_t* m_bytes;
    ZRIOHandle* m_handle;
    uint32_t m_size;
    uint8_t* m_buffer = nullptr;
    uint64_t m_base = 0;
    uint32_t m_length = 0;
};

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

bool FindEndRecord(Window& window, uint32_t size, EndRecord* out, bool* zip64)
{
    *zip64 = false;
    for (int64_t p = int64_t(size) - kEndRecordSize; p >= 0; --p) {
        const uint8_t* at = window.Get(uint64_t(p), kEndRecordSize, true);
        if (at == nullptr)
            return false;
        if (Read32(at) != kEndRecordSignature)
            continue;
        EndRecord record{uint32_t(p), Read16(at + 8), Read16(at + 10), Read32(at + 12), Read32(at + 16)};
        uint64_t commentLength = Read16(at + 20);
        // A ZIP64 archive keeps its true counts and offsets in records this reader does not
        // read; the plain end record's may be cut to 16 bits. It is refused, not read in part.
        if (p >= int64_t(kZip64LocatorSize)) {
            const uint8_t* locator = window.Get(uint64_t(p) - kZip64LocatorSize, kZip64LocatorSize, true);
            if (locator != nullptr && Read32(locator) == kZip64LocatorSignature) {
                *zip64 = true;
                return false;
            }
        }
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

bool ReadDirectory(ZRZipArchive* archive, Window& window, const EndRecord& end)
{
    uint64_t offset = end.directoryOffset;
    for (uint32_t i = 0; i < end.entriesHere; ++i) {
        if (offset + kDirectoryRecordSize > end.position)
            return Fail(kZRZipErrorRecordPastEnd);
        const uint8_t* at = window.Get(offset, kDirectoryRecordSize);
        if (at == nullptr)
            return Fail(kZRZipErrorRecordPastEnd);
        if (Read32(at) != kDirectoryRecordSignature)
            return Fail(kZRZipErrorRecordSignature);
        uint32_t nameLength = Read16(at + 28);
        uint64_t recordEnd = offset + kDirectoryRecordSize + nameLength + Read16(at + 30) + Read16(at + 32);
        if (recordEnd > end.position)
            return Fail(kZRZipErrorRecordFieldsPastEnd);
        // The record with its name, in one piece.
        if ((at = window.Get(offset, kDirectoryRecordSize + nameLength)) == nullptr)
            return Fail(kZRZipErrorRecordPastEnd);
        ZRZipEntry& entry = archive->entries[archive->entryCount];
        entry.method = Read16(at + 10);
        entry.crc32 = Read32(at + 16);
        entry.compressedSize = Read32(at + 20);
        entry.uncompressedSize = Read32(at + 24);
        entry.localHeaderOffset = Read32(at + 42);
        if (entry.compressedSize == kZip64Marker || entry.uncompressedSize == kZip64Marker ||
            entry.localHeaderOffset == kZip64Marker)
            return Fail(kZRZipErrorZip64);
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

// The offset of the entry's data in the archive, once its local header and bounds have been
// checked.
bool LocateData(ZRZipArchive* archive, const ZRZipEntry& entry, uint64_t* outData)
{
    if (entry.unsafe)
        return Fail(kZRZipErrorUnsafeName);
    uint64_t header = entry.localHeaderOffset;
    if (header + kLocalHeaderSize > archive->size)
        return Fail(kZRZipErrorLocalSignature);
    uint8_t read[kLocalHeaderSize];
    const uint8_t* at = archive->bytes != nullptr ? archive->bytes + header : read;
    if (archive->bytes == nullptr && !ReadAt(archive->handle, header, read, kLocalHeaderSize))
        return Fail(kZRZipErrorDataPastEnd);
    if (Read32(at) != kLocalHeaderSignature)
        return Fail(kZRZipErrorLocalSignature);
    uint64_t data = header + kLocalHeaderSize + Read16(at + 26) + Read16(at + 28);
    if (data + entry.compressedSize > archive->size ||
        (entry.method == kMethodStored && data + entry.uncompressedSize > archive->size))
        return Fail(kZRZipErrorDataPastEnd);
    if (entry.method != kMethodStored && entry.method != kMethodDeflate)
        return Fail(kZRZipErrorUnsupportedMethod);
    *outData = data;
    return true;
}

// A stored entry in memory goes out in one chunk; from a file, in chunks as it is read.
bool ExtractStored(ZRZipArchive* archive, const ZRZipEntry& entry, uint64_t data, ZRZipChunkCallback callback,
                   void* context)
{
    const uint32_t total = entry.uncompressedSize;
    if (archive->bytes != nullptr) {
        const uint8_t* bytes = archive->bytes + data;
        bool matches = uint32_t(crc32(0, bytes, total)) == entry.crc32;
        if (!callback(context, bytes, total, 0, total))
            return false;
        return matches || Fail(kZRZipErrorChecksum);
    }
    uint8_t* buffer;
    if (!ZRMemoryAllocate(std::min(total, kInflateBufferSize), reinterpret_cast<void**>(&buffer)))
        return FailOutOfMemory();
    uLong crc = crc32(0, nullptr, 0);
    uint32_t delivered = 0;
    bool ok = true;
    // An empty entry is still delivered once.
    do {
        uint32_t count = std::min(total - delivered, kInflateBufferSize);
        if (count > 0 && !ReadAt(archive->handle, data + delivered, buffer, count)) {
            ok = Fail(kZRZipErrorDataPastEnd);
            break;
        }
        crc = crc32(crc, buffer, count);
        if (!callback(context, buffer, count, delivered, total)) {
            ok = false;
            break;
        }
        delivered += count;
    } while (delivered < total);
    ZRMemoryDeallocate(buffer);
    return ok && (uint32_t(crc) == entry.crc32 || Fail(kZRZipErrorChecksum));
}

bool ExtractDeflated(ZRZipArchive* archive, const ZRZipEntry& entry, uint64_t data, ZRZipChunkCallback callback,
                     void* context)
{
    struct Inflation {
        z_stream stream{};
        uint8_t* buffer = nullptr;
        uint8_t* input = nullptr;
        bool started = false;
        ~Inflation()
        {
            if (started)
                inflateEnd(&stream);
            ZRMemoryDeallocate(buffer);
            ZRMemoryDeallocate(input);
        }
    } inflation;
    if (!ZRMemoryAllocate(kInflateBufferSize, reinterpret_cast<void**>(&inflation.buffer)) ||
        (archive->bytes == nullptr &&
         !ZRMemoryAllocate(kInflateBufferSize, reinterpret_cast<void**>(&inflation.input))))
        return FailOutOfMemory();
    z_stream& stream = inflation.stream;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return Fail(kZRZipErrorInflater);
    inflation.started = true;
    // From a file the input is read as the inflater takes it.
    uint32_t unread = entry.compressedSize;
    if (archive->bytes != nullptr) {
        stream.next_in = const_cast<uint8_t*>(archive->bytes + data);
        stream.avail_in = unread;
        unread = 0;
    }
    uint32_t delivered = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        stream.next_out = inflation.buffer;
        stream.avail_out = kInflateBufferSize;
        // A pass fills the buffer whatever the input came in, so the chunks are cut the same.
        int status;
        do {
            if (stream.avail_in == 0 && unread > 0) {
                uint32_t count = std::min(unread, kInflateBufferSize);
                if (!ReadAt(archive->handle, data + entry.compressedSize - unread, inflation.input, count))
                    return Fail(kZRZipErrorDataPastEnd);
                stream.next_in = inflation.input;
                stream.avail_in = count;
                unread -= count;
            }
            status = inflate(&stream, Z_SYNC_FLUSH);
        } while (status == Z_OK && stream.avail_out > 0 && stream.avail_in == 0 && unread > 0);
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

namespace {

// Opens the archive over bytes, or over the handle when bytes is null; the handle is the
// archive's from the start, closed with it.
bool Open(const uint8_t* bytes, ZRIOHandle* handle, uint32_t size, ZRZipArchive** out)
{
    struct HandleUntilTaken {
        ZRIOHandle* handle;
        ~HandleUntilTaken()
        {
            if (handle != nullptr)
                handle->Close();
        }
    } owned{handle};
    if (size == 0)
        return Fail(kZRZipErrorEmptyArchive);
    Window window(bytes, handle, size);
    if (!window.Prepare())
        return FailOutOfMemory();
    EndRecord end;
    bool zip64 = false;
    if (size < kEndRecordSize || !FindEndRecord(window, size, &end, &zip64))
        return Fail(zip64 ? kZRZipErrorZip64 : kZRZipErrorNoEndRecord);
    ZRZipArchive* archive;
    if (!ZRMemoryNew(&archive))
        return FailOutOfMemory();
    archive->bytes = bytes;
    archive->handle = std::exchange(owned.handle, nullptr);
    archive->size = size;
    if (!ZRMemoryNew(sizeof(ZRZipEntry) * end.totalEntries, reinterpret_cast<void**>(&archive->entries))) {
        ZRZipClose(archive);
        return FailOutOfMemory();
    }
    if (!ReadDirectory(archive, window, end)) {
        ZRZipClose(archive);
        return false;
    }
    *out = archive;
    return true;
}

}  // namespace

bool ZRZipOpen(const uint8_t* bytes, uint32_t size, ZRZipArchive** out)
{
    return Open(bytes, nullptr, size, out);
}

bool ZRZipOpenHandle(ZRIOHandle* handle, ZRZipArchive** out)
{
    uint64_t size = handle->GetFileSize();
    // A size cut to 32 bits would send the reader to the wrong place for the directory.
    if (size > UINT32_MAX) {
        handle->Close();
        return Fail(kZRZipErrorNoEndRecord);
    }
    return Open(nullptr, handle, uint32_t(size), out);
}

void ZRZipClose(ZRZipArchive* archive)
{
    if (archive == nullptr)
        return;
    for (uint32_t i = 0; i < archive->entryCount; ++i)
        ZRValueRelease(archive->entries[i].name);
    ZRMemoryDelete(archive->entries);
    if (archive->handle != nullptr)
        archive->handle->Close();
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
    uint64_t data;
    return entry != nullptr && LocateData(archive, *entry, &data);
}

bool ZRZipExtractEntry(ZRZipArchive* archive, ZRStringRef name, ZRZipChunkCallback callback, void* context)
{
    const ZRZipEntry* entry = FindEntry(archive, name);
    uint64_t data;
    if (entry == nullptr || !LocateData(archive, *entry, &data))
        return false;
    if (entry->method == kMethodStored)
        return ExtractStored(archive, *entry, data, callback, context);
    return ExtractDeflated(archive, *entry, data, callback, context);
}

bool ZRZipReadEntry(ZRZipArchive* archive, ZRStringRef name, uint8_t** outBytes, uint32_t* outSize)
{
    const ZRZipEntry* entry = FindEntry(archive, name);
    uint64_t data;
    if (entry == nullptr || !LocateData(archive, *entry, &data))
        return false;
    if (entry->method == kMethodDeflate &&
        entry->uncompressedSize > uint64_t(entry->compressedSize) * kDeflateMaximumRatio + 64)
        return Fail(kZRZipErrorChecksum);
    ReadBlock block{nullptr, entry->uncompressedSize};
    if (!ZRMemoryAllocate(block.size, reinterpret_cast<void**>(&block.bytes)))
        return FailOutOfMemory();
    bool read = entry->method == kMethodStored ? ExtractStored(archive, *entry, data, CopyChunk, &block)
                                               : ExtractDeflated(archive, *entry, data, CopyChunk, &block);
    if (!read) {
        ZRMemoryDeallocate(block.bytes);
        return false;
    }
    *outBytes = block.bytes;
    *outSize = block.size;
    return true;
}
