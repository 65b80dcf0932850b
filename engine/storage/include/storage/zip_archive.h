// A reader of ZIP archives, the installer's payload: held in memory (the program's own section)
// or read from a file. The central directory is read once when the archive opens; entries are
// then listed, described and streamed to a chunk callback. Only the stored and deflate methods
// are read; there is no ZIP64, encryption or multi-disk support. The archive never copies the
// caller's bytes, which must outlive it.
//
// Nothing in the archive is trusted: every offset and size is checked in 64 bits against the bytes
// there are, and an entry never delivers more bytes than its directory record declares. Entries
// whose names would leave an installer's target folder (absolute names, ".." components) or that
// are symbolic links are listed and described but never extracted.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRIOHandle;
struct ZRZipArchive;

// Why the last failing archive operation failed (engine-wide, set on each failure).
enum ZRZipError : uint32_t {
    kZRZipErrorNone = 0,
    kZRZipErrorOutOfMemory = 1,
    kZRZipErrorEmptyArchive = 2,
    kZRZipErrorNoEndRecord = 3,
    kZRZipErrorRecordPastEnd = 4,
    kZRZipErrorRecordSignature = 5,
    kZRZipErrorRecordFieldsPastEnd = 6,
    kZRZipErrorEntryPastDirectory = 7,
    kZRZipErrorNoSuchEntry = 8,
    kZRZipErrorLocalSignature = 9,
    kZRZipErrorDataPastEnd = 10,
    kZRZipErrorChecksum = 11,  // the CRC-32, or the number of bytes, differs from the record
    kZRZipErrorInflater = 12,
    kZRZipErrorUnsupportedMethod = 13,
    kZRZipErrorUnsafeName = 14,
    // The archive is in the ZIP64 form (a ZIP64 end locator, or a record whose size or offset
    // only a ZIP64 field holds), which this reader does not read.
    kZRZipErrorZip64 = 15,
};

// What describing an entry gives; reserved is always 0.
struct ZRZipEntryInfo {
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t reserved;
};

// Receives an entry's bytes: count bytes at offset within the entry, of total uncompressed bytes.
// False stops the extraction, which then fails.
using ZRZipChunkCallback = bool (*)(void* context, const uint8_t* bytes, uint32_t count, uint32_t offset,
                                    uint32_t total);
// Receives each entry name (borrowed); false stops the walk.
using ZRZipNameCallback = bool (*)(void* context, ZRStringRef name);

// The code of the last failure.
ZRZipError ZRZipGetLastError();

// Every operation below returns false on failure with its code recorded; only for
// kZRZipErrorOutOfMemory is an error (out-of-memory) also pending.

// Reads the directory of the size bytes at bytes; *out is the caller's, closed with ZRZipClose.
bool ZRZipOpen(const uint8_t* bytes, uint32_t size, ZRZipArchive** out);
// Reads the directory of the archive that is the whole file the handle reads (under 4 GiB); the
// archive reads its entries through the handle as they are asked for. The handle is the
// archive's, closed with it, and closed at once when the open fails. Bytes the file no longer
// holds when they are read fail as data past the end.
bool ZRZipOpenHandle(ZRIOHandle* handle, ZRZipArchive** out);
// Releases the archive's names and records; null is ignored. The bytes are not touched.
void ZRZipClose(ZRZipArchive* archive);
// Each entry name in directory order; false as soon as the callback answers false.
bool ZRZipForEachEntry(ZRZipArchive* archive, ZRZipNameCallback callback, void* context);
// The first entry whose name equals name, compared caselessly and normalised.
bool ZRZipDescribeEntry(ZRZipArchive* archive, ZRStringRef name, ZRZipEntryInfo* out);
// Whether the entry would extract: it is there, its name is safe, its local header and data lie in
// the archive and its method is known. Nothing is inflated, so a damaged stream still passes.
bool ZRZipCheckEntry(ZRZipArchive* archive, ZRStringRef name);
// Streams the entry to the callback: a stored entry in memory in one chunk straight from the
// archive (from a file, in chunks of at most 64 KiB as it is read), a deflated one in chunks of at
// most 64 KiB. Fails (after the delivery) when the CRC-32 or the length differs from the record.
bool ZRZipExtractEntry(ZRZipArchive* archive, ZRStringRef name, ZRZipChunkCallback callback, void* context);
// The whole uncompressed entry in a new block (ZRMemoryDeallocate) of *outSize bytes.
bool ZRZipReadEntry(ZRZipArchive* archive, ZRStringRef name, uint8_t** outBytes, uint32_t* outSize);
