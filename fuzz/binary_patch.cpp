// Fuzz target over patches: the first two bytes give the old file's length (big-endian, cut to
// what follows), the old file comes next and the rest is the patch. An applied patch must have
// written exactly the new size it declares; a failed one nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/system.h"
#include "storage/binary_patch.h"
#include "storage/io_handle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return ZRFoundationInitialize() && ZRSInitialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2)
        return 0;
    size_t oldSize = (size_t(bytes[0]) << 8) | bytes[1];
    if (oldSize > size - 2)
        oldSize = size - 2;
    ZRPatchReader old(bytes + 2, oldSize);
    ZRPatchReader patch(bytes + 2 + oldSize, size - 2 - oldSize);
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    if (handle == nullptr) {
        ZRErrorReset();
        return 0;
    }
    ZRPatchWriter writer(handle);
    bool applied = ZRBinaryPatchApply(patch, old, writer);
    ZRErrorReset();
    const uint8_t* header = bytes + 2 + oldSize;
    uint64_t written = ZRIOGetLength(handle);
    if (applied ? written != ((uint64_t(header[12]) << 24) | (header[13] << 16) | (header[14] << 8) | header[15])
                : written != 0)
        std::abort();
    ZRIOHandleRelease(&handle);
    return 0;
}
