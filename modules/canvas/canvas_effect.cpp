// Effects. Which properties a kind has is one table; the accessors, the array reader and the
// canvas's layer all ask it, so a field the kind lacks is never read or written.
#include "canvas/canvas_effect.h"

#include "canvas_private.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "graphics/paint.h"

namespace {

// Builds, reads and changes effects, which all share one payload layout whatever their kind. The
// kind indexes a table of property bits, and Check turns a missing bit into an error before a
// kind-specific field is touched. Setters copy the payload, change one field and make a new effect
// to replace the caller's. Building from an array starts with the defaults and applies the entries
// one by one, making the effect only if all of them pass. Blend modes, sources and property keys
// arrive as strings and are turned into codes through the name tables.
constexpr uint32_t kKindCount = 5;

// Bit per property (ZRCanvasEffectProperty) for each kind; colour and blend mode belong to all.
constexpr uint32_t Bit(ZRCanvasEffectProperty property)
{
    // The property's code is the shift count, so codes must stay below 32.
    return 1u << property;
}
constexpr uint32_t kCommon = Bit(kZRCanvasEffectPropertyColor) | Bit(kZRCanvasEffectPropertyBlendMode);
constexpr uint32_t kSized = kCommon | Bit(kZRCanvasEffectPropertySize) | Bit(kZRCanvasEffectPropertySpread);
constexpr uint32_t kShadow = kSized | Bit(kZRCanvasEffectPropertyDistance) | Bit(kZRCanvasEffectPropertyAngle);
// Rows are indexed by the kind's code, so their order must match the codes of the effect-type
// names. Row 0 has only the common pair, row 2 is row 1 plus knockout, and row 3 is the only one
// with a source. A new kind needs a row here and a higher kKindCount.
constexpr uint32_t kKindProperties[kKindCount] = {
    kCommon, kShadow, kShadow | Bit(kZRCanvasEffectPropertyKnockout), kSized | Bit(kZRCanvasEffectPropertySource),
    kSized,
};

const ZRCanvasEffectPayload& EffectOf(ZRCanvasEffectRef effect)
{
    return *ZRCanvasPayload<ZRCanvasEffectPayload>(effect);
}

bool KindHas(uint32_t kind, ZRCanvasEffectProperty property)
{
    // The range test must come first, as kinds are not validated when an effect is made. A type of
    // -1 arrives as 4294967295 and has no properties at all, not even the common ones.
    return kind < kKindCount && (kKindProperties[kind] & Bit(property)) != 0;
}

// The defaults of a kind; the black colour is borrowed.
ZRCanvasEffectPayload Defaults(uint32_t kind)
{
    // Values are given by position, so they must follow the payload's field order. Every field is
    // filled whatever the kind, so that none is left undefined in the ones the kind does not use.
    return {kind, kZRGBlendModeSourceOver, ZRCanvasBlackColor(), 5, 0, 5, 60, true, kZRCanvasEffectSourceEdge};
}

// Returns the thrower's result, so that callers can write a test followed by || and pass the
// failure straight on. This relies on throwing giving false.
bool ThrowNotAvailable(uint32_t kind, ZRCanvasEffectProperty property)
{
    ZRAutoRef<ZRStringRef> name, type;
    if (!ZRCanvasNameCopyString(ZRCanvasNameTable::kEffectProperty, property, name.Out()))
        return false;
    // When the kind has no name, an empty string stands in for it, so that the error about the
    // property can still be raised.
    if (!ZRCanvasNameCopyString(ZRCanvasNameTable::kEffectType, kind, type.Out()) &&
        !ZRStringCreateWithCString("", type.Out()))
        return false;
    // The details are pairs of a key and a value, ended by the null pointer.
    return ZRErrorCreateAndThrow(kZRCanvasEffectPropertyNotAvailableErrorTypeInfo, "property", name.Get(), "type",
                                 type.Get(), nullptr);
}

bool ThrowInvalidValue(ZRCanvasEffectProperty property, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> name;
    if (!ZRCanvasNameCopyString(ZRCanvasNameTable::kEffectProperty, property, name.Out()))
        return false;
    return ZRErrorCreateAndThrow(kZRCanvasEffectPropertyInvalidValueErrorTypeInfo, "property", name.Get(), "value",
                                 value, nullptr);
}

bool Check(ZRCanvasEffectRef effect, ZRCanvasEffectProperty property)
{
    uint32_t kind = EffectOf(effect).kind;
    return KindHas(kind, property) || ThrowNotAvailable(kind, property);
}

// The new effect is made before the old reference is given up; on failure the caller's effect
// stays as it was.
void Replace(ZRCanvasEffectRef* effect, const ZRCanvasEffectPayload& payload)
{
    ZRCanvasEffectRef made;
    if (ZRCanvasValueCreateWith(kZRCanvasEffectTypeInfo, payload, &made))
        ZRCanvasReplace(effect, made);
}

// The member pointer picks the field, and property says which bit guards it; the two must name the
// same thing. When the check fails, out is not written.
template <typename Field>
void GetField(ZRCanvasEffectRef effect, ZRCanvasEffectProperty property, Field ZRCanvasEffectPayload::*field,
              Field* out)
{
    if (Check(effect, property))
        *out = EffectOf(effect).*field;
}

template <typename Field>
void SetField(ZRCanvasEffectRef* effect, ZRCanvasEffectProperty property, Field ZRCanvasEffectPayload::*field,
              Field value)
{
    if (!Check(*effect, property))
        return;
    // The copy holds the colour without retaining it. That is enough because the old effect keeps
    // it alive until Replace has made the new one.
    ZRCanvasEffectPayload payload = EffectOf(*effect);
    payload.*field = value;
    Replace(effect, payload);
}

// An unknown name raises the invalid-value error with the name itself as the offending value.
bool LookupBlendMode(ZRStringRef name, uint32_t* mode)
{
    return ZRCanvasNameLookup(ZRCanvasNameTable::kBlendMode, name, mode) ||
           ThrowInvalidValue(kZRCanvasEffectPropertyBlendMode, name);
}

bool LookupSource(ZRStringRef name, uint32_t* source)
{
    return ZRCanvasNameLookup(ZRCanvasNameTable::kEffectSource, name, source) ||
           ThrowInvalidValue(kZRCanvasEffectPropertySource, name);
}

// One entry of a property array: the value's type first, then whether the kind has the property.
bool ApplyProperty(ZRCanvasEffectPayload* payload, ZRNameRef key, ZRValueRef value)
{
    uint32_t code;
    if (!ZRCanvasNameLookup(ZRCanvasNameTable::kEffectProperty, ZRNameGetString(key), &code))
        return ZRErrorCreateAndThrow(kZRCanvasEffectInvalidPropertyErrorTypeInfo, "property", ZRNameGetString(key),
                                     nullptr);
    auto property = ZRCanvasEffectProperty(code);
    ZRValueTypeCode type = ZRValueGetTypeCode(value);
    // Stays false for a code that no case handles, so such an entry is refused as an invalid
    // value.
    bool typed = false;
    switch (property) {
    case kZRCanvasEffectPropertyColor:
        // A colour is a custom value, so the general type code would not tell it from other custom
        // values; its exact type is asked instead.
        typed = ZRCanvasValueIsOfType(value, kZRCanvasColorTypeInfo);
        break;
    case kZRCanvasEffectPropertyBlendMode:
    case kZRCanvasEffectPropertySource:
        typed = type == kZRValueTypeCodeString;
        break;
    case kZRCanvasEffectPropertySize:
    case kZRCanvasEffectPropertySpread:
    case kZRCanvasEffectPropertyDistance:
    case kZRCanvasEffectPropertyAngle:
        typed = type == kZRValueTypeCodeNumber;
        break;
    case kZRCanvasEffectPropertyKnockout:
        typed = type == kZRValueTypeCodeBoolean;
        break;
    }
    // Type errors win over availability: a string given for the size of kind 0 reports an invalid
    // value, although that kind has no size.
    if (!typed)
        return ThrowInvalidValue(property, value);
    if (!KindHas(payload->kind, property))
        return ThrowNotAvailable(payload->kind, property);
    // Called only from the numeric cases, where the first switch has already proved that the value
    // is a number; the cast depends on that.
    auto real = [&] { return float(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(value))); };
    switch (property) {
    case kZRCanvasEffectPropertyColor:
        // Not retained here; the array being read keeps the colour alive.
        payload->color = static_cast<ZRCanvasColorRef>(static_cast<ZRCustomValueRef>(value));
        return true;
    case kZRCanvasEffectPropertyBlendMode:
        // The right type is not enough for names: a string missing from the table still fails
        // here.
        return LookupBlendMode(static_cast<ZRStringRef>(value), &payload->blendMode);
    case kZRCanvasEffectPropertySource:
        return LookupSource(static_cast<ZRStringRef>(value), &payload->source);
    case kZRCanvasEffectPropertySize:
        payload->size = real();
        return true;
    case kZRCanvasEffectPropertySpread:
        payload->spread = real();
        return true;
    case kZRCanvasEffectPropertyDistance:
        payload->distance = real();
        return true;
    case kZRCanvasEffectPropertyAngle:
        payload->angle = real();
        return true;
    case kZRCanvasEffectPropertyKnockout:
        // Booleans are compared by identity with the constant for true.
        payload->knockout = value == kZRTrue;
        return true;
    }
    return true;
}

}  // namespace

extern "C" {

// Passes the code through unchecked; an unknown kind shows up only when a property is checked.
void ZRCanvasEffectEvaluateType(int32_t type, int32_t* out)
{
    *out = type;
}

void ZRCanvasEffectMake(int32_t type, ZRCanvasEffectRef* out)
{
    ZRCanvasValueCreateWith(kZRCanvasEffectTypeInfo, Defaults(uint32_t(type)), out);
}

void ZRCanvasEffectMakeWithPropertyArray(int32_t type, ZRArrayRef properties, ZRCanvasEffectRef* out)
{
    ZRCanvasEffectPayload payload = Defaults(uint32_t(type));
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    // The colour stays borrowed from the array (or the constant) until the value is made.
    while (ZRArrayIterate(properties, &iterator, &key, &value)) {
        // The first bad entry ends the whole build with its error pending, and out is not written.
        if (!ApplyProperty(&payload, key, value))
            return;
    }
    ZRCanvasValueCreateWith(kZRCanvasEffectTypeInfo, payload, out);
}

void ZRCanvasEffectGetTypeAsString(ZRCanvasEffectRef effect, ZRStringRef* out)
{
    ZRCanvasNameCopyString(ZRCanvasNameTable::kEffectType, EffectOf(effect).kind, out);
}

// No check is needed to read the colour, as every row of the table has it. The caller receives a
// retained reference.
void ZRCanvasEffectGetColor(ZRCanvasEffectRef effect, ZRCanvasColorRef* out)
{
    *out = ZRRetain(EffectOf(effect).color);
}

void ZRCanvasEffectSetColor(ZRCanvasColorRef color, ZRCanvasEffectRef* effect)
{
    SetField(effect, kZRCanvasEffectPropertyColor, &ZRCanvasEffectPayload::color, color);
}

void ZRCanvasEffectGetBlendModeAsString(ZRCanvasEffectRef effect, ZRStringRef* out)
{
    ZRCanvasNameCopyString(ZRCanvasNameTable::kBlendMode, EffectOf(effect).blendMode, out);
}

void ZRCanvasEffectSetBlendModeAsString(ZRStringRef mode, ZRCanvasEffectRef* effect)
{
    uint32_t code;
    // The code is set only when the lookup succeeds, so SetField never sees an uninitialised
    // value.
    if (LookupBlendMode(mode, &code))
        SetField(effect, kZRCanvasEffectPropertyBlendMode, &ZRCanvasEffectPayload::blendMode, code);
}

void ZRCanvasEffectGetSize(ZRCanvasEffectRef effect, float* out)
{
    GetField(effect, kZRCanvasEffectPropertySize, &ZRCanvasEffectPayload::size, out);
}

void ZRCanvasEffectSetSize(float size, ZRCanvasEffectRef* effect)
{
    // Numbers are stored as given, here and in the other numeric setters; nothing is clamped or
    // rounded.
    SetField(effect, kZRCanvasEffectPropertySize, &ZRCanvasEffectPayload::size, size);
}

void ZRCanvasEffectGetSpread(ZRCanvasEffectRef effect, float* out)
{
    GetField(effect, kZRCanvasEffectPropertySpread, &ZRCanvasEffectPayload::spread, out);
}

void ZRCanvasEffectSetSpread(float spread, ZRCanvasEffectRef* effect)
{
    SetField(effect, kZRCanvasEffectPropertySpread, &ZRCanvasEffectPayload::spread, spread);
}

void ZRCanvasEffectGetDistance(ZRCanvasEffectRef effect, float* out)
{
    GetField(effect, kZRCanvasEffectPropertyDistance, &ZRCanvasEffectPayload::distance, out);
}

void ZRCanvasEffectSetDistance(float distance, ZRCanvasEffectRef* effect)
{
    SetField(effect, kZRCanvasEffectPropertyDistance, &ZRCanvasEffectPayload::distance, distance);
}

void ZRCanvasEffectGetAngle(ZRCanvasEffectRef effect, float* out)
{
    GetField(effect, kZRCanvasEffectPropertyAngle, &ZRCanvasEffectPayload::angle, out);
}

void ZRCanvasEffectSetAngle(float degrees, ZRCanvasEffectRef* effect)
{
    // The angle is not wrapped, so 420 is stored as 420 and not as 60.
    SetField(effect, kZRCanvasEffectPropertyAngle, &ZRCanvasEffectPayload::angle, degrees);
}

void ZRCanvasEffectGetKnockOut(ZRCanvasEffectRef effect, bool* out)
{
    GetField(effect, kZRCanvasEffectPropertyKnockout, &ZRCanvasEffectPayload::knockout, out);
}

void ZRCanvasEffectSetKnockOut(bool knockout, ZRCanvasEffectRef* effect)
{
    SetField(effect, kZRCanvasEffectPropertyKnockout, &ZRCanvasEffectPayload::knockout, knockout);
}

void ZRCanvasEffectGetSourceAsString(ZRCanvasEffectRef effect, ZRStringRef* out)
{
    // Unlike the blend mode, the source belongs to one kind only, so it has to be checked before
    // its name is copied.
    if (Check(effect, kZRCanvasEffectPropertySource))
        ZRCanvasNameCopyString(ZRCanvasNameTable::kEffectSource, EffectOf(effect).source, out);
}

void ZRCanvasEffectSetSourceAsString(ZRStringRef source, ZRCanvasEffectRef* effect)
{
    // Checked ahead of the lookup, so a kind without a source reports that the property is not
    // available even when the name is unknown too. SetField repeats the check, which does no harm.
    if (!Check(*effect, kZRCanvasEffectPropertySource))
        return;
    uint32_t code;
    if (LookupSource(source, &code))
        SetField(effect, kZRCanvasEffectPropertySource, &ZRCanvasEffectPayload::source, code);
}

}  // extern "C"
