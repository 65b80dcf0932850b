// Fuzz target over the script reader and parser: the bytes are a whole script (UTF-8), compiled
// for a stack as a script-only stack's script would be, and never run.
#include <cstddef>
#include <cstdint>

#include "exec/handler_list.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/deletion_pool.h"
#include "support/fuzz_engine.h"
#include "support/fuzz_input.h"

namespace {

ZRStack* owner = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    owner = fuzz::StartEngine();
    return owner != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ZRAutoRef<ZRStringRef> script;
    if (!ZRStringCreateWithBytes(bytes, size, kZRStringEncodingUTF8, false, script.Out())) {
        ZRErrorReset();
        return 0;
    }
    {
        ZRScriptHandlerList list;
        list.ParseScriptText(owner, script.Get());
    }
    ZRDeletionPoolsFlush();
    fuzz::Forget();
    return 0;
}
