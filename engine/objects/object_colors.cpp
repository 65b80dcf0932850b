// Colours and patterns of objects as properties see them: own slots, inheritance from the owners
// and the engine's last defaults, the list forms "colors" and "patterns", and the pattern text
// form. There is no theme on this system: where a theme colour would be asked, the answer falls
// to the defaults ("black", and "white" for back and hilite). A slot holds a colour or a pattern,
// never both: setting one drops the other.
#include <algorithm>
#include <new>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "library/named_color.h"
#include "objects/number_format.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint32_t kSlotCount = 8;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kBuiltinPatternBase = 136;
constexpr uint32_t kBuiltinPatternLast = 164;
constexpr ZRScriptErrorCode kErrorBadPattern = 359;

constexpr ZRColor kBlack = {0, 0, 0};
constexpr ZRColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
constexpr ZRColor kGray = {0x8080, 0x8080, 0x8080};

// The base slot of a drawing index: 8, 10 and 13 draw with fore, 9, 11 and 14 with back, 12 with
// hilite.
uint32_t BaseSlot(uint32_t index)
{
    switch (index) {
    case 8:
    case 10:
    case 13:
        return 0;
    case 9:
    case 11:
    case 14:
        return 1;
    case 12:
        return 2;
    default:
        return index;
    }
}

const ZRColor& ScreenColor(const ZRColor& (ZRUIContext::*which)() const, const ZRColor& fallback)
{
    return ZRscreen != nullptr ? (ZRscreen->*which)() : fallback;
}

// A line of text as a whole unsigned integer; false for anything else.
bool WholeInteger(ZRStringRef line, uint32_t* out)
{
    int32_t number;
    if (!ZRStringToInteger(line, &number) || number < 0)
        return false;
    *out = uint32_t(number);
    return true;
}

// The first eight lines of a list (fewer when the text has fewer), released with the list.
struct SlotLines {
    ZRStringRef items[kSlotCount] = {};
    uint32_t count = 0;

    SlotLines() = default;
    SlotLines(const SlotLines&) = delete;
    SlotLines& operator=(const SlotLines&) = delete;
    ~SlotLines()
    {
        for (uint32_t i = 0; i < count; ++i)
            ZRValueRelease(items[i]);
    }

    // False, with the context's status at error, when memory runs out.
    bool Split(ZRExecContext& context, ZRStringRef text)
    {
        uint32_t length = ZRStringGetLength(text), start = 0;
        while (count < kSlotCount && start <= length) {
            uint32_t end = start;
            while (end < length && ZRStringGetCharAtIndex(text, end) != '\n')
                ++end;
            if (end == length && start == length && count > 0)
                break;  // a final line feed ends the text; no empty line after it
            if (!ZRStringCopySubstring(text, ZRRange{start, end - start}, &items[count])) {
                ZRErrorReset();
                context.SetStatus(kZRExecStatusError);
                return false;
            }
            ++count;
            start = end + 1;
        }
        return true;
    }
};

}  // namespace

void ZRObject::GetColorProperty(uint32_t slot, bool effective, ZRInterfaceNamedColor& out) const
{
    for (const ZRObject* object = this; object != nullptr; object = object->GetParent()) {
        ZRColor color;
        ZRStringRef name;
        if (object->GetColor(slot, &color, &name)) {
            ZRInterfaceNamedColorSet(out, color, name);
            return;
        }
        if (!effective) {
            // Unset: the empty value, which reads empty and as the pixel 0.
            ZRInterfaceNamedColorSet(out, kBlack, kZREmptyString);
            return;
        }
    }
    bool light = slot == kSlotBack || slot == kSlotHilite;
    ZRStringRef name = ZRSTR(light ? "white" : "black");
    if (name == nullptr)
        ZRErrorReset();
    ZRInterfaceNamedColorSet(out, light ? kWhite : kBlack, name);
}

uint32_t ZRObject::FindColorOwner(uint32_t slot) const
{
    for (const ZRObject* object = this; object != nullptr; object = object->GetParent()) {
        ZRColor color;
        ZRStringRef name;
        if (object->GetColor(slot, &color, &name))
            return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | color.blue >> 8;
    }
    return 0;
}

bool ZRObject::GetPatternProperty(uint32_t slot, bool effective, uint32_t* pattern) const
{
    for (const ZRObject* object = this; object != nullptr; object = object->GetParent()) {
        uint32_t id;
        if (object->GetPattern(slot, &id)) {
            *pattern = id >= kBuiltinPatternBase && id <= kBuiltinPatternBase + kBuiltinPatternLast
                           ? id - kBuiltinPatternBase
                           : id;
            return true;
        }
        if (!effective)
            return false;
    }
    return false;
}

bool ZRObject::GetColorOrPattern(uint32_t index, bool inverted, bool ownerRule, ZRColor* color, uint32_t* pattern,
                                 ZRPoint* origin, const ZRObject* asking, const ZRObject** holder) const
{
    uint32_t slot = BaseSlot(index);
    *pattern = 0;
    if (slot >= kSlotCount)
        return false;
    ZRStringRef name;
    if (GetColor(slot, color, &name))
        return true;
    if (GetPattern(slot, pattern)) {
        *origin = GetType() == kZRObjectTypeStack ? ZRPoint{0, 0} : ZRPoint{m_rect.x, m_rect.y};
        if (holder != nullptr)
            *holder = this;
        return false;
    }
    if (index == 0 && GetFlag(kZRObjectFlagDisabled)) {
        *color = ScreenColor(&ZRUIContext::GetGray, kGray);
        return true;
    }
    ZRObject* parent = GetParent();
    if (ZRlookandfeel != 2 && ownerRule && GetFlag(kZRObjectFlagOpaque) && !GetFlag(kZRObjectFlagDisabled)) {
        if (index != 1 && parent != nullptr) {
            ZRPoint unused;
            uint32_t parentPattern;
            if (!parent->GetColorOrPattern(index, inverted, ownerRule, color, &parentPattern, &unused, asking))
                *color = kBlack;  // the rule asks for a colour here, whatever the owner draws with
            return true;
        }
        if (index == 1) {
            *color = ScreenColor(&ZRUIContext::GetWhite, kWhite);
            return true;
        }
    }
    if (parent != nullptr && parent->GetType() != kZRObjectTypeNone)
        return parent->GetColorOrPattern(index, inverted, ownerRule, color, pattern, origin, asking, holder);
    // The top of the chain: no theme colours here, so the defaults by base slot.
    const ZRColor& white = ScreenColor(&ZRUIContext::GetWhite, kWhite);
    const ZRColor& black = ScreenColor(&ZRUIContext::GetBlack, kBlack);
    switch (slot) {
    case 0:
    case 5:
        *color = inverted ? white : black;
        return true;
    case 1:
        *color = ScreenColor(&ZRUIContext::GetBackground, {0xC0C0, 0xC0C0, 0xC0C0});
        return true;
    case 2:
        *color = ZRhilitecolor;
        return true;
    case 4:
        *color = inverted ? black : white;
        return true;
    case 7:
        *color = ZRaccentcolor;
        return true;
    default:
        *color = black;
        return true;
    }
}

ZRPattern* ZRObject::HoldPatternForIndex(uint32_t index)
{
    const uint32_t slot = BaseSlot(index);
    return slot < kSlotCount ? HoldPattern(slot) : nullptr;
}

bool ZRObject::SetPatternFromText(ZRExecContext& context, uint32_t slot, ZRStringRef text)
{
    if (ZRStringIsEmpty(text)) {
        RemovePattern(slot);
        return true;
    }
    uint32_t id;
    if (!WholeInteger(text, &id))
        return context.ThrowError(kErrorBadPattern, text);
    if (id < kBuiltinPatternBase)
        id += kBuiltinPatternBase;
    SetPattern(slot, id);
    RemoveColor(slot);
    return true;
}

void ZRObject::SetColorsList(ZRExecContext& context, ZRStringRef text)
{
    SlotLines lines;
    if (!lines.Split(context, text))
        return;
    for (uint32_t slot = 0; slot < lines.count; ++slot) {
        if (ZRStringIsEmpty(lines.items[slot])) {
            RemoveColor(slot);
            continue;
        }
        ZRInterfaceNamedColor value;
        bool parsed = ZRInterfaceNamedColorParseText(context, lines.items[slot], value);
        if (parsed) {
            RemovePattern(slot);
            SetColor(slot, value.color, value.name);
        }
        ZRInterfaceNamedColorClear(value);
        if (!parsed)
            return;
    }
    Redraw();
}

void ZRObject::SetPatternsList(ZRExecContext& context, ZRStringRef text)
{
    SlotLines lines;
    if (!lines.Split(context, text))
        return;
    ZRStringRef bad = nullptr;
    for (uint32_t slot = 0; slot < lines.count; ++slot) {
        uint32_t id;
        if (ZRStringIsEmpty(lines.items[slot]))
            continue;  // an empty line leaves the slot
        if (WholeInteger(lines.items[slot], &id))
            SetPatternSlotProperty(context, 0, slot, &id);
        else if (bad == nullptr)
            bad = lines.items[slot];
    }
    // A bad line fails the whole setter, even when good lines follow it.
    if (bad != nullptr)
        context.ThrowError(kErrorBadPattern, bad);
    else
        Redraw();
}

bool ZRObject::GetColorsList(ZRExecContext& context, bool effective, ZRStringRef* out) const
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return false;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (slot > 0 && !ZRStringAppendChar(list.Get(), '\n'))
            return false;
        ZRInterfaceNamedColor value;
        GetColorProperty(slot, effective, value);
        ZRAutoRef<ZRStringRef> line;
        bool made = ZRInterfaceNamedColorFormatText(context, value, line.Out());
        ZRInterfaceNamedColorClear(value);
        if (!made || !ZRStringAppend(list.Get(), line.Get()))
            return false;
    }
    return ZRStringCopyAndRelease(list.Take(), out);
}

bool ZRObject::GetPatternsList(bool effective, ZRStringRef* out) const
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return false;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (slot > 0 && !ZRStringAppendChar(list.Get(), '\n'))
            return false;
        uint32_t pattern;
        if (GetPatternProperty(slot, effective, &pattern) && !ZRStringAppendFormat(list.Get(), "%u", pattern))
            return false;
    }
    return ZRStringCopyAndRelease(list.Take(), out);
}

uint16_t ZRObject::GetEffectiveTextHeight() const
{
    if (m_textHeight != 0)
        return m_textHeight;
    ZRNameRef name;
    uint16_t size, style;
    GetFontAttributes(&name, &size, &style);
    // Sizes above 49151 would need more than 16 bits: they share the tallest height.
    return uint16_t(std::min<uint32_t>(uint32_t(size) * 4 / 3, UINT16_MAX));
}
