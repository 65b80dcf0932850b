// The alarm, the console test, and the services this system does not have: multimedia command
// strings and scripting languages other than the engine's own.
#include <cmath>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/code_page.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "platform/alarm.h"
#include "platform/file_handle.h"
#include "runtime/globals.h"
#include "system/system.h"

std::atomic<bool> ZRalarm;

void ZRSystemSetAlarm(double seconds)
{
    if (seconds == 0) {
        ZRPlatformAlarmStop();
        return;
    }
    if (ZRnoui)
        return;
    const double milliseconds = std::trunc(seconds * 1000);
    if (!(milliseconds >= 1 && milliseconds <= double(UINT32_MAX)))
        return;
    ZRPlatformAlarmStart(uint32_t(milliseconds), &ZRalarm);
}

bool ZRSystemIsInteractiveConsole()
{
    return ZRPlatformStandardInputIsTerminal();
}

bool ZRSystemSendMCIString(ZRStringRef, ZRStringRef* outReply, bool* outError)
{
    *outError = true;
    return ZRStringCreateWithCString("not supported", outReply);
}

bool ZRSystemListAlternateLanguages(ZRStringRef* out)
{
    *out = ZRRetain(ZRSTR(""));
    return true;
}

void ZRSystemDoAlternateLanguage(ZRStringRef, ZRStringRef)
{
    ZRExecContextSetResultToCString(nullptr, "alternate language not found");
}

bool ZRSystemTextConvertToUnicode(uint32_t codePage, ZRDataRef bytes, ZRStringRef* out)
{
    if (codePage < 1024 || ZRDataGetLength(bytes) == 0) {
        *out = ZRRetain(ZRSTR(""));
        return true;
    }
    const uint32_t systemPage = codePage >= 0x10000 ? codePage - 0x10000 : codePage + 8976;
    return ZRCodePageDecode(bytes, systemPage, out);
}
