// The alarm, the console test, the message dialog, and the services this system does not have: multimedia command
// strings and scripting languages other than the engine's own.
#include <cmath>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/code_page.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "platform/alarm.h"
#include "platform/file_handle.h"
#include "runtime/globals.h"
#include "system/system.h"

// Mostly thin answers to script requests: alarm times go to the platform timer together with the
// address of this flag, and dialogs become a line on standard error. The services without a
// backend give fixed replies. The functions do not call one another, so they need no order of
// calls.
std::atomic<bool> ZRalarm;

void ZRSystemSetAlarm(double seconds)
{
    if (seconds == 0) {
        ZRPlatformAlarmStop();
        return;
    }
    if (ZRnoui)
        return;
    // Fractions of a millisecond are dropped: 0.0019 seconds becomes 1, while 0.0005 becomes 0 and
    // is ignored, leaving an earlier alarm as it was. The negated test also turns away NaN, which
    // fails both comparisons.
    const double milliseconds = std::trunc(seconds * 1000);
    if (!(milliseconds >= 1 && milliseconds <= double(UINT32_MAX)))
        return;
    ZRPlatformAlarmStart(uint32_t(milliseconds), &ZRalarm);
}

bool ZRSystemIsInteractiveConsole()
{
    return ZRPlatformStandardInputIsTerminal();
}

void ZRSystemShowMessageDialog(ZRStringRef title, ZRStringRef message)
{
    ZRAutoRef<ZRStringRef> line;
    ZRAutoRef<ZRStreamRef> stream;
    void* bytes = nullptr;
    size_t count = 0;
    if (ZRStringFormat(line.Out(), "%@: %@\n", title, message) && ZRSStreamGetStandardError(stream.Out()) &&
        ZRStringConvertToBytes(line.Get(), kZRStringEncodingUTF8, false, &bytes, &count))
        ZRStreamWrite(stream.Get(), bytes, count);
    ZRMemoryDeallocate(bytes);
    // A failure in any step above ends here, so the caller never sees a pending error.
    ZRErrorReset();
}

bool ZRSystemSendMCIString(ZRStringRef, ZRStringRef* outReply, bool* outError)
{
    *outError = true;
    // The return value tells only whether the reply text was made; the refusal itself travels in
    // outError.
    return ZRStringCreateWithCString("not supported", outReply);
}

bool ZRSystemListAlternateLanguages(ZRStringRef* out)
{
    *out = ZRRetain(kZREmptyString);
    return true;
}

void ZRSystemDoAlternateLanguage(ZRStringRef, ZRStringRef)
{
    ZRExecContextSetResultToCString(nullptr, "alternate language not found");
}

bool ZRSystemTextConvertToUnicode(uint32_t codePage, ZRDataRef bytes, ZRStringRef* out)
{
    if (codePage < 1024 || ZRDataGetLength(bytes) == 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    // For example, 1024 becomes 10000, and 66788 (0x10000 + 1252) becomes 1252.
    const uint32_t systemPage = codePage >= 0x10000 ? codePage - 0x10000 : codePage + 8976;
    return ZRCodePageDecode(bytes, systemPage, out);
}
