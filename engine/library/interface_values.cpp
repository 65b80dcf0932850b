// The backdrop and stack-file version types.
#include "library/interface_values.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"

namespace {

constexpr ZRScriptErrorCode kErrorBadVersion = 632;

void ParseBackdrop(ZRExecContext& context, ZRStringRef text, void* place)
{
    // The place is raw memory, so the value is constructed before anything can return. Formatting
    // and freeing then find a real object even when the text is not understood.
    auto* value = new (place) ZRInterfaceBackdrop();
    if (ZRStringIsEmpty(text) || ZRStringIsEqualToCString(text, "none", kZRStringOptionCaseless))
        return;
    double number = 0;
    // Whole numbers that fit 32 bits are pattern numbers. "12" is pattern 12, while "12.5" and
    // "-1" fail the test and are tried as colours below.
    if (ZRTypeConvertStringToReal(text, &number, false) && number >= 0 && number <= UINT32_MAX &&
        number == std::floor(number)) {
        // 0 leaves the value as constructed, like "none", and the return below keeps it from being
        // tried as a colour.
        if (number != 0) {
            value->kind = kZRInterfaceBackdropPattern;
            value->pattern = ZRPatternIdFromNumber(uint32_t(number));
        }
        return;
    }
    // A failed number conversion is no error for the script, so it is cleared before the colour is
    // tried.
    ZRErrorReset();
    // The kind changes after the colour has been read, so a failed parse never marks the value as
    // a colour.
    if (ZRInterfaceNamedColorParseText(context, text, value->color))
        value->kind = kZRInterfaceBackdropColor;
}

void FormatBackdrop(ZRExecContext& context, const void* place, ZRStringRef* out)
{
    const auto* value = static_cast<const ZRInterfaceBackdrop*>(place);
    bool made = false;
    switch (value->kind) {
    case kZRInterfaceBackdropColor:
        ZRInterfaceNamedColorFormatText(context, value->color, out);
        return;
    case kZRInterfaceBackdropPattern:
        // The pattern is held as an id and turned back into the number a script would write.
        made = ZRStringFormat(out, "%u", unsigned(ZRPatternNumberFromId(value->pattern)));
        break;
    default:
        made = ZRStringCreateWithCString("none", out);
        break;
    }
    if (!made) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

void FreeBackdrop(ZRExecContext&, void* place)
{
    // Releases what the value holds; the memory of the place itself is not freed here.
    ZRInterfaceBackdropClear(*static_cast<ZRInterfaceBackdrop*>(place));
}

void ParseVersion(ZRExecContext& context, ZRStringRef text, void* place)
{
    auto* value = static_cast<uint32_t*>(place);
    // On failure nothing is written to the place, and the text is passed along with the error.
    if (!ZRInterfaceStackFileVersionFromText(text, value))
        context.ThrowError(kErrorBadVersion, text);
}

void FormatVersion(ZRExecContext& context, const void* place, ZRStringRef* out)
{
    const uint32_t version = *static_cast<const uint32_t*>(place);
    // A version is major * 1000 + minor * 100 + patch * 10, and a patch of 0 is left out. 8110
    // gives "8.1.1" and 7000 gives "7.0".
    const bool made = version % 100 != 0
                          ? ZRStringFormat(out, "%u.%u.%u", version / 1000, version % 1000 / 100, version % 100 / 10)
                          : ZRStringFormat(out, "%u.%u", version / 1000, version % 1000 / 100);
    if (!made) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

void FreeNothing(ZRExecContext&, void*) {}

}  // namespace

// The size must be that of the type the three functions cast the place to. Being
// constant-initialised, the descriptor can be used during the start-up of other static objects.
constinit const ZRPropertyCustomDescriptor kZRPropertyCustomBackdrop = {
    "Interface.Backdrop", sizeof(ZRInterfaceBackdrop), ParseBackdrop, FormatBackdrop, FreeBackdrop};

constinit const ZRPropertyCustomDescriptor kZRPropertyCustomStackFileVersion = {
    "Interface.StackFileVersion", sizeof(uint32_t), ParseVersion, FormatVersion, FreeNothing};

void ZRInterfaceBackdropClear(ZRInterfaceBackdrop& value)
{
    // The colour is cleared whatever the kind is, so this can be called on any constructed value,
    // and more than once.
    ZRInterfaceNamedColorClear(value.color);
    value.kind = kZRInterfaceBackdropNone;
    value.pattern = 0;
}

bool ZRInterfaceStackFileVersionFromText(ZRStringRef text, uint32_t* out)
{
    // Up to three numbers separated by dots; each is read with a cap, so that a long run of digits
    // cannot wrap into the range.
    constexpr uint32_t kCap = 100000;
    uint32_t parts[3] = {0, 0, 0};
    uint32_t read = 0;
    const uint32_t length = ZRStringGetLength(text);
    uint32_t index = 0;
    while (index < length && (ZRStringGetCharAtIndex(text, index) == ' ' || ZRStringGetCharAtIndex(text, index) == '\t'))
        index++;
    // Blanks are skipped before the first number only; one after a dot ends the reading.
    while (read < 3) {
        bool negative = false;
        if (index < length && (ZRStringGetCharAtIndex(text, index) == '-' || ZRStringGetCharAtIndex(text, index) == '+'))
            negative = ZRStringGetCharAtIndex(text, index++) == '-';
        const uint32_t first = index;
        uint32_t number = 0;
        while (index < length && ZRStringGetCharAtIndex(text, index) >= '0' && ZRStringGetCharAtIndex(text, index) <= '9') {
            // The cap is applied at each digit, so the product is at most 1000000 and cannot
            // overflow.
            number = std::min(kCap, number * 10 + uint32_t(ZRStringGetCharAtIndex(text, index) - '0'));
            index++;
        }
        // A missing or negative number ends the reading without failing, and the parts before it
        // count: "8.1.x" reads as 8.1. "-0" is accepted as 0.
        if (index == first || (negative && number != 0))
            break;
        parts[read++] = number;
        if (index >= length || ZRStringGetCharAtIndex(text, index) != '.')
            break;
        index++;
    }
    // At least major and minor are needed, so "8" is refused.
    if (read < 2)
        return false;
    // "8.1.1" gives 8000 + 100 + 10 = 8110. The range check below comes before the write, so a
    // refused text leaves *out untouched.
    const uint64_t version = uint64_t(parts[0]) * 1000 + uint64_t(parts[1]) * 100 + uint64_t(parts[2]) * 10;
    if (version < kZRStackFileVersionOldest || version > kZRStackFileVersionNewest)
        return false;
    *out = uint32_t(version);
    return true;
}
