// Fuzz target over regular-expression patterns: the first byte says whether case matters, then
// come the pattern and, after a zero byte, the subject (both UTF-8). A pattern that compiles is
// matched over the whole subject and over a part of it.
#include <cstddef>
#include <cstdint>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "library/regex.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzz::Input input(bytes, size);
    const bool caseSensitive = (input.Byte() & 1) != 0;
    std::string_view patternText = input.Part();
    ZRAutoRef<ZRStringRef> pattern, subject;
    if (!ZRStringCreateWithBytes(patternText.data(), patternText.size(), kZRStringEncodingUTF8, false,
                                 pattern.Out()) ||
        !ZRStringCreateWithBytes(input.Rest(), input.RestSize(), kZRStringEncodingUTF8, false, subject.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRRegexMatch* match = ZRRegexCompile(pattern.Get(), caseSensitive);
    if (match != nullptr) {
        const uint32_t length = ZRStringGetLength(subject.Get());
        ZRRegexExecute(match, subject.Get(), ZRRange{0, length});
        ZRRegexExecute(match, subject.Get(), ZRRange{length / 3, length - length / 3 - length / 3});
        ZRRegexGetGroupCount(match);
        ZRRegexMatchDestroy(match);
    }
    ZRAutoRef<ZRStringRef> error;
    ZRRegexCopyLastError(error.Out());
    fuzz::Forget();
    return 0;
}
