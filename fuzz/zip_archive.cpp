// Fuzz target over payload archives: the bytes are opened as an archive, every entry is described,
// streamed and read whole, and what streaming delivered must be what reading whole gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/memory.h"
#include "foundation/system.h"
#include "foundation/value.h"
#include "storage/zip_archive.h"

namespace {

// Takes one streamed piece. Pieces must arrive in order without gaps: with 10 bytes collected the
// next offset must be 10, and the 64-bit sum keeps offset plus count from wrapping before it is
// held against the total.
bool Append(void* context, const uint8_t* bytes, uint32_t count, uint32_t offset, uint32_t total)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    if (offset != out->size() || uint64_t(offset) + count > total)
        std::abort();
    out->insert(out->end(), bytes, bytes + count);
    return true;
}

// Each name gets its own reference here; the loop over the names releases it after the last use.
bool Collect(void* context, ZRStringRef name)
{
    static_cast<std::vector<ZRStringRef>*>(context)->push_back(ZRRetain(name));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return ZRFoundationInitialize() && ZRSInitialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ZRZipArchive* archive = nullptr;
    if (!ZRZipOpen(bytes, uint32_t(size), &archive)) {
        ZRErrorReset();
        return 0;
    }
    std::vector<ZRStringRef> names;
    ZRZipForEachEntry(archive, Collect, &names);
    for (ZRStringRef name : names) {
        ZRZipEntryInfo info;
        // A name that the archive itself listed must be found again, so failure here aborts.
        if (!ZRZipDescribeEntry(archive, name, &info))
            std::abort();
        std::vector<uint8_t> streamed;
        bool extracted = ZRZipExtractEntry(archive, name, Append, &streamed);
        uint8_t* whole = nullptr;
        uint32_t length = 0;
        bool read = ZRZipReadEntry(archive, name, &whole, &length);
        // A damaged entry may fail to stream or to read, which is accepted; contents are compared
        // only when both succeed.
        ZRErrorReset();
        // The length test keeps memcmp away from the pointers of an empty entry, which may be
        // null.
        if (extracted && read && (length != streamed.size() || (length > 0 && memcmp(whole, streamed.data(), length) != 0)))
            std::abort();
        if (extracted && streamed.size() != info.uncompressedSize)
            std::abort();
        ZRMemoryDeallocate(whole);
        ZRValueRelease(name);
    }
    ZRZipClose(archive);
    return 0;
}
