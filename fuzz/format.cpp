// Fuzz target over format strings: the template comes first, then up to six arguments, each after
// a zero byte, as the texts a script would pass (numbers among them read as numbers).
#include <cstddef>
#include <cstdint>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "library/format_and_merge.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzz::Input input(bytes, size);
    std::string_view templateText = input.Part();
    ZRAutoRef<ZRStringRef> format;
    if (!ZRStringCreateWithBytes(templateText.data(), templateText.size(), kZRStringEncodingUTF8, false,
                                 format.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRValueRef values[6] = {};
    uint32_t count = 0;
    while (count < 6 && input.RestSize() != 0) {
        std::string_view argument = input.Part();
        ZRStringRef value;
        if (!ZRStringCreateWithBytes(argument.data(), argument.size(), kZRStringEncodingUTF8, false, &value))
            break;
        values[count++] = value;
    }
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> out;
    ZRStringsEvalFormat(ctxt, format.Get(), values, count, out.Out());
    for (ZRValueRef value : values)
        ZRValueRelease(value);
    fuzz::Forget();
    return 0;
}
