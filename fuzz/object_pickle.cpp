// Fuzz target over object pickles: the input is clipboard data pasted onto a card of a stack, as
// the paste reads it. Whatever comes back is deleted; the only outcomes are objects or nothing.
#include <cstddef>
#include <cstdint>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "mode/object_pickle.h"
#include "objects/card.h"
#include "objects/deletion_pool.h"
#include "storage/logical_font_table.h"
#include "support/fuzz_engine.h"

namespace {

ZRStack* s_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_target = fuzz::StartEngine();
    return s_target != nullptr && s_target->EnsureCurrentCard() != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZRAutoRef<ZRDataRef> pickle;
    if (size > UINT32_MAX || !ZRDataCreateWithBytes(data, uint32_t(size), pickle.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRObjectPickleDeleteObjects(ZRObjectUnpickle(pickle.Get(), s_target));
    ZRLogicalFontTableClear();
    ZRDeletionPoolsFlush();
    ZRErrorReset();
    return 0;
}
