// Fuzz target over the text of script-only stacks: the bytes are read as a script-only file (any
// byte-order mark, any line ends). A stack that reads, and whose names can be written, is written
// again and read back: the name, the behavior, the script and the line-ending style must come
// back as they were. Text that UTF-8 cannot hold (an unpaired surrogate of UTF-16) is left out,
// since the writer's UTF-8 cannot keep it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/deletion_pool.h"
#include "objects/script_only_stack.h"
#include "support/fuzz_engine.h"
#include "support/fuzz_input.h"

namespace {

bool Same(ZRStringRef a, ZRStringRef b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return ZRStringIsEqualTo(a, b, kZRStringOptionExact);
}

// Whether the text comes back unchanged from UTF-8 (null does).
bool SurvivesUTF8(ZRStringRef text)
{
    if (text == nullptr)
        return true;
    ZRAutoRef<ZRDataRef> bytes;
    ZRAutoRef<ZRStringRef> back;
    return ZRStringEncode(text, kZRStringEncodingUTF8, false, bytes.Out()) &&
           ZRStringDecode(bytes.Get(), kZRStringEncodingUTF8, false, back.Out()) && Same(text, back.Get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartEngine() != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ZRScriptOnlyStackText text;
    bool isStack = false;
    if (ZRScriptOnlyStackParseBytes(bytes, size, &text, &isStack) && isStack &&
        ZRScriptOnlyStackNameIsWritable(text.name) &&
        (text.behavior == nullptr || ZRScriptOnlyStackNameIsWritable(text.behavior)) && SurvivesUTF8(text.name) &&
        SurvivesUTF8(text.behavior) && SurvivesUTF8(text.script)) {
        ZRAutoRef<ZRDataRef> written;
        if (ZRScriptOnlyStackFormat(text.name, text.behavior, text.script, text.lineEnding, written.Out())) {
            ZRScriptOnlyStackText again;
            bool read = ZRScriptOnlyStackParseBytes(ZRDataGetBytePtr(written.Get()), ZRDataGetLength(written.Get()),
                                                    &again, &isStack);
            if (read && !isStack)
                std::abort();  // the writer's own text is no script-only stack
            if (read && (!Same(text.name, again.name) || !Same(text.behavior, again.behavior) ||
                         !Same(text.script, again.script) || text.lineEnding != again.lineEnding))
                std::abort();  // something read did not survive a save
        }
    }
    ZRDeletionPoolsFlush();
    fuzz::Forget();
    return 0;
}
