// Conversion between charsets goes through a string: the bytes are read in the first charset and
// written in the second. The table gives each language's ANSI code page; a charset it does not
// name reads and writes the native set.
#include "system/text_convert.h"

#include "foundation/auto_ref.h"
#include "foundation/code_page.h"
#include "foundation/string_encoding.h"
#include "objects/charset.h"

namespace {

constexpr uint32_t kNativeCodePage = 1252;

struct CharsetCodePage {
    uint8_t charset;
    uint32_t codePage;
};

constexpr CharsetCodePage kCodePages[] = {
    {2, 932},    // japanese
    {3, 950},    // chinese
    {4, 949},    // korean
    {5, 1256},   // arabic
    {6, 1255},   // hebrew
    {7, 1251},   // russian
    {8, 1254},   // turkish
    {9, 1251},   // bulgarian
    {10, 1251},  // ukrainian
    {11, 1250},  // polish
    {12, 1253},  // greek
    {13, 936},   // simpleChinese
    {14, 874},   // thai
};

uint32_t CodePageOf(uint8_t charset)
{
    for (const CharsetCodePage& row : kCodePages)
        if (row.charset == charset)
            return row.codePage;
    return kNativeCodePage;
}

bool Decode(ZRDataRef data, uint8_t charset, ZRStringRef* out)
{
    if (charset == kZRCharsetUnicode)
        return ZRStringDecode(data, kZRStringEncodingUTF16, false, out);
    if (charset == kZRCharsetUTF8)
        return ZRStringDecode(data, kZRStringEncodingUTF8, false, out);
    const uint32_t codePage = CodePageOf(charset);
    if (codePage == kNativeCodePage)
        return ZRStringDecode(data, kZRStringEncodingNative, false, out);
    return ZRCodePageDecode(data, codePage, out);
}

bool Encode(ZRStringRef text, uint8_t charset, ZRDataRef* out)
{
    if (charset == kZRCharsetUnicode)
        return ZRStringEncode(text, kZRStringEncodingUTF16, false, out);
    if (charset == kZRCharsetUTF8)
        return ZRStringEncode(text, kZRStringEncodingUTF8, false, out);
    const uint32_t codePage = CodePageOf(charset);
    if (codePage == kNativeCodePage)
        return ZRStringEncode(text, kZRStringEncodingNative, false, out);
    return ZRCodePageEncode(text, codePage, out);
}

}  // namespace

bool ZRSystemTextConvert(ZRDataRef data, uint8_t fromCharset, uint8_t toCharset, ZRDataRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    return Decode(data, fromCharset, text.Out()) && Encode(text.Get(), toCharset, out);
}
