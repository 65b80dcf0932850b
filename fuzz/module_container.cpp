// Fuzz target over module containers: every container of the bytes is read, and each module read is
// linked, which checks every index it holds and every instruction of its handlers, and then
// released. No builtin module is loaded here, so only modules without dependencies link through.
#include <cstddef>
#include <cstdint>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/value.h"
#include "modules/script_module.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZRDataRef bytes;
    if (size > UINT32_MAX || !ZRDataCreateWithBytes(data, uint32_t(size), &bytes))
        return 0;
    ZRScriptModuleRef* modules = nullptr;
    uint32_t count = 0;
    ZRScriptCreateModulesFromData(bytes, &modules, &count);
    ZRErrorReset();
    for (uint32_t i = 0; i < count; ++i) {
        ZRScriptEnsureModuleIsUsable(modules[i]);
        ZRErrorReset();
        ZRScriptReleaseModule(modules[i]);
    }
    ZRMemoryDeallocate(modules);
    ZRValueRelease(bytes);
    return 0;
}
