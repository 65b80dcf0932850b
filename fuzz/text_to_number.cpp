// Fuzz target over text to number: the first byte picks the radix of the base reader (2 to 36)
// and whether octal is on; the rest is scanned as an integer, read as a real, a boolean and a
// number in that radix, and a number in that radix is written back and must read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzz::Input input(bytes, size);
    uint8_t pick = input.Byte();
    if (input.RestSize() > UINT32_MAX)
        return 0;
    const bool octal = (pick & 0x80) != 0;
    const uint32_t base = 2 + (pick & 0x7F) % 35;
    const char* chars = reinterpret_cast<const char*>(input.Rest());

    int32_t integer = 0;
    size_t used = 0;
    if (ZRTypeConvertScanInteger(chars, input.RestSize(), octal, &integer, &used) && used > input.RestSize())
        std::abort();

    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRStringCreateWithNativeChars(chars, uint32_t(input.RestSize()), text.Out()) ||
        !ZRDataCreateWithBytes(input.Rest(), uint32_t(input.RestSize()), data.Out())) {
        ZRErrorReset();
        return 0;
    }
    double real = 0;
    bool truth = false;
    ZRTypeConvertStringToLongInteger(text.Get(), &integer);
    ZRTypeConvertStringToReal(text.Get(), &real, octal);
    ZRTypeConvertDataToReal(data.Get(), &real, octal);
    ZRTypeConvertStringToBool(text.Get(), &truth);

    bool negative = false, invalid = false;
    uint32_t magnitude = 0;
    if (ZRParseIntegerInBase(text.Get(), base, &negative, &magnitude, &invalid)) {
        ZRAutoRef<ZRStringRef> written;
        bool negativeBack = false;
        uint32_t magnitudeBack = 0;
        if (ZRFormatIntegerInBase(magnitude, negative, base, written.Out()) &&
            (!ZRParseIntegerInBase(written.Get(), base, &negativeBack, &magnitudeBack, &invalid) ||
             magnitudeBack != magnitude))
            std::abort();  // a number written in a radix does not read back
    }
    ZRErrorReset();
    return 0;
}
