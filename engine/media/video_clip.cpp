/*
 * Holds a movie as a block of bytes in memory, together with an optional frame rate and scale. The
 * bytes come from an imported file, the text property or a stack-file record, and go back out as a
 * temporary file, the property or a new record. Two object flags say whether the frame rate and
 * the scale are set, and the same flags decide which fields a record contains. Save and Load must
 * therefore agree on field order and on the flags. The property functions are thin adapters that
 * reach the clip through a table of rows.
 */
#include "media/video_clip.h"

#include <cmath>
#include <new>
#include <unistd.h>

#include "exec/exec_context.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/default_stack.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"
#include "objects/stack.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"
#include "system/system.h"

namespace {

// The record keeps the scale as a signed 32-bit count of these units, so 1.0 is stored as 65535
// and the largest scale that fits is about 32768.5.
constexpr double kScaleUnit = 65535.0;
// The kind of ZRFileOpen that writes a file.
constexpr uint32_t kFileWrite = 1;

}  // namespace

ZRVideoClip::ZRVideoClip(const ZRVideoClip& source)
    : ZRObject(source),
      m_scale(source.m_scale),
      m_frameRate(source.m_frameRate),
      m_movie(source.m_movie)
{
}

bool ZRVideoClip::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnVideoClip(this);
}

void ZRVideoClip::SetScale(double scale)
{
    // The value is taken unchecked, including infinities and values that are not numbers. Save
    // deals with those when it writes the field.
    m_scale = scale;
    SetFlag(true, kZRVideoClipFlagScale);
}

void ZRVideoClip::SetFrameRate(const uint16_t* rate)
{
    // Null means "no rate of its own": the flag is cleared and the old number stays in the field,
    // so the flag has to be consulted before the number is used.
    if (rate != nullptr)
        m_frameRate = *rate;
    SetFlag(rate != nullptr, kZRVideoClipFlagFrameRate);
}

bool ZRVideoClip::Import(ZRStringRef path, ZRIOHandle* file)
{
    // The clip is named after what follows the last slash: "/movies/intro.mov" stops at 8 and
    // gives "intro.mov". A path without a slash is used whole.
    uint32_t slash = ZRStringGetLength(path);
    while (slash > 0 && ZRStringGetCharAtIndex(path, slash - 1) != u'/')
        --slash;
    ZRAutoRef<ZRStringRef> last;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRStringCopySubstring(path, ZRRange{slash, ZRStringGetLength(path) - slash}, last.Out()) ||
        !ZRNameCreate(last.Get(), name.Out())) {
        ZRErrorReset();
        return false;
    }
    SetName(name.Get());
    const uint64_t length = ZRIOGetLength(file);
    // Save writes the size as 32 bits, so a longer file could not be stored and is refused here.
    if (length > UINT32_MAX)
        return false;
    // The length comes from the file and may exceed the memory available. Catching the exception
    // turns that into an ordinary failed import.
    try {
        m_movie.assign(size_t(length), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // An empty file imports successfully as an empty movie, with no seek or read. Otherwise
    // reading starts at the beginning, wherever the handle stood.
    return length == 0 || (ZRIOSeekAbsolute(file, 0) == kZRIOStatusNormal &&
                           ZRIORead(m_movie.data(), length, file) == kZRIOStatusNormal);
}

// The path is set only on success, and the caller then owns both the string and the file on disk,
// which nothing here removes. An empty movie makes no file.
bool ZRVideoClip::WriteTempFile(ZRStringRef* path)
{
    if (m_movie.empty())
        return false;
    ZRAutoRef<ZRStringRef> name;
    if (!ZRSystemGetTemporaryFileName(name.Out())) {
        ZRErrorReset();
        return false;
    }
    ZRIOHandle* file = ZRFileOpen(name.Get(), kFileWrite, false, false, 0);
    if (file == nullptr) {
        ZRErrorReset();
        return false;
    }
    // The flush is part of the test because buffered bytes can still fail to reach the disk after
    // the write itself has reported success.
    const bool written =
        ZRIOWrite(m_movie.data(), 1, m_movie.size(), file) == kZRIOStatusNormal && ZRIOFlush(file) == kZRIOStatusNormal;
    ZRIOHandleRelease(&file);
    // The handle is already released, so a partly written file can be removed. The name has to be
    // converted first because unlink takes a C string.
    if (!written) {
        char* bytes = nullptr;
        if (ZRStringConvertToUTF8String(name.Get(), &bytes)) {
            unlink(bytes);
            ZRMemoryDeallocate(bytes);
        }
        ZRErrorReset();
        return false;
    }
    *path = name.Take();
    return true;
}

bool ZRVideoClip::Delete(bool)
{
    if (!CanDelete())
        return false;
    // The clip is only taken off its stack and is not freed here. A clip without a stack still
    // counts as deleted.
    if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
        stack->RemoveVideoClip(this);
    return true;
}

void ZRVideoClip::Paste()
{
    if (auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get()))
        stack->AddVideoClip(this);
}

// --- Properties.

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

ZRVideoClip* Of(Target target)
{
    return static_cast<ZRVideoClip*>(target.GetObject());
}

void GetDontRefresh(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(kZRVideoClipFlagDontRefresh);
}

void SetDontRefresh(Context, Target target, bool value)
{
    Of(target)->ChangeFlag(value, kZRVideoClipFlagDontRefresh);
}

void GetFrameRate(Context, Target target, uint32_t*& out)
{
    // A set rate is written into the storage that out already points to. Setting out itself to
    // null reports that there is none.
    if (const uint16_t* rate = Of(target)->GetFrameRate())
        *out = *rate;
    else
        out = nullptr;
}

void SetFrameRate(Context, Target target, const uint32_t* value)
{
    // The local copy only has to live through the call, since the clip copies the number. A null
    // value clears the rate, which differs from setting it to 0.
    const uint16_t rate = value != nullptr ? uint16_t(*value) : 0;
    Of(target)->SetFrameRate(value != nullptr ? &rate : nullptr);
}

void GetScale(Context, Target target, double& out)
{
    out = Of(target)->GetScale();
}

void SetScale(Context, Target target, double value)
{
    Of(target)->SetScale(value);
}

void GetSize(Context, Target target, uint32_t& out)
{
    out = uint32_t(Of(target)->GetMovie().size());
}

void GetText(Context context, Target target, ZRDataRef& out)
{
    const auto& movie = Of(target)->GetMovie();
    // A failure is reported through the context's status, so the error record is cleared first.
    if (!ZRDataCreateWithBytes(movie.data(), uint32_t(movie.size()), &out)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

void SetText(Context, Target target, ZRDataRef value)
{
    Of(target)->SetMovie(ZRDataGetBytePtr(value), ZRDataGetLength(value));
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter};
}

// Size has no setter and so is read-only; it changes only when the movie does. Each row's type
// must match the value type its getter and setter take.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyDontRefresh, kZRPropertyTypeBool, GetDontRefresh, SetDontRefresh),
    Row(kZRPropertyFrameRate, kZRPropertyTypeOptionalUInt16, GetFrameRate, SetFrameRate),
    Row(kZRPropertyScale, kZRPropertyTypeDouble, GetScale, SetScale),
    Row(kZRPropertySize, kZRPropertyTypeUInt32, GetSize, {}),
    Row(kZRPropertyText, kZRPropertyTypeBinaryString, GetText, SetText),
};

}  // namespace

// The count is taken from the array, so a row added to kRows is included without a change here.
constinit const ZRPropertyTable kZRVideoClipPropertyTable = {&kZRObjectPropertyTable, uint32_t(std::size(kRows)),
                                                             kRows};

const ZRPropertyTable* ZRVideoClip::GetPropertyTable() const
{
    return &kZRVideoClipPropertyTable;
}

// --- The stack-file record.

ZRIOStatus ZRVideoClip::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    // The order is type byte, object fields, size, movie bytes, frame rate, scale, custom
    // properties. Load reads the same order without the type byte, which must be consumed before
    // it is called. Each step runs only if the ones before it succeeded.
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordVideoClip, handle);
    if (status == kZRIOStatusNormal)
        status = ZRObject::Save(handle, part, forceExtended, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(uint32_t(m_movie.size()), handle);
    if (status == kZRIOStatusNormal && !m_movie.empty())
        status = ZRIOWrite(m_movie.data(), 1, m_movie.size(), handle);
    if (status == kZRIOStatusNormal && GetFlag(kZRVideoClipFlagFrameRate))
        status = ZRIOWriteInt16(int16_t(m_frameRate), handle);
    if (status == kZRIOStatusNormal && GetFlag(kZRVideoClipFlagScale)) {
        // Scales beyond what the field holds are written as its limit, never wrapped.
        const double scaled = std::trunc(m_scale * kScaleUnit);
        // A value that is not a number is unequal to itself and is stored as 0. The limits are
        // tested before the cast because converting an out-of-range double to int32_t is
        // undefined. A scale of 1.5 becomes 98302.
        const int32_t stored = !(scaled == scaled)       ? 0
                               : scaled >= 2147483647.0  ? INT32_MAX
                               : scaled <= -2147483648.0 ? INT32_MIN
                                                         : int32_t(scaled);
        status = ZRIOWriteInt32(stored, handle);
    }
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRVideoClip::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZRVideoClip::Load(ZRIOHandle* handle, uint32_t version)
{
    // This has to come first: the flags tested further down decide whether a rate and a scale
    // follow in the record.
    ZRIOStatus status = ZRObject::Load(handle, version);
    uint32_t size = 0;
    if (status != kZRIOStatusNormal || (status = ZRIOReadUInt32(&size, handle)) != kZRIOStatusNormal)
        return status;
    // The size is checked against what is left before memory is set aside, so a damaged record
    // cannot ask for gigabytes it does not contain.
    if (size > ZRIOGetBytesLeft(handle))
        return kZRIOStatusError;
    m_movie.assign(size, 0);
    if (size > 0 && (status = ZRIORead(m_movie.data(), size, handle)) != kZRIOStatusNormal)
        return status;
    if (GetFlag(kZRVideoClipFlagFrameRate)) {
        int16_t rate = 0;
        if ((status = ZRIOReadInt16(&rate, handle)) != kZRIOStatusNormal)
            return status;
        // The field is signed in the record but the rate is not. Casting both ways keeps large
        // rates intact: 40000 is written as -25536 and comes back as 40000.
        m_frameRate = uint16_t(rate);
    }
    if (GetFlag(kZRVideoClipFlagScale)) {
        int32_t scale = 0;
        if ((status = ZRIOReadInt32(&scale, handle)) != kZRIOStatusNormal)
            return status;
        // Save cut off the fraction, so a scale may return slightly smaller: 0.5 is stored as
        // 32767 and read as about 0.49999.
        m_scale = scale / kScaleUnit;
    }
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZRVideoClip::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}
