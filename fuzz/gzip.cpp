// Fuzz target over gzip members: the bytes are decompressed as they come; what inflates is
// compressed again and must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "storage/gzip.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ZRAutoRef<ZRDataRef> member, inflated, again, back;
    if (!ZRDataCreateWithBytes(bytes, uint32_t(size), member.Out()) ||
        !ZRGzipDecompress(member.Get(), inflated.Out())) {
        ZRErrorReset();
        return 0;
    }
    if (!ZRGzipCompress(inflated.Get(), again.Out()) || !ZRGzipDecompress(again.Get(), back.Out()) ||
        !ZRDataIsEqualTo(inflated.Get(), back.Get()))
        std::abort();
    return 0;
}
