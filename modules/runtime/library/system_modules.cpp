// The natives of the stream, file, system and date modules: thin forwards to the foundation's system
// layer, which makes native paths (refusing those without one) and raises the file errors.
#include <cerrno>
#include <ctime>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "modules/standard_library.h"

// --- Streams

ZRTypeInfoRef ZRStreamModuleStreamTypeInfo()
{
    return ZRStreamTypeInfo();
}

void ZRStreamExecGetStandardOutput(ZRStreamRef* outStream)
{
    ZRSStreamGetStandardOutput(outStream);
}

void ZRStreamExecGetStandardError(ZRStreamRef* outStream)
{
    ZRSStreamGetStandardError(outStream);
}

void ZRStreamExecWriteToStream(ZRDataRef buffer, ZRStreamRef destination)
{
    if (!ZRStreamIsWritable(destination)) {
        ZRErrorThrowGeneric(ZRSTR("stream is not writable"));
        return;
    }
    ZRStreamWrite(destination, ZRDataGetBytePtr(buffer), ZRDataGetLength(buffer));
}

// --- Files

void ZRFileExecGetContents(ZRStringRef file, ZRDataRef* outContents)
{
    ZRSFileGetContents(file, outContents);
}

void ZRFileExecSetContents(ZRDataRef contents, ZRStringRef file)
{
    ZRSFileSetContents(file, contents);
}

void ZRFileExecDeleteFile(ZRStringRef file)
{
    ZRSFileDelete(file);
}

void ZRFileExecCreateDirectory(ZRStringRef file)
{
    ZRSFileCreateDirectory(file);
}

void ZRFileExecDeleteDirectory(ZRStringRef file)
{
    ZRSFileDeleteDirectory(file);
}

void ZRFileExecGetDirectoryEntries(ZRStringRef directory, ZRProperListRef* outEntries)
{
    ZRSFileGetDirectoryEntries(directory, outEntries);
}

// --- The system

void ZRSystemExecGetOperatingSystem(ZRStringRef* outPlatform)
{
    // The name modules test to recognise the system stays the one the engine was first written for,
    // as the script language's answers do.
    if (ZRStringRef name = ZRSTR("windows")) [[likely]]
        *outPlatform = ZRRetain(name);
}

void ZRSystemExecGetArchitecture(ZRStringRef* outPlatform)
{
    ZRSInfoGetArchitecture(outPlatform);
}

void ZRSystemExecGetCommandName(ZRStringRef* outPlatform)
{
    ZRSCommandLineGetName(outPlatform);
}

void ZRSystemExecGetCommandArguments(ZRProperListRef* outArguments)
{
    ZRSCommandLineGetArguments(outArguments);
}

void ZRSystemEvalErrorCode(uint32_t* outCode)
{
    *outCode = ZRSErrorGetCode();
}

void ZRSystemEvalErrorDescription(ZRStringRef* outDescription)
{
    const uint32_t code = ZRSErrorGetCode();
    if (code == 0)
        *outDescription = ZRRetain(kZREmptyString);
    else
        ZRSErrorGetDescription(code, outDescription);
}

// --- Dates

namespace {

// Year, month, day, hour, minute, second and the zone's offset, each an integer number.
void MakeDate(const std::tm& when, long offset, ZRProperListRef* out)
{
    const int32_t fields[] = {when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,   when.tm_hour,
                              when.tm_min,         when.tm_sec,     int32_t(offset)};
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return;
    for (int32_t field : fields) {
        ZRAutoRef<ZRNumberRef> number;
        if (!ZRNumberCreateWithInteger(field, number.Out()) ||
            !ZRProperListPushElementOntoBack(list.Get(), number.Get()))
            return;
    }
    ZRProperListCopyAndRelease(list.Take(), out);
}

}  // namespace

void ZRDateExecGetLocalDate(ZRProperListRef* outDateTime)
{
    const std::time_t now = std::time(nullptr);
    tzset();
    std::tm local;
    if (localtime_r(&now, &local) == nullptr)
        return;
    // The standard zone's offset, west positive: summer time is not in it.
    MakeDate(local, timezone, outDateTime);
}

void ZRDateExecGetUniversalDate(ZRProperListRef* outDateTime)
{
    const std::time_t now = std::time(nullptr);
    std::tm universal;
    if (gmtime_r(&now, &universal) == nullptr)
        return;
    MakeDate(universal, 0, outDateTime);
}

void ZRDateExecGetUniversalTime(double* outSeconds)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    *outSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
