// Fuzz target over pickles: the bytes are read under the schema of support/pickle_node.h, which
// holds every field kind. A record that reads is written again, and what is written must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/memory.h"
#include "foundation/pickle.h"
#include "foundation/stream.h"
#include "foundation/value.h"
#include "support/fuzz_input.h"
#include "support/pickle_node.h"

namespace {

using fuzz::Node;
using fuzz::kNodeInfo;

bool Read(const void* bytes, uint64_t size, Node* node)
{
    ZRStreamRef stream;
    if (!ZRMemoryInputStreamCreate(bytes, size, &stream))
        return false;
    bool read = ZRPickleRead(stream, &kNodeInfo, node);
    ZRValueRelease(stream);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Node node = {};
    if (!Read(data, size, &node)) {
        ZRErrorReset();
        return 0;
    }
    ZRStreamRef out;
    if (ZRMemoryOutputStreamCreate(&out)) {
        if (ZRPickleWrite(out, &kNodeInfo, &node)) {
            void* bytes = nullptr;
            uint64_t length = 0;
            ZRMemoryOutputStreamFinish(out, &bytes, &length);
            Node back = {};
            if (!Read(bytes, length, &back))
                std::abort();  // the writer wrote what its own reader refuses
            ZRPickleRelease(&kNodeInfo, &back);
            ZRMemoryDeallocate(bytes);
        }
        ZRValueRelease(out);
    }
    ZRPickleRelease(&kNodeInfo, &node);
    ZRErrorReset();
    return 0;
}
