// Random data from the kernel's generator (getrandom(2)), which keeps no state of ours.
//
// A random real takes the top 53 bits of eight random bytes as a binary fraction, which is uniform
// over [0, 1) at double precision and can never reach 1 or fall below 0 (reading the bytes as a
// double and keeping its mantissa instead would give -1 for the all-zero pattern).
#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstddef>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system.h"

namespace {

// Fills count bytes; false with a generic error pending when the kernel refuses.
bool FillRandom(void* buffer, size_t count)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        ssize_t got = getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ZRErrorThrowGeneric(ZRSTR("Failed to generate random data"));
        }
        bytes += got;
        count -= size_t(got);
    }
    return true;
}

}  // namespace

bool ZRSRandomData(uint32_t count, ZRDataRef* out)
{
    if (!ZRSMemoryCanProvide(count))
        return ZRErrorThrowOutOfMemory();
    void* bytes;
    if (!ZRMemoryAllocate(count, &bytes))
        return false;
    if (!FillRandom(bytes, count) || !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), count, out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

double ZRSRandomReal()
{
    uint64_t bits;
    if (!FillRandom(&bits, sizeof bits))
        return std::nan("");
    return double(bits >> 11) * 0x1.0p-53;
}
