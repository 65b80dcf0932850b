// Code-page text through ICU converters. Each call opens its own converter (ICU keeps the mapping
// tables loaded, so an open is cheap) and closes it before returning. ICU would decode an
// undefined byte of a single-byte page as U+001A; the decoding callback writes U+FFFD instead, and
// the encoding substitute is set to "?", so neither direction ever fails on content.
#include "foundation/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "unicode_private.h"

namespace {

struct CodePageName {
    uint32_t codePage;
    const char* converter;
};

constexpr CodePageName kCodePages[] = {
    {874, "windows-874"},    {932, "windows-31j"},    {936, "windows-936-2000"},    {949, "windows-949-2000"},
    {950, "windows-950-2000"},    {1250, "windows-1250"},  {1251, "windows-1251"},  {1252, "windows-1252"},
    {1253, "windows-1253"},  {1254, "windows-1254"},  {1255, "windows-1255"},  {1256, "windows-1256"},
    {1257, "windows-1257"},  {1258, "windows-1258"},  {10000, "macintosh"},    {28591, "ISO-8859-1"},
    {65001, "UTF-8"},
};

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

void WriteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                               UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason > UCNV_IRREGULAR)
        return;  // reset, close and clone calls carry nothing to replace
    static constexpr UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Opens the converter of a known code page; false with no error pending for an unknown page,
// with the ICU failure pending when a known one cannot be set up.
bool OpenConverter(uint32_t codePage, Converter* out)
{
    const char* name = nullptr;
    for (const CodePageName& row : kCodePages)
        if (row.codePage == codePage)
            name = row.converter;
    if (name == nullptr)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return status == U_FILE_ACCESS_ERROR ? false : ZRUnicodeThrowICUError(status);
    ucnv_setToUCallBack(converter.get(), WriteReplacementCharacter, nullptr, nullptr, nullptr, &status);
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    if (U_FAILURE(status))
        return ZRUnicodeThrowICUError(status);
    *out = std::move(converter);
    return true;
}

}  // namespace

bool ZRCodePageIsKnown(uint32_t codePage)
{
    Converter converter;
    if (OpenConverter(codePage, &converter))
        return true;
    ZRErrorReset();
    return false;
}

bool ZRCodePageDecode(ZRDataRef data, uint32_t codePage, ZRStringRef* out)
{
    Converter converter;
    if (!OpenConverter(codePage, &converter))
        return false;
    const uint32_t count = ZRDataGetLength(data);
    if (count == 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    if (!ZRUnicodeCheckICULength(count))
        return false;
    const char* bytes = reinterpret_cast<const char*>(ZRDataGetBytePtr(data));
    char16_t* units = nullptr;
    uint32_t unitCount = 0;
    // No page here makes more units than bytes, so the first guess is the last.
    if (!ZRUnicodeTransformIntoNewArray(
            count,
            [&](char16_t* destination, int32_t capacity, UErrorCode* status) {
                return ucnv_toUChars(converter.get(), destination, capacity, bytes, int32_t(count), status);
            },
            &units, &unitCount))
        return false;
    if (!ZRStringCreateWithCharsAndRelease(units, unitCount, out)) {
        ZRMemoryDeallocate(units);
        return false;
    }
    return true;
}

bool ZRCodePageEncode(ZRStringRef text, uint32_t codePage, ZRDataRef* out)
{
    Converter converter;
    if (!OpenConverter(codePage, &converter))
        return false;
    char16_t* units;
    uint32_t unitCount;
    if (!ZRStringConvertToUnicode(text, &units, &unitCount))
        return false;
    std::unique_ptr<char16_t, decltype(&ZRMemoryDeallocate)> heldUnits(units, ZRMemoryDeallocate);
    if (!ZRUnicodeCheckICULength(unitCount))
        return false;
    // A unit gives at most two bytes in the double-byte pages and three in UTF-8; start from the
    // unit count and measure exactly when ICU asks for more.
    char* bytes = nullptr;
    uint32_t byteCount = 0;
    if (!ZRUnicodeTransformIntoNewArray(
            unitCount,
            [&](char* destination, int32_t capacity, UErrorCode* status) {
                return ucnv_fromUChars(converter.get(), destination, capacity, units, int32_t(unitCount), status);
            },
            &bytes, &byteCount))
        return false;
    if (!ZRDataCreateWithBytesAndRelease(reinterpret_cast<uint8_t*>(bytes), byteCount, out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}
