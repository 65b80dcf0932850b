// Fuzz target over HyperCard stacks: the bytes are imported as a file in any of the three
// containers, through to the engine stack built from them. The only outcomes are a stack, which is
// deleted, or a refusal. The seeds are the import tests' sample stack (its data fork in both
// layouts, and with its resource fork as MacBinary and BinHex).
#include <cstddef>
#include <cstdint>

#include "controls/control_templates.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/deletion_pool.h"
#include "storage/hypercard_import.h"
#include "storage/io_handle.h"
#include "support/fuzz_engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartEngine() != nullptr && ZRControlTemplatesCreate() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(data, size);
    ZRAutoRef<ZRStringRef> path;
    if (handle == nullptr || !ZRStringCreateWithCString("/stacks/Fuzzed Stack", path.Out())) {
        ZRIOHandleRelease(&handle);
        ZRErrorReset();
        return 0;
    }
    ZRStack* stack = nullptr;
    ZRHyperCardIsStackFile(handle);
    if (ZRHyperCardImport(path.Get(), handle, &stack) == 0)
        delete stack;
    ZRIOHandleRelease(&handle);
    ZRDeletionPoolsFlush();
    ZRErrorReset();
    return 0;
}
