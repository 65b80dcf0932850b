// Fuzz target over the RTF reader of field text: the input is the RTF. What the reader made is
// written as RTF and read again, and written as HTML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fields/html_text.h"
#include "fields/rtf_text.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ZRParagraphList paragraphs;
    ZRRtfError error;
    if (!ZRFieldImportRTFBytes(nullptr, bytes, size, &paragraphs, &error) || paragraphs.empty())
        std::abort();
    ZRFieldExportDefaults defaults;
    ZRAutoRef<ZRStringRef> rtf, html;
    if (!ZRFieldExportRTF(paragraphs, 0, UINT32_MAX, &defaults, rtf.Out()) ||
        !ZRFieldExportHTML(paragraphs, 0, UINT32_MAX, &defaults, html.Out()))
        std::abort();
    ZRParagraphList again;
    if (!ZRFieldImportRTF(nullptr, rtf.Get(), &again) || again.empty())
        std::abort();
    fuzz::Forget();
    return 0;
}
