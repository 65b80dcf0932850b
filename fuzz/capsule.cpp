// Fuzz target over stored capsules. The first byte picks how the rest arrives: as one block, or
// in blocks of 16 times its value, with a process call after each fill. Every section is read in
// odd pieces with a step back, as a stack reader would.
#include <cstddef>
#include <cstdint>

#include "storage/capsule.h"
#include "storage/io_handle.h"
#include "support/fuzz_input.h"

namespace {

bool ReadSection(void*, const uint8_t*, uint32_t, uint32_t length, ZRIOHandle* section)
{
    uint8_t buffer[777];
    uint64_t done = 0;
    while (done < length) {
        uint64_t read = 0;
        if (ZRIOReadAvailable(buffer, sizeof buffer, section, &read) != kZRIOStatusNormal)
            break;
        done += read;
        if (read != 0 && ZRIOSeekRelative(section, -1) == kZRIOStatusNormal)
            ZRIOReadAvailable(buffer, 1, section, &read);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return 0;
    size_t block = data[0] == 0 ? size : size_t(data[0]) * 16;
    ++data;
    --size;
    ZRCapsule* capsule;
    if (!ZRCapsuleOpen(ReadSection, nullptr, &capsule))
        return 0;
    size_t at = 0;
    bool going = true;
    do {
        size_t piece = block < size - at ? block : size - at;
        at += piece;
        going = ZRCapsuleFillWithBuffer(capsule, data + at - piece, uint32_t(piece), at == size) &&
                ZRCapsuleProcess(capsule);
    } while (going && at < size);
    ZRCapsuleClose(capsule);
    fuzz::Forget();
    return 0;
}
