// The named colour type. Text goes through the screen's colour parser, which clamps numbers to
// 0..255; without a screen no text but the empty one is a colour.
#include "library/named_color.h"

#include <new>

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/ui_context.h"

namespace {

// Converts between script text and a colour that may carry a name. The Parse, Format and Free
// callbacks in the descriptor lead to the same functions that direct callers use, so both follow
// one set of rules. A value owns one reference to its name. A null name means a colour without a
// name, while the empty string as name marks the empty value.
constexpr ZRScriptErrorCode kErrorBadColor = 415;

void Parse(ZRExecContext& context, ZRStringRef text, void* place)
{
    // Constructed before parsing because ZRInterfaceNamedColorSet releases whatever name it finds,
    // and raw storage holds no valid pointer. A refused text leaves this default value in place.
    auto* value = new (place) ZRInterfaceNamedColor();
    ZRInterfaceNamedColorParseText(context, text, *value);
}

void Format(ZRExecContext& context, const void* place, ZRStringRef* out)
{
    ZRInterfaceNamedColorFormatText(context, *static_cast<const ZRInterfaceNamedColor*>(place), out);
}

void Free(ZRExecContext&, void* place)
{
    ZRInterfaceNamedColorClear(*static_cast<ZRInterfaceNamedColor*>(place));
}

}  // namespace

constinit const ZRPropertyCustomDescriptor kZRPropertyCustomNamedColor = {
    "Interface.NamedColor", sizeof(ZRInterfaceNamedColor), Parse, Format, Free};

void ZRInterfaceNamedColorSet(ZRInterfaceNamedColor& value, const ZRColor& color, ZRStringRef name)
{
    // Retaining the new name before releasing the old one keeps the string alive when a value is
    // set to the name it already holds.
    if (name != nullptr)
        ZRValueRetain(name);
    if (value.name != nullptr)
        ZRValueRelease(value.name);
    value.name = name;
    value.color = color;
}

void ZRInterfaceNamedColorClear(ZRInterfaceNamedColor& value)
{
    if (value.name != nullptr)
        ZRValueRelease(value.name);
    value = ZRInterfaceNamedColor();
}

bool ZRInterfaceNamedColorIsEmpty(const ZRInterfaceNamedColor& value)
{
    // A null name is a plain colour, so it does not count as empty.
    return value.name != nullptr && ZRStringIsEmpty(value.name);
}

bool ZRInterfaceNamedColorIsEqual(const ZRInterfaceNamedColor& a, const ZRInterfaceNamedColor& b)
{
    if (!(a.color == b.color) || (a.name == nullptr) != (b.name == nullptr))
        return false;
    return a.name == nullptr || ZRStringIsEqualTo(a.name, b.name, kZRStringOptionExact);
}

bool ZRInterfaceNamedColorParseText(ZRExecContext& context, ZRStringRef text, ZRInterfaceNamedColor& value)
{
    if (ZRStringIsEmpty(text)) {
        ZRInterfaceNamedColorSet(value, {0, 0, 0}, kZREmptyString);
        return true;
    }
    ZRColor color;
    ZRStringRef name = nullptr;
    if (ZRscreen == nullptr || !ZRscreen->ParseColor(text, &color, &name)) {
        ZRErrorReset();
        return context.ThrowError(kErrorBadColor, text);
    }
    ZRInterfaceNamedColorSet(value, color, name);
    // ZRInterfaceNamedColorSet took its own reference, so the one from ParseColor is given up
    // here.
    if (name != nullptr)
        ZRValueRelease(name);
    return true;
}

bool ZRInterfaceNamedColorFormatText(ZRExecContext& context, const ZRInterfaceNamedColor& value, ZRStringRef* out)
{
    if (value.name != nullptr) {
        *out = static_cast<ZRStringRef>(ZRValueRetain(value.name));
        return true;
    }
    return context.FormatColor(value.color, out);
}
