// Fuzz target over the pattern functions scripts call: the first byte picks matchText,
// matchChunk, replaceText or the regex and wildcard filters; then come the pattern and, after a
// zero byte, the text (both UTF-8), and for replaceText the replacement after another.
#include <cstddef>
#include <cstdint>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "library/string_matching.h"
#include "support/fuzz_input.h"

namespace {

bool Text(std::string_view bytes, ZRStringRef* out)
{
    return ZRStringCreateWithBytes(bytes.data(), bytes.size(), kZRStringEncodingUTF8, false, out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzz::Input input(bytes, size);
    const uint8_t pick = input.Byte();
    std::string_view patternText = input.Part();
    std::string_view textText = input.Part();
    std::string_view rest(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
    ZRAutoRef<ZRStringRef> pattern, text, replacement;
    if (!Text(patternText, pattern.Out()) || !Text(textText, text.Out()) || !Text(rest, replacement.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRExecContext ctxt;
    ZRValueRef results[5] = {};
    bool matched = false;
    ZRAutoRef<ZRStringRef> out;
    switch (pick % 6) {
    case 0: ZRStringsEvalMatchText(ctxt, text.Get(), pattern.Get(), results, 5, matched); break;
    case 1: ZRStringsEvalMatchChunk(ctxt, text.Get(), pattern.Get(), results, 5, matched); break;
    case 2: ZRStringsEvalReplaceText(ctxt, text.Get(), pattern.Get(), replacement.Get(), out.Out()); break;
    case 3: ZRStringsExecFilterRegex(ctxt, text.Get(), pick & 0x80, pick & 0x40, pattern.Get(), out.Out()); break;
    default:
        ZRStringsExecFilterWildcard(ctxt, text.Get(), pick & 0x80, pick & 0x40, pattern.Get(), out.Out());
        break;
    }
    for (ZRValueRef result : results)
        ZRValueRelease(result);
    fuzz::Forget();
    return 0;
}
