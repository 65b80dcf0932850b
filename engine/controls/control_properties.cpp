// The rows every control answers: its four margins, its tooltip, the clip and the layer mode the
// compositor reads, and its five bitmap effects, whole or one key at a time.
#include <cmath>
#include <new>

#include "controls/control.h"
#include "controls/field.h"
#include "controls/group.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/number_format.h"
#include "objects/color.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "objects/rectangle.h"
#include "objects/tooltip.h"

namespace {

// Thrown with the whole text when a "margins" value is neither one number nor four.
constexpr ZRScriptErrorCode kErrorBadMargins = 351;
constexpr ZRScriptErrorCode kErrorNoSuchEffectKey = 686;
constexpr ZRScriptErrorCode kErrorKeyNotOfEffect = 687;
// Thrown by ParseWord with the text that matched no entry of the word list it was given.
constexpr ZRScriptErrorCode kErrorNotAWord = 855;

// Inks that draw straight onto what lies below, so that the control can stay in the card's layer.
constexpr uint8_t kInkSrcCopy = 3;
constexpr uint8_t kInkBlendSrcOver = 29;

// SetLayerMode stores any value from 0 to 7. ComputeEffectiveLayerMode names static, scrolling and
// container in its switch and answers dynamic for every other value.
enum : uint8_t { kLayerStatic = 0, kLayerDynamic = 1, kLayerScrolling = 2, kLayerContainer = 3 };

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The cast is unchecked, so the getters and setters below may run only on targets whose object is
// a control.
ZRControl* Of(Target target)
{
    return static_cast<ZRControl*>(target.GetObject());
}

// Turns a failure that has no script error of its own, such as a string that could not be made,
// into a plain error status. The pending engine error is dropped first, so it does not linger
// after the property call.
void Fail(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

}  // namespace

// --- Bitmap effects.

namespace {

// The values index kKeys, so both lists must keep the same order and grow together. kKeyCount
// doubles as FindKey's answer for a key that was not accepted.
enum EffectKey : uint32_t {
    kKeyColor,
    kKeyOpacity,
    kKeyBlendMode,
    kKeyFilter,
    kKeySize,
    kKeySpread,
    kKeyRange,
    kKeyKnockout,
    kKeyDistance,
    kKeyAngle,
    kKeySource,
    kKeyCount,
};

// Each key with the effect kinds it applies to (bit i: kind i).
struct EffectKeyInfo {
    const char* name;
    // Tested with 1 << kind. For "range", 0xC is binary 1100, so the key belongs to kinds 2 and 3
    // and is refused for kinds 0, 1 and 4.
    uint8_t kinds;
};
constexpr EffectKeyInfo kKeys[kKeyCount] = {
    {"color", 0x1F}, {"opacity", 0x1F}, {"blendmode", 0x1F}, {"filter", 0xF}, {"size", 0xF},   {"spread", 0xF},
    {"range", 0xC},  {"knockout", 0x1}, {"distance", 0x3},   {"angle", 0x3},  {"source", 0x8},
};

// A script word and the number stored for it in a packed field. The lists need not cover each
// number a field can hold: MakeWord falls back to digits for the rest.
struct Word {
    const char* text;
    uint32_t value;
};
constexpr Word kBlendModes[] = {{"normal", 0}, {"multiply", 1}, {"colordodge", 6}};
constexpr Word kFilters[] = {{"gaussian", 0}, {"box1pass", 1}, {"box2pass", 2}, {"box3pass", 3}};
constexpr Word kSources[] = {{"edge", 0}, {"center", 1}};

// The packed word's fields: shift and width.
struct Field {
    uint32_t shift;
    // The mask before shifting, not a count of bits: 0x7 stands for a field three bits wide.
    uint32_t mask;
};
constexpr Field kBlendField{0, 0xF};
constexpr Field kFilterField{4, 0x7};
constexpr Field kSizeField{7, 0xFF};
constexpr Field kSpreadField{15, 0xFF};
constexpr Field kRangeField{23, 0xFF};
// Shares its storage with two other fields: the angle takes bits 23 to 31, the range bits 23 to 30
// and the source bit 31. This works because kKeys gives the angle to kinds 0 and 1 only, the range
// to kinds 2 and 3, and the source to kind 3. Letting one kind have both the angle and either of
// the others would make them overwrite each other.
constexpr Field kAngleField{23, 0x1FF};
constexpr Field kSourceField{31, 0x1};

// With a packed word of 688, the size is (688 >> 7) & 0xFF = 5 and the filter is (688 >> 4) & 7 =
// 3.
uint32_t Read(uint32_t packed, Field field)
{
    return (packed >> field.shift) & field.mask;
}

// Clears the field, then puts the value in, leaving the other bits as they were. A value too wide
// is cut, not clamped: 300 written to the size would become 44. That is why the numeric keys are
// limited before they get here.
uint32_t Write(uint32_t packed, Field field, uint32_t value)
{
    return (packed & ~(field.mask << field.shift)) | ((value & field.mask) << field.shift);
}

// The starting point for an effect the control does not have yet; keys the script leaves out keep
// these values. The colour is black with an opacity of 0xBF, or 191 of 255.
ZRBitmapEffect DefaultEffect(uint32_t kind)
{
    ZRBitmapEffect effect{0xBF000000u, 0, 0, 0};
    // An overlay keeps a packed word of zero, which reads as blend mode "normal".
    if (kind == kZRBitmapEffectColorOverlay)
        return effect;
    // Filter 3 is "box3pass"; with size 5 the packed word becomes 3 * 16 + 5 * 128 = 688.
    effect.packed = Write(Write(effect.packed, kFilterField, 3), kSizeField, 5);
    if (kind == kZRBitmapEffectDropShadow || kind == kZRBitmapEffectInnerShadow) {
        effect.packed = Write(effect.packed, kAngleField, 60);
        effect.distance = 5;
        effect.knockout = 1;
    } else {
        // Fills bits 23 to 30 only, so bit 31 stays clear and the source reads as "edge".
        effect.packed = Write(effect.packed, kRangeField, 255);
    }
    return effect;
}

// The key's index, or kKeyCount with error 686 thrown.
uint32_t FindKey(Context context, ZRNameRef key, uint32_t kind)
{
    for (uint32_t i = 0; i < kKeyCount; ++i) {
        if (!ZRStringIsEqualToCString(ZRNameGetString(key), kKeys[i].name, kZRStringOptionCaseless))
            continue;
        // The name is known but this kind has no such key, which gets its own error, 687. An
        // example is "angle" for kind 2: 0x3 & 4 is 0.
        if ((kKeys[i].kinds & (1u << kind)) == 0) {
            context.ThrowError(kErrorKeyNotOfEffect, ZRNameGetString(key));
            return kKeyCount;
        }
        return i;
    }
    context.ThrowError(kErrorNoSuchEffectKey, ZRNameGetString(key));
    return kKeyCount;
}

// Gives the word for a stored number, or the number in digits when the list has none: blend mode 1
// gives "multiply", blend mode 4 gives "4". On success the caller owns the new string.
template <size_t N>
bool MakeWord(const Word (&words)[N], uint32_t value, ZRValueRef* out)
{
    ZRStringRef text;
    for (const Word& word : words)
        if (word.value == value)
            return ZRStringCreateWithCString(word.text, &text) && (*out = text, true);
    return ZRStringFormat(&text, "%u", unsigned(value)) && (*out = text, true);
}

bool MakeNumber(uint32_t value, ZRValueRef* out)
{
    ZRStringRef text;
    if (!ZRStringFormat(&text, "%u", unsigned(value)))
        return false;
    *out = text;
    return true;
}

// Turns one stored key into a script value that the caller must release. It does not check that
// the key applies to the effect's kind, so callers filter by kKeys first; otherwise shared bits
// would be read as the wrong field.
bool GetKeyValue(Context context, const ZRBitmapEffect& effect, uint32_t key, ZRValueRef* out)
{
    switch (key) {
    case kKeyColor: {
        // Multiplying by 257 spreads 8 bits over 16, so 0x80 becomes 0x8080 and 0xFF becomes
        // 0xFFFF. SetKeyValue takes the high byte back, so a colour that is read and set again
        // does not drift.
        const ZRColor color{uint16_t(((effect.color >> 16) & 0xFF) * 257), uint16_t(((effect.color >> 8) & 0xFF) * 257),
                            uint16_t((effect.color & 0xFF) * 257)};
        ZRStringRef text;
        if (!context.FormatColor(color, &text))
            return false;
        *out = text;
        return true;
    }
    case kKeyOpacity:
        return MakeNumber(effect.color >> 24, out);
    case kKeyBlendMode:
        return MakeWord(kBlendModes, Read(effect.packed, kBlendField), out);
    case kKeyFilter:
        return MakeWord(kFilters, Read(effect.packed, kFilterField), out);
    case kKeySize:
        return MakeNumber(Read(effect.packed, kSizeField), out);
    case kKeySpread:
        return MakeNumber(Read(effect.packed, kSpreadField), out);
    case kKeyRange:
        return MakeNumber(Read(effect.packed, kRangeField), out);
    case kKeyKnockout:
        *out = ZRRetain((effect.knockout & 1) != 0 ? kZRTrue : kZRFalse);
        return true;
    case kKeyDistance:
        return MakeNumber(effect.distance & 0x7FFF, out);
    case kKeyAngle:
        return MakeNumber(Read(effect.packed, kAngleField), out);
    case kKeySource:
        return MakeWord(kSources, Read(effect.packed, kSourceField), out);
    default:
        return false;
    }
}

// Compares without regard to case and writes *out only on a match. Only the listed words are
// accepted; digits are not.
template <size_t N>
bool ParseWord(Context context, const Word (&words)[N], ZRValueRef value, uint32_t* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!context.ConvertToString(value, text.Out()))
        return false;
    for (const Word& word : words)
        if (ZRStringIsEqualToCString(text.Get(), word.text, kZRStringOptionCaseless))
            return *out = word.value, true;
    return context.ThrowError(kErrorNotAWord, text.Get());
}

// Values above the limit are lowered to it instead of being refused: an opacity of 300 becomes
// 255.
bool ParseClamped(Context context, ZRValueRef value, uint32_t limit, uint32_t* out)
{
    if (!context.ConvertToUnsignedInteger(value, out))
        return false;
    *out = std::min(*out, limit);
    return true;
}

// Sets one key of the effect from the value; false (the effect unchanged) when the value is not
// one the key takes.
bool SetKeyValue(Context context, ZRBitmapEffect& effect, uint32_t key, ZRValueRef value)
{
    uint32_t n = 0;
    switch (key) {
    case kKeyColor: {
        ZRColor color;
        if (!context.ConvertToColor(value, &color))
            return false;
        // The top byte is the opacity, a key of its own, so setting the colour must leave it
        // alone. Each 16-bit channel gives its high byte.
        effect.color = (effect.color & 0xFF000000u) | (uint32_t(color.red >> 8) << 16) |
                       (uint32_t(color.green >> 8) << 8) | uint32_t(color.blue >> 8);
        return true;
    }
    case kKeyOpacity:
        if (!ParseClamped(context, value, 255, &n))
            return false;
        effect.color = (effect.color & 0x00FFFFFFu) | (n << 24);
        return true;
    case kKeyBlendMode:
        if (!ParseWord(context, kBlendModes, value, &n))
            return false;
        effect.packed = Write(effect.packed, kBlendField, n);
        return true;
    case kKeyFilter:
        if (!ParseWord(context, kFilters, value, &n))
            return false;
        effect.packed = Write(effect.packed, kFilterField, n);
        return true;
    case kKeySize:
    case kKeySpread:
    case kKeyRange:
        if (!ParseClamped(context, value, 255, &n))
            return false;
        effect.packed = Write(effect.packed,
                              key == kKeySize     ? kSizeField
                              : key == kKeySpread ? kSpreadField
                                                  : kRangeField,
                              n);
        return true;
    case kKeyKnockout: {
        bool on = false;
        if (!context.ConvertToBool(value, &on))
            return false;
        effect.knockout = uint8_t((effect.knockout & ~1u) | (on ? 1u : 0u));
        return true;
    }
    case kKeyDistance:
        if (!ParseClamped(context, value, 32767, &n))
            return false;
        effect.distance = uint16_t(n);
        return true;
    case kKeyAngle:
        // The angle wraps where the other numbers are clamped: 400 becomes 40 and 360 becomes 0.
        // The largest result, 359, fits the field's nine bits.
        if (!context.ConvertToUnsignedInteger(value, &n))
            return false;
        effect.packed = Write(effect.packed, kAngleField, n % 360);
        return true;
    case kKeySource:
        if (!ParseWord(context, kSources, value, &n))
            return false;
        effect.packed = Write(effect.packed, kSourceField, n);
        return true;
    default:
        return false;
    }
}

// Compares the whole packed word, so a difference in any field counts. SetEffect uses this to
// report no change, which spares the control a redraw.
bool Same(const ZRBitmapEffect& a, const ZRBitmapEffect& b)
{
    return a.color == b.color && a.packed == b.packed && a.distance == b.distance && a.knockout == b.knockout;
}

// The effect of the kind the row's code names (the five codes are consecutive), or null.
const ZRBitmapEffect* EffectOf(const ZRBitmapEffects* effects, uint32_t kind)
{
    return effects != nullptr && (effects->mask & (1u << kind)) != 0 ? &effects->effects[kind] : nullptr;
}

// With a key it gives that key's value, without one an array of all keys of the kind. An effect
// that is not set gives the empty string in both cases. A false result may come with or without a
// script error, and GetEffectRow tells the two apart.
bool GetEffect(Context context, const ZRBitmapEffects* effects, ZRNameRef key, uint32_t kind, ZRValueRef* out)
{
    const ZRBitmapEffect* effect = EffectOf(effects, kind);
    if (key != nullptr && !ZRNameIsEmpty(key)) {
        // The key is checked before the effect's absence is looked at, so a misspelt key is an
        // error even on a control without effects.
        const uint32_t index = FindKey(context, key, kind);
        if (index == kKeyCount)
            return false;
        if (effect == nullptr)
            return *out = ZRRetain(kZREmptyString), true;
        return GetKeyValue(context, *effect, index, out);
    }
    if (effect == nullptr)
        return *out = ZRRetain(kZREmptyString), true;
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    // Only keys of this kind enter the array; kind 4, for one, gives just color, opacity and
    // blendmode.
    for (uint32_t i = 0; i < kKeyCount; ++i) {
        if ((kKeys[i].kinds & (1u << kind)) == 0)
            continue;
        ZRAutoRef<ZRValueRef> value;
        if (!GetKeyValue(context, *effect, i, value.Out()) ||
            !ZRArrayStoreValueForNativeKey(array.Get(), false, kKeys[i].name,
                                           uint32_t(std::char_traits<char>::length(kKeys[i].name)), value.Get()))
            return false;
    }
    *out = array.Take();
    return true;
}

// Sets the whole effect of the kind (no key: an array of keys, anything else removes it) or one
// key of it; *changed when the stored effects differ. The record goes when its last effect goes.
bool SetEffect(Context context, ZRBitmapEffects*& effects, ZRNameRef key, uint32_t kind, ZRValueRef value,
               bool* changed)
{
    *changed = false;
    const bool keyed = key != nullptr && !ZRNameIsEmpty(key);
    const ZRBitmapEffect* existing = EffectOf(effects, kind);
    // Only an unkeyed value that is not an array removes the effect. An empty array does not: it
    // leaves an existing effect as it is, and creates a missing one with its defaults.
    if (!keyed && ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        if (existing == nullptr)
            return true;
        // Only the mask bit says whether an effect is set; its old values stay in the record but
        // are not used again, since setting it later starts from DefaultEffect.
        effects->mask = uint8_t(effects->mask & ~(1u << kind));
        if (effects->mask == 0) {
            // The pointer is the control's own slot, passed by reference, so it has to be cleared
            // along with the delete. A null record is also what ComputeEffectiveLayerMode takes to
            // mean that there are no effects.
            delete effects;
            effects = nullptr;
        }
        *changed = true;
        return true;
    }
    // All changes are made on this copy and stored at the end. If the third key of an array fails
    // to convert, the first two are dropped with it and the control keeps its old effect.
    ZRBitmapEffect effect = existing != nullptr ? *existing : DefaultEffect(kind);
    if (keyed) {
        const uint32_t index = FindKey(context, key, kind);
        if (index == kKeyCount || !SetKeyValue(context, effect, index, value))
            return false;
    } else {
        // Walks the keys of the kind, not those of the array, so unknown names and keys of other
        // kinds are passed over without an error. By contrast, a single key given by name is
        // checked by FindKey.
        for (uint32_t i = 0; i < kKeyCount; ++i) {
            if ((kKeys[i].kinds & (1u << kind)) == 0)
                continue;
            ZRValueRef element = nullptr;
            if (!ZRArrayFetchValueForNativeKey(static_cast<ZRArrayRef>(value), false, kKeys[i].name,
                                               uint32_t(std::char_traits<char>::length(kKeys[i].name)), &element)) {
                // A key missing from the array is normal and leaves its value unchanged, so the
                // error from the fetch must not stay pending.
                ZRErrorReset();
                continue;
            }
            if (element != nullptr && !SetKeyValue(context, effect, i, element))
                return false;
        }
    }
    if (existing != nullptr && Same(*existing, effect))
        return true;
    // Created only after the values have been accepted, so a failed set never leaves an empty
    // record behind. It starts zeroed, with no effect marked as set.
    if (effects == nullptr) {
        effects = new (std::nothrow) ZRBitmapEffects{};
        if (effects == nullptr) {
            ZRErrorThrowOutOfMemory();
            return false;
        }
    }
    effects->mask = uint8_t(effects->mask | (1u << kind));
    effects->effects[kind] = effect;
    *changed = true;
    return true;
}

}  // namespace

// The effects are copied into a record of their own, because each control deletes its record when
// it is destroyed. If the memory cannot be had, the copy simply has no effects.
ZRControl::ZRControl(const ZRControl& source)
    : ZRObject(source),
      m_margins(source.m_margins),
      m_layerMode(source.m_layerMode),
      m_layerClipRect(source.m_layerClipRect),
      m_hasLayerClipRect(source.m_hasLayerClipRect)
{
    if (source.m_effects != nullptr)
        m_effects = new (std::nothrow) ZRBitmapEffects(*source.m_effects);
}

ZRControl::~ZRControl()
{
    delete m_effects;
}

// Takes ownership of the record and deletes the previous one. Passing the record already held must
// do nothing, or it would be deleted and then kept. It does not redraw; that is left to the
// caller.
void ZRControl::SetBitmapEffects(ZRBitmapEffects* effects)
{
    if (effects == m_effects)
        return;
    delete m_effects;
    m_effects = effects;
    m_layerAttrsChanged = true;
}

// Insetting by a negative width grows the rectangle, so the focus border is added first and the
// effects' bounds are worked out around the result. SetEffectRow relies on this to know which area
// an effect covered.
ZRRectangle ZRControl::GetEffectiveRect() const
{
    return ZRBitmapEffectsComputeBounds(
        m_effects, ZRRectangleInset(ZRObject::GetEffectiveRect(), -int16_t(GetFocusBorderWidth())));
}

void ZRControl::SetMarginsProperty(ZRExecContext&, const ZRControlMargins& margins)
{
    m_margins = margins;
    RedrawIfOpen();
}

// A field's lines depend on its margins, so an open field is laid out again after the new margins
// are stored, then redrawn to show that layout. A failed layout drops its error and the margins
// stay set.
void ZRField::SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins)
{
    ZRControl::SetMarginsProperty(context, margins);
    if (GetOpenCount() != 0 && !LayoutAll(true))
        ZRErrorReset();
    RedrawIfOpen();
}

void ZRControl::SetLayerMode(uint8_t mode)
{
    if (mode == m_layerMode)
        return;
    m_layerMode = mode;
    m_layerAttrsChanged = true;
    RedrawIfOpen();
}

// Gives the mode that really applies, which may differ from the one asked for. While no layer
// attribute has changed, the stored answer is returned; otherwise it is worked out afresh on each
// call, without being stored here or the changed flag being cleared.
uint8_t ZRControl::ComputeEffectiveLayerMode() const
{
    if (!m_layerAttrsChanged)
        return m_effectiveLayerMode;
    // Only a group can hold its own content in a layer that scrolls or that it draws into alone,
    // and only while nothing is drawn around or over that content.
    bool simple = false;
    bool scrollsByCopy = false;
    if (GetType() == kZRObjectTypeGroup && m_effects == nullptr) {
        const uint32_t decorations =
            kZRGroupFlagHScrollbarShown | kZRGroupFlagVScrollbarShown | kZRGroupFlagShowName | kZRObjectFlagShowBorder;
        simple = !GetFlag(decorations) && (!GetFlag(kZRObjectFlagOpaque) ||
                                           !GetFlag(kZRGroupFlagUnboundedHScroll | kZRGroupFlagUnboundedVScroll));
        // An opaque group without these decorations may still scroll in a layer but may not be a
        // container. If its scrolling is bounded, simple and scrollsByCopy are both true, so mode
        // scrolling stays scrolling while mode container becomes static.
        scrollsByCopy = GetFlag(kZRObjectFlagOpaque) && !GetFlag(decorations);
    }
    switch (m_layerMode) {
    case kLayerStatic:
        // A static control shares the card's layer, which only works for the two inks above; any
        // other ink moves it to a layer of its own as dynamic.
        return GetInk() == kInkSrcCopy || GetInk() == kInkBlendSrcOver ? kLayerStatic : kLayerDynamic;
    case kLayerScrolling:
        return simple ? kLayerScrolling : kLayerDynamic;
    case kLayerContainer:
        return simple && !scrollsByCopy ? kLayerContainer : kLayerStatic;
    default:
        return kLayerDynamic;
    }
}

// --- Property rows.

namespace {

// The margins as the "margins" property gives them: one number for all four sides, or left,
// top, right and bottom.
struct MarginsValue {
    // False when one number stands for all sides; FormatMargins then prints only the left one.
    bool separate;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// Accepts "8" or "1,2,3,4". The value is written only on success; anything else throws error 351
// with the whole text.
void ParseMargins(Context context, ZRStringRef text, void* value)
{
    auto* margins = static_cast<MarginsValue*>(value);
    int16_t n = 0;
    if (ZRStringToInt16(text, &n)) {
        *margins = {false, n, n, n, n};
        return;
    }
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text, &length);
    int16_t sides[4];
    uint32_t count = 0;
    uint32_t start = 0;
    // Runs one step past the last character, so the end of the text closes the final item as a
    // comma would. For "1,2,3,4" the items close at positions 1, 3, 5 and 7, the last being the
    // length; the character there is not read.
    for (uint32_t i = 0; chars != nullptr && i <= length && count <= 4; ++i) {
        if (i < length && chars[i] != ',')
            continue;
        ZRAutoRef<ZRStringRef> item;
        // A fifth item is caught here before it could be written past the end of sides. Setting
        // the count to 5 makes the check after the loop fail, as too few items do: "1,2,3" ends
        // with a count of 3.
        if (count == 4 || !ZRStringCreateWithNativeChars(chars + start, i - start, item.Out()) ||
            !ZRStringToInt16(item.Get(), &sides[count])) {
            ZRErrorReset();
            count = 5;
            break;
        }
        ++count;
        start = i + 1;
    }
    if (count != 4) {
        context.ThrowError(kErrorBadMargins, text);
        return;
    }
    *margins = {true, sides[0], sides[1], sides[2], sides[3]};
}

void FormatMargins(Context context, const void* value, ZRStringRef* out)
{
    const auto* m = static_cast<const MarginsValue*>(value);
    ZRStringRef text;
    const bool made = m->separate ? ZRStringFormat(&text, "%d,%d,%d,%d", m->left, m->top, m->right, m->bottom)
                                  : ZRStringFormat(&text, "%d", m->left);
    if (!made) {
        Fail(context);
        return;
    }
    *out = text;
}

// The value holds plain numbers, so there is nothing to release.
void FreeNothing(Context, void*) {}

constexpr ZRPropertyCustomDescriptor kMarginsType = {"Interface.Margins", sizeof(MarginsValue), ParseMargins,
                                                     FormatMargins, FreeNothing};

enum Side { kLeft, kRight, kTop, kBottom };

// Returns a reference into the struct it is given, so the same choice of side serves for reading
// and writing. GetMargin and SetMargin pass a local copy, and the control changes only through
// SetMarginsProperty.
int16_t& SideOf(ZRControlMargins& margins, Side side)
{
    return side == kLeft ? margins.left : side == kRight ? margins.right : side == kTop ? margins.top : margins.bottom;
}

template <Side S>
void GetMargin(Context, Target target, int32_t& out)
{
    ZRControlMargins margins = Of(target)->GetMargins();
    out = SideOf(margins, S);
}

template <Side S>
void SetMargin(Context context, Target target, int32_t value)
{
    ZRControlMargins margins = Of(target)->GetMargins();
    SideOf(margins, S) = ZRPropertyClampTo<int16_t>(value);
    Of(target)->SetMarginsProperty(context, margins);
}

// Four equal margins read back as one number, even if they were set one by one: 8,8,8,8 gives "8".
void GetMargins(Context, Target target, void* out)
{
    const ZRControlMargins& m = Of(target)->GetMargins();
    const bool same = m.left == m.top && m.left == m.right && m.left == m.bottom;
    *static_cast<MarginsValue*>(out) = {!same, m.left, m.top, m.right, m.bottom};
}

void SetMargins(Context context, Target target, const void* value)
{
    const auto* m = static_cast<const MarginsValue*>(value);
    // The order differs between the two structs: the script's is left, top, right, bottom, the
    // control's left, right, top, bottom. So "1,2,3,4" is stored as {1, 3, 2, 4}.
    const ZRControlMargins margins = m->separate ? ZRControlMargins{m->left, m->right, m->top, m->bottom}
                                                 : ZRControlMargins{m->left, m->left, m->left, m->left};
    Of(target)->SetMarginsProperty(context, margins);
}

// A control without a tooltip gives the empty string, not null. The string is retained because the
// caller releases what it gets.
void GetTooltip(Context, Target target, ZRStringRef& out)
{
    ZRStringRef tip = Of(target)->GetToolTip();
    out = ZRRetain(tip != nullptr ? tip : kZREmptyString);
}

void SetTooltip(Context, Target target, ZRStringRef value)
{
    ZRControl* control = Of(target);
    ZRStringRef old = control->GetToolTip();
    // No tooltip and an empty one count as equal, so setting empty on a control without a tip does
    // nothing. The comparison is exact, so a change of case alone still goes through.
    if (ZRStringIsEqualTo(old != nullptr ? old : kZREmptyString, value, kZRStringOptionExact))
        return;
    control->SetToolTip(value);
    // The tip on the screen follows at once.
    if (ZRTooltip* tip = ZRTooltipGet(); tip != nullptr && ZRmousecontrol.Refers(control))
        tip->SetText(control->GetToolTip());
}

void GetUnicodeTooltip(Context context, Target target, ZRDataRef& out)
{
    ZRStringRef tip = Of(target)->GetToolTip();
    if (!ZRStringEncode(tip != nullptr ? tip : kZREmptyString, kZRStringEncodingUTF16, false, &out))
        Fail(context);
}

// Data that does not decode as UTF-16 sets the error status and leaves the tooltip as it was.
void SetUnicodeTooltip(Context context, Target target, ZRDataRef value)
{
    ZRAutoRef<ZRStringRef> tip;
    if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, tip.Out())) {
        Fail(context);
        return;
    }
    Of(target)->SetToolTip(tip.Get());
}

// On entry the pointer must refer to storage of the caller's, which receives the rectangle;
// setting it to null reports that there is no clip.
void GetLayerClipRect(Context, Target target, ZRRectangle*& out)
{
    ZRControl* control = Of(target);
    if (control->HasLayerClipRect())
        *out = control->GetLayerClipRect();
    else
        out = nullptr;
}

// A null rectangle removes the clip. Removing one that is not there, or setting an equal one,
// costs no redraw; otherwise the new state is stored first and the redraw follows.
void SetLayerClipRect(Context, Target target, const ZRRectangle* rect)
{
    ZRControl* control = Of(target);
    const bool had = control->HasLayerClipRect();
    if (rect == nullptr) {
        if (!had)
            return;
        // Redrawn before the clip goes, so that what it hid is drawn as well.
        control->SetLayerClipRect(nullptr);
        control->RedrawIfOpen();
        return;
    }
    if (had && control->GetLayerClipRect() == *rect)
        return;
    control->SetLayerClipRect(rect);
    control->RedrawIfOpen();
}

void GetLayerMode(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetLayerMode();
}

void GetEffectiveLayerMode(Context, Target target, uint32_t& out)
{
    out = Of(target)->ComputeEffectiveLayerMode();
}

void SetLayerMode(Context, Target target, uint32_t value)
{
    Of(target)->SetLayerMode(uint8_t(value & 7));
}

// The codes of the effects are consecutive, so subtracting the drop shadow's gives the kind, 0 for
// the shadow itself. A new effect code placed among them would shift the kinds in kKeys too.
template <ZRPropertyCode Code>
void GetEffectRow(Context context, Target target, ZRValueRef& out)
{
    const uint32_t kind = uint32_t(Code) - uint32_t(kZRPropertyDropShadow);
    // A script error already thrown, such as 686 for an unknown key, is kept; only a failure
    // without one becomes a plain error status.
    if (!GetEffect(context, Of(target)->GetBitmapEffects(), target.key, kind, &out) && !context.HasError())
        Fail(context);
}

template <ZRPropertyCode Code>
void SetEffectRow(Context context, Target target, ZRValueRef value)
{
    const uint32_t kind = uint32_t(Code) - uint32_t(kZRPropertyDropShadow);
    ZRControl* control = Of(target);
    // Taken before the change, because an effect that shrinks or goes leaves pixels outside the
    // new bounds. The old area is redrawn below, then the control as it now is.
    const ZRRectangle before = control->GetEffectiveRect();
    bool changed = false;
    if (!SetEffect(context, control->BitmapEffectsSlot(), target.key, kind, value, &changed)) {
        if (!context.HasError())
            Fail(context);
        return;
    }
    if (!changed)
        return;
    // The presence of effects decides whether a group may have a scrolling or container layer, so
    // the stored effective mode is out of date and must be marked so before the redraws.
    control->SetLayerAttrsChanged(true);
    control->LayerRedrawRect(before);
    control->RedrawIfOpen();
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

// Each effect has two rows, this one for a single key and WholeEffect for the whole. Both use the
// same getter and setter, which look at the target's key to tell the cases apart.
template <ZRPropertyCode Code>
constexpr ZRPropertyInfo KeyedEffect()
{
    return {Code, false, kZRPropertyTypeAny, {}, GetEffectRow<Code>, SetEffectRow<Code>, false, true};
}

template <ZRPropertyCode Code>
constexpr ZRPropertyInfo WholeEffect()
{
    return {Code, false, kZRPropertyTypeAny, {}, GetEffectRow<Code>, SetEffectRow<Code>};
}

// The layer mode appears twice: the row with true as its second member gives the effective mode
// and has no setter, since that mode is derived and cannot be set.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyLeftMargin, kZRPropertyTypeInt32, GetMargin<kLeft>, SetMargin<kLeft>),
    Row(kZRPropertyRightMargin, kZRPropertyTypeInt32, GetMargin<kRight>, SetMargin<kRight>),
    Row(kZRPropertyTopMargin, kZRPropertyTypeInt32, GetMargin<kTop>, SetMargin<kTop>),
    Row(kZRPropertyBottomMargin, kZRPropertyTypeInt32, GetMargin<kBottom>, SetMargin<kBottom>),
    Row(kZRPropertyMargins, kZRPropertyTypeCustom, GetMargins, SetMargins, &kMarginsType),
    Row(kZRPropertyTooltip, kZRPropertyTypeString, GetTooltip, SetTooltip),
    Row(kZRPropertyUnicodeTooltip, kZRPropertyTypeBinaryString, GetUnicodeTooltip, SetUnicodeTooltip),
    Row(kZRPropertyLayerClipRect, kZRPropertyTypeOptionalRectangle, GetLayerClipRect, SetLayerClipRect),
    {kZRPropertyLayerMode, false, kZRPropertyTypeEnum, &kZRVocabularyLayerMode, GetLayerMode, SetLayerMode, true},
    {kZRPropertyLayerMode, true, kZRPropertyTypeEnum, &kZRVocabularyLayerMode, GetEffectiveLayerMode, {}, true},
    KeyedEffect<kZRPropertyDropShadow>(),
    WholeEffect<kZRPropertyDropShadow>(),
    KeyedEffect<kZRPropertyOuterGlow>(),
    WholeEffect<kZRPropertyOuterGlow>(),
    KeyedEffect<kZRPropertyInnerGlow>(),
    WholeEffect<kZRPropertyInnerGlow>(),
    KeyedEffect<kZRPropertyColorOverlay>(),
    WholeEffect<kZRPropertyColorOverlay>(),
    KeyedEffect<kZRPropertyInnerShadow>(),
    WholeEffect<kZRPropertyInnerShadow>(),
};

}  // namespace

// Linked to the object's table, so these rows add to those of every object instead of repeating
// them.
constinit const ZRPropertyTable kZRControlPropertyTable = {&kZRObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRControl::GetPropertyTable() const
{
    return &kZRControlPropertyTable;
}
