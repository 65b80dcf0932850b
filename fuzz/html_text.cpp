// Fuzz target over the HTML reader of field text. The first byte says how the rest arrives: as
// data, as native text or as UTF-8 text; what the reader made is written as HTML and read again,
// and written as RTF and read again, so both writers meet whatever paragraphs a reader can make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fields/html_text.h"
#include "fields/rtf_text.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return 0;
    const uint8_t mode = bytes[0] % 3;
    ++bytes;
    --size;
    ZRAutoRef<ZRValueRef> value;
    bool made = false;
    if (mode == 0) {
        ZRDataRef data = nullptr;
        made = ZRDataCreateWithBytes(bytes, uint32_t(size), &data);
        value.Reset(data);
    } else {
        ZRStringRef text = nullptr;
        made = ZRStringCreateWithBytes(bytes, size, mode == 1 ? kZRStringEncodingNative : kZRStringEncodingUTF8, false,
                                       &text);
        value.Reset(text);
    }
    if (!made) {
        fuzz::Forget();
        return 0;
    }
    ZRParagraphList paragraphs;
    if (!ZRFieldImportHTML(nullptr, value.Get(), &paragraphs) || paragraphs.empty())
        std::abort();
    ZRAutoRef<ZRStringRef> html, rtf;
    if (!ZRFieldExportHTML(paragraphs, 0, UINT32_MAX, nullptr, html.Out()))
        std::abort();
    ZRParagraphList again;
    if (!ZRFieldImportHTML(nullptr, html.Get(), &again) || again.empty())
        std::abort();
    ZRFieldExportDefaults defaults;
    if (!ZRFieldExportRTF(again, 0, UINT32_MAX, &defaults, rtf.Out()) ||
        !ZRFieldExportHTML(again, 1, 7, &defaults, html.Out()))
        std::abort();
    ZRParagraphList fromRTF;
    if (!ZRFieldImportRTF(nullptr, rtf.Get(), &fromRTF) || fromRTF.empty())
        std::abort();
    fuzz::Forget();
    return 0;
}
