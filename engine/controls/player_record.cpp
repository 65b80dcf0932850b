// A player's record in stack files: tag 23, the common record, the file name, the start and end
// of the selection (0xFFFFFFFF for none), the play rate as a tenth of it in 31-bit fixed point,
// the callbacks text and the custom property sets; the extended block is the common one. A rate
// beyond ten either way is written as ten, so that it cannot wrap into a rate of the other sign.
#include <cmath>

#include "controls/player.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kVersionUnicode = 7000;
constexpr double kRateUnit = 2147483647.0;
constexpr double kRateLimit = 10.0;
constexpr double kRateRoundingSlack = 1e-3;

ZRIOStatus WriteText(ZRStringRef text, ZRIOHandle* handle, uint32_t version)
{
    return ZRIOWriteString(text, handle, version >= kVersionUnicode, 2);
}

ZRIOStatus ReadText(ZRAutoRef<ZRStringRef>& text, ZRIOHandle* handle, uint32_t version)
{
    ZRStringRef read;
    ZRIOStatus status = ZRIOReadString(&read, handle, version >= kVersionUnicode, 2);
    if (status == kZRIOStatusNormal)
        text.Reset(read);
    return status;
}

// The stored value is truncated, but a rate read from a file comes back as the stored value
// scaled twice, which can land a hair below it; truncating that would lose one unit on every save,
// so a value that close to a whole number is taken as that number.
int32_t StoredRate(double rate)
{
    if (rate != rate)
        return 0;
    rate = rate > kRateLimit ? kRateLimit : rate < -kRateLimit ? -kRateLimit : rate;
    const double scaled = rate / kRateLimit * kRateUnit;
    const double nearest = std::nearbyint(scaled);
    return int32_t(std::fabs(scaled - nearest) < kRateRoundingSlack ? nearest : scaled);
}

}  // namespace

ZRIOStatus ZRPlayer::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    // A player the play command made for one file lives only as long as its movie.
    if (m_temporary)
        return kZRIOStatusNormal;
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordPlayer, handle);
    if (status == kZRIOStatusNormal)
        status = ZRControl::Save(handle, part, forceExtended, version);
    if (status == kZRIOStatusNormal)
        status = WriteText(m_fileName.Get(), handle, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(m_startTime, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(m_endTime, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt32(StoredRate(m_playRate), handle);
    if (status == kZRIOStatusNormal)
        status = WriteText(m_callbacks.Get(), handle, version);
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRPlayer::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZRPlayer::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    int32_t rate;
    if (status != kZRIOStatusNormal || (status = ReadText(m_fileName, handle, version)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt32(&m_startTime, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt32(&m_endTime, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt32(&rate, handle)) != kZRIOStatusNormal)
        return status;
    m_playRate = rate * kRateLimit / kRateUnit;
    if ((status = ReadText(m_callbacks, handle, version)) != kZRIOStatusNormal)
        return status;
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZRPlayer::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}
