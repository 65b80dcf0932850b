// The patch applier. The control words, the diff and extra blocks and the old file are read in
// place; only the new file is allocated, once its size has been checked against the bytes that
// can fill it. Old positions outside the old file add nothing, so such diff bytes are taken as
// they are; control words and block bytes left over once the new file is complete are ignored.
#include "storage/binary_patch.h"

#include <cstdint>
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/system_file.h"
#include "storage/io_handle.h"

namespace {

constexpr uint64_t kHeaderSize = 16;

// A length field read as the signed number it stands for: 2^31 or more is damage.
bool IsLength(uint32_t value)
{
    return value <= uint32_t(INT32_MAX);
}

struct Blocks {
    const uint8_t* control;
    uint64_t controlWords;
    const uint8_t* diff;
    uint64_t diffLength;
    const uint8_t* extra;
    uint64_t extraLength;
};

int32_t ControlWord(const Blocks& blocks, uint64_t index)
{
    const uint8_t* at = blocks.control + 4 * index;
    return int32_t((uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3]);
}

bool Build(const Blocks& blocks, const uint8_t* old, uint64_t oldSize, uint8_t* out, uint64_t newSize)
{
    uint64_t newPosition = 0, diffPosition = 0, extraPosition = 0, nextWord = 0;
    int64_t oldPosition = 0;
    while (newPosition < newSize) {
        if (blocks.controlWords - nextWord < 3)
            return false;
        int64_t x = ControlWord(blocks, nextWord);
        int64_t y = ControlWord(blocks, nextWord + 1);
        int64_t z = ControlWord(blocks, nextWord + 2);
        nextWord += 3;
        if (x < 0 || newPosition + x > newSize || diffPosition + x > blocks.diffLength)
            return false;
        memcpy(out + newPosition, blocks.diff + diffPosition, size_t(x));
        // Only the part of the run that lies inside the old file adds old bytes.
        int64_t from = oldPosition < 0 ? -oldPosition : 0;
        int64_t to = int64_t(oldSize) - oldPosition < x ? int64_t(oldSize) - oldPosition : x;
        for (int64_t j = from; j < to; ++j)
            out[newPosition + j] = uint8_t(out[newPosition + j] + old[oldPosition + j]);
        newPosition += x;
        oldPosition += x;
        diffPosition += x;
        if (y < 0 || newPosition + y > newSize || extraPosition + y > blocks.extraLength)
            return false;
        memcpy(out + newPosition, blocks.extra + extraPosition, size_t(y));
        newPosition += y;
        extraPosition += y;
        oldPosition += z;
    }
    return true;
}

}  // namespace

bool ZRPatchReader::Read(uint64_t count, const uint8_t** outBytes)
{
    if (count > Remaining())
        return false;
    *outBytes = m_bytes + m_position;
    m_position += count;
    return true;
}

bool ZRPatchReader::ReadUInt32(uint32_t* out)
{
    const uint8_t* at;
    if (!Read(4, &at))
        return false;
    *out = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
    return true;
}

bool ZRPatchWriter::Write(const uint8_t* bytes, uint64_t count)
{
    if (m_handle != nullptr)
        return count == 0 || ZRIOWriteBytes(bytes, count, m_handle) == kZRIOStatusNormal;
    // A safe write: a file that cannot be written whole keeps what it held. Its failures are
    // reported as the patch's, not raised.
    ZRSFileReplacement* file = nullptr;
    bool written = ZRSFileReplacementCreate(m_path, &file) && ZRSFileReplacementWrite(file, bytes, size_t(count));
    if (written)
        written = ZRSFileReplacementCommit(file);
    else
        ZRSFileReplacementDiscard(file);
    ZRErrorReset();
    return written;
}

bool ZRBinaryPatchApply(ZRPatchReader& patch, ZRPatchReader& old, ZRPatchWriter& writer)
{
    uint32_t controlLength, diffLength, extraLength, newSize;
    if (!patch.ReadUInt32(&controlLength) || !patch.ReadUInt32(&diffLength) || !patch.ReadUInt32(&extraLength) ||
        !patch.ReadUInt32(&newSize))
        return false;
    if (!IsLength(controlLength) || !IsLength(diffLength) || !IsLength(extraLength) || !IsLength(newSize))
        return false;
    uint64_t controlWords = controlLength / 4;
    if (kHeaderSize + 4 * controlWords + diffLength + extraLength > patch.Size() ||
        uint64_t(newSize) > uint64_t(diffLength) + extraLength)
        return false;
    Blocks blocks{nullptr, controlWords, nullptr, diffLength, nullptr, extraLength};
    const uint8_t* oldBytes;
    uint64_t oldSize = old.Remaining();
    if (!patch.Read(4 * controlWords, &blocks.control) || !patch.Read(diffLength, &blocks.diff) ||
        !patch.Read(extraLength, &blocks.extra) || !old.Read(oldSize, &oldBytes))
        return false;
    uint8_t* out;
    if (!ZRMemoryAllocate(newSize, reinterpret_cast<void**>(&out)))
        return false;
    bool built = Build(blocks, oldBytes, oldSize, out, newSize) && writer.Write(out, newSize);
    ZRMemoryDeallocate(out);
    return built;
}
