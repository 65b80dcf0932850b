// Fuzz target over object pickles copied again: every object pasted from the input is copied
// (pickled) and pasted back, and the copy of that copy must hold the same bytes as the first copy
// (compared as a collection: the keys of an array are written in the order of its slots, which
// depends on the order they were stored in). What the writer wrote must paste.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "mode/object_pickle.h"
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "storage/logical_font_table.h"
#include "support/fuzz_engine.h"
#include "support/fuzz_input.h"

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
    ZRObject* objects = ZRObjectUnpickle(pickle.Get(), s_target);
    for (ZRObject* object = objects; object != nullptr;) {
        ZRAutoRef<ZRDataRef> first, second;
        ZRObjectPickleCreate(object, 0, first.Out());
        if (first.Get() != nullptr) {
            ZRObject* pasted = ZRObjectUnpickle(first.Get(), s_target);
            if (pasted == nullptr)
                std::abort();  // the writer's own copy was refused
            ZRObjectPickleCreate(pasted, 0, second.Out());
            if (second.Get() != nullptr && fuzz::ByteCounts(first.Get()) != fuzz::ByteCounts(second.Get()))
                std::abort();  // something pasted did not survive a copy
            ZRObjectPickleDeleteObjects(pasted);
        }
        object = object->Next<ZRObject>();
        if (object == objects)
            break;
    }
    ZRObjectPickleDeleteObjects(objects);
    ZRLogicalFontTableClear();
    ZRDeletionPoolsFlush();
    ZRErrorReset();
    return 0;
}
