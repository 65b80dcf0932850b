// Fuzz target over the readers of clipboard bytes that other programs write: the path list, the
// HTML fragment header and the bitmap header, each fed the same bytes.
#include <cstddef>
#include <cstdint>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "platform/raw_clipboard.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRDataCreateWithBytes(bytes, uint32_t(size), data.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRAutoRef<ZRStringRef> paths;
    ZRRawClipboardDecodeFileList(data.Get(), paths.Out());
    ZRAutoRef<ZRDataRef> document;
    ZRRawClipboardDecodeHTMLFragment(data.Get(), document.Out());
    ZRAutoRef<ZRDataRef> bitmap;
    ZRRawClipboardDecodeTransferredBMP(data.Get(), bitmap.Out());
    ZRErrorReset();
    return 0;
}
