// Engine start-up on the start-up fiber: the globals' defaults, the engine's own path and locales,
// the command-line options and the argument list, then engine open. Options are compared exactly;
// every other argument, "-h" included, reaches scripts unchanged.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine_private.h"
#include "exec/message_path.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/system_library.h"
#include "foundation/value.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "system/system.h"

ZRStringRef ZRenginepath = nullptr;
ZRStringRef ZRenginefolder = nullptr;
ZRLocaleRef ZRbasiclocale = nullptr;
ZRLocaleRef ZRsystemlocale = nullptr;
bool ZRswapbytes = false;
bool ZRnofiles = false;
bool ZRnopixmaps = false;
ZRStringRef ZRdisplayname = nullptr;
uint32_t ZRvisualid = 0;
uint32_t ZRargumentcount = 0;
ZRStringRef* ZRargumentstacks = nullptr;
uint32_t ZRargumentstackcount = 0;

namespace {

enum class Option { kDisplay, kFiles, kGeometry, kMmap, kNoPixmaps, kIgnored, kNoUI, kVisualId };

struct OptionRow {
    const char* shortForm;
    const char* longForm;
    Option option;
};

constexpr OptionRow kOptions[] = {
    {"-d", "-display", Option::kDisplay},  {"-f", "-files", Option::kFiles},
    {"-g", "-geometry", Option::kGeometry}, {"-m", "-mmap", Option::kMmap},
    {"-n", "-nopixmaps", Option::kNoPixmaps}, {"-x", "-xftoff", Option::kIgnored},
    {"-s", "-sharedoff", Option::kIgnored}, {"+s", "+sharedon", Option::kIgnored},
    {"-u", "-ui", Option::kNoUI},           {"-v", "-visualid", Option::kVisualId},
};

const OptionRow* FindOption(ZRStringRef argument)
{
    for (const OptionRow& row : kOptions)
        if (ZRStringIsEqualToCString(argument, row.shortForm, kZRStringOptionExact) ||
            ZRStringIsEqualToCString(argument, row.longForm, kZRStringOptionExact))
            return &row;
    return nullptr;
}

// Writes "<engine path>: <what>\n" to the standard error stream; a bad option fails start-up, so
// a failure to write is dropped.
void ReportBadOption(const char* what)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringFormat(text.Out(), "%@: %s\n", ZRenginepath != nullptr ? ZRenginepath : kZREmptyString, what) ||
        !ZREngineWriteToStandardError(text.Get()))
        ZRErrorReset();
}

// A whole number of decimal digits with an optional plus sign; large values saturate.
bool ParseWholeNumber(ZRStringRef text, uint32_t* value)
{
    uint32_t length = ZRStringGetLength(text);
    uint32_t start = length > 0 && ZRStringGetCharAtIndex(text, 0) == '+';
    if (start == length)
        return false;
    uint64_t number = 0;
    for (uint32_t i = start; i < length; ++i) {
        char16_t unit = ZRStringGetCharAtIndex(text, i);
        if (unit < '0' || unit > '9')
            return false;
        number = std::min<uint64_t>(number * 10 + (unit - '0'), UINT32_MAX);
    }
    *value = uint32_t(number);
    return true;
}

bool BeginsWithDash(ZRStringRef text)
{
    return ZRStringGetLength(text) > 0 && ZRStringGetCharAtIndex(text, 0) == '-';
}

// The engine's file, which is the running program's also where the engine is a shared library,
// and its folder (the path before the last '/'; the system gives the path without "." or ".."
// parts).
bool SetEnginePath()
{
    ZRAutoRef<ZRSLibraryRef> library;
    if (!ZRSLibraryCreateForProgram(library.Out())) {
        ZRErrorReset();
        return ZRStringCopy(kZREmptyString, &ZRenginepath) && ZRStringCopy(kZREmptyString, &ZRenginefolder);
    }
    if (!ZRSLibraryCopyPath(library.Get(), &ZRenginepath))
        return false;
    uint32_t slash = ZRStringGetLength(ZRenginepath);
    while (slash > 0 && ZRStringGetCharAtIndex(ZRenginepath, slash - 1) != '/')
        --slash;
    return ZRStringCopySubstring(ZRenginepath, ZRRange{0, slash > 1 ? slash - 1 : slash}, &ZRenginefolder);
}

// The user's locale: LANG from the environment without its encoding ("en_GB.UTF-8" gives
// "en_GB"); "C", "POSIX" or none give "en_US".
bool CreateSystemLocale(const ZRStringRef* envp)
{
    char name[64] = "en_US";
    for (const ZRStringRef* entry = envp; entry != nullptr && *entry != nullptr; ++entry) {
        if (!ZRStringBeginsWithCString(*entry, "LANG=", kZRStringOptionExact))
            continue;
        uint32_t length = ZRStringGetNativeChars(*entry, ZRRange{5, sizeof name - 1}, name);
        name[length] = '\0';
        name[std::strcspn(name, ".@")] = '\0';
        if (name[0] == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
            std::strcpy(name, "en_US");
        break;
    }
    return ZRLocaleCreateWithCString(name, &ZRsystemlocale);
}

// Walks the arguments after the program path: options act, every other argument becomes a script
// argument and joins arguments. False after a bad option (reported) or with an error pending.
bool ReadOptions(int argc, const ZRStringRef* argv, ZRProperListRef arguments)
{
    // The script arguments join the list at once: a list grown by one element per argument copies
    // itself each time, which a long command line makes quadratic.
    std::vector<ZRValueRef> plain;
    for (int i = 1; i < argc; ++i) {
        const OptionRow* row = FindOption(argv[i]);
        if (row == nullptr) {
            if (!ZREngineCreateArgumentGlobal(argv[i]))
                return false;
            try {
                plain.push_back(argv[i]);
            } catch (const std::bad_alloc&) {
                return ZRErrorThrowOutOfMemory();
            }
            continue;
        }
        ZRStringRef value = i + 1 < argc ? argv[i + 1] : nullptr;
        switch (row->option) {
        case Option::kDisplay:
            if (value == nullptr || BeginsWithDash(value)) {
                ReportBadOption("bad display name");
                return false;
            }
            ZREngineReleaseGlobal(ZRdisplayname);
            ZRdisplayname = ZRRetain(value);
            ++i;
            break;
        case Option::kFiles:
            // Engine open applies it as the secure mode's start-up rule (every category forbidden).
            ZRnofiles = true;
            break;
        case Option::kGeometry:
            if (value == nullptr) {
                ReportBadOption("bad geometry");
                return false;
            }
            ++i;
            break;
        case Option::kMmap:
            ZRmmapfiles = false;
            break;
        case Option::kNoPixmaps:
            ZRnopixmaps = true;
            break;
        case Option::kIgnored:
            break;
        case Option::kNoUI:
            ZRnoui = true;
            break;
        case Option::kVisualId:
            if (value == nullptr || BeginsWithDash(value) || !ParseWholeNumber(value, &ZRvisualid)) {
                ReportBadOption("bad visual id");
                return false;
            }
            ++i;
            break;
        }
    }
    return ZRProperListPushElementsOntoBack(arguments, plain.data(), uint32_t(plain.size()));
}

}  // namespace

bool ZREngineWriteToStandardError(ZRStringRef text)
{
    ZRAutoRef<ZRStreamRef> stream;
    if (!ZRSStreamGetStandardError(stream.Out()))
        return false;
    void* bytes;
    size_t count;
    if (!ZRStringConvertToBytes(text, kZRStringEncodingUTF8, false, &bytes, &count))
        return false;
    bool written = ZRStreamWrite(stream.Get(), bytes, count);
    ZRMemoryDeallocate(bytes);
    return written;
}

bool ZREngineCreateArgumentGlobal(ZRStringRef argument)
{
    ZRAutoRef<ZRStringRef> globalName;
    ZRAutoRef<ZRNameRef> global;
    ZRVariable* variable;
    if (!ZRStringFormat(globalName.Out(), "$%u", unsigned(ZRargumentcount)) ||
        !ZRNameCreate(globalName.Get(), global.Out()) || !ZRVariableEnsureGlobal(global.Get(), &variable) ||
        !ZRVariableSetValue(variable, argument))
        return false;
    // The list doubles when its count reaches a power of two, so a long command line is not
    // copied once per argument.
    uint32_t count = ZRargumentstackcount;
    if ((count & (count - 1)) == 0) {
        void* grown;
        if (!ZRMemoryReallocate(ZRargumentstacks, (count != 0 ? size_t(count) * 2 : 1) * sizeof(ZRStringRef), &grown))
            return false;
        ZRargumentstacks = static_cast<ZRStringRef*>(grown);
    }
    ZRargumentstacks[ZRargumentstackcount++] = ZRRetain(argument);
    ++ZRargumentcount;
    return true;
}

const char* ZREngineStackFileTypeFor(ZRStringRef enginePath)
{
    uint32_t length = ZRStringGetLength(enginePath);
    uint32_t start = length;
    while (start > 0 && ZRStringGetCharAtIndex(enginePath, start - 1) != '/')
        --start;
    bool wex = ZRStringSubstringIsEqualToCString(enginePath, ZRRange{start, 3}, "wex", kZRStringOptionExact);
    return wex ? "ZRRDMSTK" : "WexmRSTK";
}

bool ZREngineInitialize(int argc, const ZRStringRef* argv, const ZRStringRef* envp)
{
    if (!ZREngineInitGlobals() || !ZREngineCreateNames())
        return false;
    // After the globals' defaults, which clear it: the start-up handlers run on this stack, and
    // the recursion guard measures from here.
    ZRstackbase = uintptr_t(__builtin_frame_address(0));
    ZRRecursionGuardUpdate();
    ZREventQueueInitialize();

    // The options' globals start from their defaults, as the others do, on every start-up.
    ZRnofiles = false;
    ZRnopixmaps = false;
    ZRvisualid = 0;
    ZRswapbytes = true;
    ZRsecuremode = 0;
    if (!ZRSystemInitialize())
        return false;

    if (!SetEnginePath())
        return false;
    if (!ZRLocaleCreateWithCString("en_US", &ZRbasiclocale) || !CreateSystemLocale(envp))
        return false;

    if (!ZRSCommandLineSetName(argv[0]) || !ZREngineCreateArgumentGlobal(argv[0]))
        return false;
    ZRAutoRef<ZRProperListRef> arguments;
    if (!ZRProperListCreateMutable(arguments.Out()) || !ReadOptions(argc, argv, arguments.Get()))
        return false;
    ZRVariable* count;
    if (!ZRVariableEnsureGlobal(ZRNAME("$#"), &count))
        return false;
    count->SetReal(ZRargumentcount);
    if (!ZRSCommandLineSetArguments(arguments.Get()))
        return false;

    // The build mode opens no argument stacks, so ZRargumentstacks stays as it is until close.
    return ZREngineOpen(argc, argv, envp);
}
