// The program's entry and the engine's fibers. Arguments reach scripts as given (no slash
// swapping, no byte dropped); argument 0 becomes the program's own path. The Windows console,
// error mode, OLE and text services have nothing to stand for here. When a main-loop fiber of the
// requested size cannot be made, smaller ones are tried, a mebibyte less each time.
#include "runtime/program_entry.h"

#include <cstdlib>
#include <cstring>

#include "engine_private.h"
#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/system_library.h"
#include "foundation/value.h"
#include "mode/mode_hooks.h"
#include "modules/script_module.h"
#include "platform/fiber.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "system/elevated_helper.h"

namespace {

constexpr uint32_t kMinimumFiberSize = 65536;
constexpr uint32_t kFiberSizeStep = 1048576;
constexpr size_t kElevatedHelperWordLength = 15;  // "-elevated-slave"

ZRPlatformFiber s_programFiber = nullptr;

[[noreturn]] void ExitFailed()
{
    std::exit(-1);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Arguments are often file names, and environment entries are bytes as names are, so both
// follow the file layer's rule: UTF-8 reads as text, and each byte that is not part of it is kept
// as its escape instead of being dropped.
bool DecodeArgument(const char* text, ZRStringRef* out)
{
    return ZRSFilePathCreateFromNativeBytes(text, std::strlen(text), out);
}

// The program's own file, else argument 0 as given.
bool CreateProgramPath(const char* argument0, ZRStringRef* out)
{
    ZRAutoRef<ZRSLibraryRef> library;
    if (ZRSLibraryCreateForProgram(library.Out()))
        return ZRSLibraryCopyPath(library.Get(), out);
    ZRErrorReset();
    return DecodeArgument(argument0 != nullptr ? argument0 : "", out);
}

// A vector of count strings and a null entry; entries already made are released on failure.
bool CreateVector(uint32_t count, ZRStringRef** out)
{
    void* block;
    if (!ZRMemoryAllocate((size_t(count) + 1) * sizeof(ZRStringRef), &block))
        return false;
    *out = static_cast<ZRStringRef*>(block);
    for (uint32_t i = 0; i <= count; ++i)
        (*out)[i] = nullptr;
    return true;
}

void FreeVector(ZRStringRef* vector)
{
    for (ZRStringRef* entry = vector; entry != nullptr && *entry != nullptr; ++entry)
        ZRValueRelease(*entry);
    ZRMemoryDeallocate(vector);
}

bool CreateArguments(int argc, const char* const* argv, ZRStringRef** out)
{
    uint32_t count = argc > 0 ? uint32_t(argc) : 1;
    if (!CreateVector(count, out))
        return false;
    if (!CreateProgramPath(argc > 0 ? argv[0] : nullptr, &(*out)[0]))
        return false;
    for (uint32_t i = 1; i < count; ++i)
        if (!DecodeArgument(argv[i], &(*out)[i]))
            return false;
    return true;
}

bool CreateEnvironment(const char* const* envp, ZRStringRef** out)
{
    uint32_t count = 0;
    while (envp != nullptr && envp[count] != nullptr)
        ++count;
    if (!CreateVector(count, out))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!DecodeArgument(envp[i], &(*out)[i]))
            return false;
    return true;
}

// Makes the next main-loop fiber at ZRstacklimit bytes, lowering the size a step at a time when
// the system refuses it; ends the process when no size works.
ZRPlatformFiber CreateMainLoopFiber()
{
    if (ZRstacklimit < kMinimumFiberSize)
        ZRstacklimit = kMinimumFiberSize;
    ZRPlatformFiber fiber;
    while (!ZRPlatformFiberCreate(ZRstacklimit, ZRFiberRunMainLoop, nullptr, &fiber)) {
        ZRErrorReset();
        if (ZRstacklimit < kFiberSizeStep)
            ExitFailed();
        ZRstacklimit -= kFiberSizeStep;
        // A step can land below the smallest stack, where the recursion limit below would wrap.
        if (ZRstacklimit < kMinimumFiberSize)
            ZRstacklimit = kMinimumFiberSize;
    }
    ZReffectivestacklimit = ZRstacklimit;
    if (ZRrecursionlimit > ZRstacklimit - kMinimumFiberSize)
        ZRrecursionlimit = ZRstacklimit - kMinimumFiberSize;
    ZRRecursionGuardUpdate();
    return fiber;
}

}  // namespace

bool ZRIsElevatedHelperCommand(int argc, const char* const* argv)
{
    if (argc != 2 || std::strlen(argv[1]) != kElevatedHelperWordLength + 8 ||
        std::strncmp(argv[1], "-elevated-slave", kElevatedHelperWordLength) != 0)
        return false;
    for (size_t i = kElevatedHelperWordLength; i < kElevatedHelperWordLength + 8; ++i)
        if (!IsHexDigit(argv[1][i]))
            return false;
    return true;
}

void ZRFiberRunInitialize(void* parameters)
{
    ZRStartupFiberParameters* record = static_cast<ZRStartupFiberParameters*>(parameters);
    record->result = ZREngineInitialize(record->argc, record->argv, record->envp);
}

void ZRFiberRunMainLoop(void*)
{
    ZRstackbase = uintptr_t(__builtin_frame_address(0));
    ZRRecursionGuardUpdate();
    while (!ZRquit && ZReffectivestacklimit == ZRstacklimit)
        ZREngineRunLoopIteration();
}

void ZRShowStartupError()
{
    // There is no window system yet, so the report always goes to the standard error stream.
    const char* title;
    ZRAutoRef<ZRStringRef> reason, text;
    if (ZRModeGetStartupErrorMessage(&title, reason.Out()) &&
        ZRStringFormat(text.Out(), "ERROR: %s: %@\n", title, reason.Get()))
        ZREngineWriteToStandardError(text.Get());
    ExitFailed();
}

int ZREngineRun(int argc, const char* const* argv, const char* const* envp)
{
    ZRStartupFiberParameters parameters{argc > 0 ? argc : 1, nullptr, nullptr, false};
    if (!CreateArguments(argc, argv, &parameters.argv) || !CreateEnvironment(envp, &parameters.envp))
        ExitFailed();

    if (!ZRPlatformFiberConvertThread(&s_programFiber))
        ExitFailed();
    ZRstacklimit = ZReffectivestacklimit = kZRDefaultStackLimit;
    ZRRecursionGuardUpdate();
    ZRPlatformFiber startup;
    if (!ZRPlatformFiberCreate(ZReffectivestacklimit, ZRFiberRunInitialize, &parameters, &startup))
        ExitFailed();
    ZRPlatformFiberSwitch(startup);
    ZRPlatformFiberDelete(startup);
    if (!parameters.result)
        ZRShowStartupError();
    ZREngineCatchTerminationSignals();

    while (!ZRquit) {
        ZRPlatformFiber fiber = CreateMainLoopFiber();
        ZRPlatformFiberSwitch(fiber);
        ZRPlatformFiberDelete(fiber);
    }

    ZRstackbase = uintptr_t(__builtin_frame_address(0));
    ZRRecursionGuardUpdate();
    int exitCode = ZREngineClose();
    // The process status keeps 8 bits: 256 would read as success.
    if (exitCode < 0 || exitCode > 255)
        exitCode = 255;
    ZRPlatformFiberDelete(s_programFiber);
    s_programFiber = nullptr;
    FreeVector(parameters.envp);
    FreeVector(parameters.argv);
    return exitCode;
}

int ZRProgramMain(int argc, const char* const* argv, const char* const* envp)
{
    if (ZRIsElevatedHelperCommand(argc, argv))
        return ZRElevatedHelperRun(argc, argv);
    if (!ZRFoundationInitialize() || !ZRSInitialize() || !ZRScriptInitialize())
        ExitFailed();
    int exitCode = ZREngineRun(argc, argv, envp);
    ZRScriptFinalize();
    ZRSFinalize();
    ZRFoundationFinalize();
    return exitCode;
}
