// Making and releasing the engine's fixed names. The texts are native characters; names made from
// equal texts are one value, so a repeated row simply holds one more reference.
#include "runtime/engine_names.h"

#include <utility>

#include "foundation/name.h"
#include "foundation/value.h"

ZRNameRef ZRenginenames[kZREngineNameCount];

bool ZREngineCreateNames()
{
    for (uint32_t index = 0; index < kZREngineNameCount; ++index) {
        std::string_view text = kZREngineNameTexts[index];
        if (!ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), &ZRenginenames[index])) {
            ZREngineReleaseNames();
            return false;
        }
    }
    return true;
}

void ZREngineReleaseNames()
{
    for (ZRNameRef& name : ZRenginenames)
        ZRValueRelease(std::exchange(name, nullptr));
}
