// The rows of the object table: the properties every object has, in the order that decides which
// row answers a request. Adapters turn a row's call into the object operation that does the work;
// the simple reads of record fields are here, the setters that do more live in
// object_property_setters.cpp, colours in object_colors.cpp, and custom, script and whole-object
// properties in their own files.
#include <new>

#include "controls/control.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/named_color.h"
#include "object_property_rows_private.h"
#include "objects/card.h"
#include "objects/object.h"
#include "objects/property_custom_types.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/text_style.h"

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// Thrown by CardOf when no card can be found, so reading the layer or the number can raise it.
// Setting the layer does not go through CardOf and reports its failures with the next code
// instead.
constexpr ZRScriptErrorCode kErrorLayerNoCard = 88;
constexpr ZRScriptErrorCode kErrorLayerRefused = 345;

// The adapters dereference the result at once without testing it, so a target must hold a live
// object before a row's getter or setter is called.
ZRObject* Of(Target target)
{
    return target.GetObject();
}

// --- Adapters of object operations.

template <auto Member>
struct Setter;
// Matches a member taking the context, the part and one value, and deduces T from it. The primary
// template has no body, so naming a member of another shape in a row fails to compile instead of
// calling it with the wrong arguments.
template <typename T, void (ZRObject::*Member)(ZRExecContext&, uint32_t, T)>
struct Setter<Member> {
    static void Call(Context context, Target target, T value) { (Of(target)->*Member)(context, target.part, value); }
};
// The address of the matching Call is a constant expression, which lets a row in the constinit
// table hold it without any code running at start-up.
template <auto Member>
constexpr auto kSet = &Setter<Member>::Call;

// Plain and effective forms of one geometry setter.
template <bool Effective, void (ZRObject::*Member)(ZRExecContext&, uint32_t, bool, uint32_t)>
void SetSize(Context context, Target target, uint32_t value)
{
    (Of(target)->*Member)(context, target.part, Effective, value);
}

// --- Identity and names.

void GetId(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetId();
}

// Kind is the property code itself, so one adapter serves the names and the textual ids. The
// string is written by the object. A false return is reported as a memory failure and leaves the
// context in the error status.
template <uint32_t Kind>
void GetName(Context context, Target target, ZRStringRef& out)
{
    if (!Of(target)->GetNameProperty(Kind, target.part, &out))
        ZRObjectPropertyFailMemory(context);
}

void GetAltId(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetAltId();
}
// The row takes a 32-bit number but only the low 16 bits reach the object: 65537 is stored as 1.
void SetAltId(Context, Target target, uint32_t value)
{
    Of(target)->SetAltId(uint16_t(value));
}

// The card of the part the object is seen on, or null (88 thrown).
ZRCard* CardOf(Context context, Target target)
{
    // The object's own answer for the part comes first. Only when that gives no card, and a part
    // was named, is the stack's card list searched for the part. The casts turn an object of
    // another kind into null, so both steps can be tried without checking types beforehand.
    ZRObject* object = Of(target);
    auto* card = dynamic_cast<ZRCard*>(object->GetCard(target.part));
    if (card == nullptr && target.part != 0) {
        if (auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get()))
            card = stack->FindCardInList(target.part);
    }
    // Throwing only records the error in the context, and null is still returned. Callers must
    // test the result before using it.
    if (card == nullptr)
        context.ThrowError(kErrorLayerNoCard);
    return card;
}

// The out pointer is untyped because the row is of the custom type; it must point at the int32_t
// that kZRPropertyCustomLayer works with. SetLayer relies on the same agreement.
void GetLayer(Context context, Target target, void* out)
{
    int32_t& layer = *static_cast<int32_t*>(out);
    // Zero is stored before anything can fail, so an object without a parent reads as 0 with no
    // error, and a failed count also leaves 0.
    layer = 0;
    if (Of(target)->GetParent() == nullptr)
        return;
    uint32_t count = 0;
    ZRCard* card = CardOf(context, target);
    // Any control counts here, whatever its kind, with no restriction to a layer. GetNumber makes
    // the same call but narrows it to the object's own type, so an object can have layer 5 and
    // number 2.
    if (card != nullptr && card->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, Of(target), &count, false))
        layer = int32_t(count);
}
void SetLayer(Context context, Target target, const void* value)
{
    // Layers start at 1. The value is tested while still signed, since a negative one cast to
    // uint32_t would turn into a huge position.
    int32_t layer = *static_cast<const int32_t*>(value);
    ZRObject* object = Of(target);
    // The card is looked up directly and not through CardOf, so a missing card ends in the one
    // refusal error below and not in two different errors. The card list of the stack is not tried
    // here.
    ZRCard* card = object->GetParent() != nullptr ? dynamic_cast<ZRCard*>(object->GetCard(target.part)) : nullptr;
    auto* control = dynamic_cast<ZRControl*>(object);
    // The tests run from left to right, so Relayer is reached only with a card, a control and a
    // layer of at least 1. Its own refusal raises the same error as a failed test.
    if (card == nullptr || control == nullptr || layer < 1 || !card->Relayer(control, uint32_t(layer)))
        context.ThrowError(kErrorLayerRefused);
}

// The position among the objects of the same kind on the card, bottom first; with HyperCard
// addressing among those of the layer the object sits in: the card's own when the card holds it,
// else the backgrounds'. The addressing rule itself would count every field as a background's.
void GetNumber(Context context, Target target, uint32_t& out)
{
    ZRObject* object = Of(target);
    out = 0;
    // Relies on the order of the object type values: types below the group have no number among
    // controls, and they read as 0 without an error.
    if (object->GetType() < kZRObjectTypeGroup)
        return;
    ZRStack* stack = dynamic_cast<ZRStack*>(object->GetStack().Get());
    ZRObjectType layer = kZRObjectTypeNone;
    // Without this addressing, or when the stack is unknown, the layer stays kZRObjectTypeNone and
    // the count covers the whole card. With it, a button whose parent is a group is counted among
    // the backgrounds' buttons, and one directly on the card among the card's.
    if (stack != nullptr && stack->UsesHcAddressing()) {
        ZRObject* parent = object->GetParent();
        layer = parent != nullptr && parent->GetType() == kZRObjectTypeCard ? kZRObjectTypeCard
                                                                            : kZRObjectTypeBackground;
    }
    // This may throw the no-card error; out then keeps the 0 stored at the start.
    ZRCard* card = CardOf(context, target);
    uint32_t count = 0;
    if (card != nullptr && card->CountChildren(object->GetType(), layer, object, &count, false))
        out = count;
}

// --- Colours, pixels and patterns.

ZRInterfaceNamedColor& NamedColorAt(void* place)
{
    // The caller's storage is raw memory for a custom value, so a colour must be constructed in it
    // before GetColorProperty fills it in. Assigning to it unconstructed would treat leftover
    // bytes as a colour's members.
    return *new (place) ZRInterfaceNamedColor();
}

// Keeps the high byte of each 16-bit channel and packs them as red, green, blue from the top. Red
// 0xFFFF, green 0x8000 and blue 0 give 0xFF0000 | 0x8000 | 0, which is 0xFF8000.
uint32_t Pixel(const ZRColor& color)
{
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

// An optional getter is handed out already pointing at storage for the value. Writing through it
// gives a value, while setting the pointer itself to null says there is none. The same convention
// holds for the optional text, pattern and owner getters.
template <uint32_t Slot>
void GetPixel(Context, Target target, uint32_t*& out)
{
    ZRInterfaceNamedColor color;
    Of(target)->GetColorProperty(Slot, false, color);
    *out = Pixel(color.color);
    // The colour is a local needed only for its channels, so it is cleared here once they are
    // read. GetColor does not clear, because there the filled colour is the result and belongs to
    // the caller.
    ZRInterfaceNamedColorClear(color);
}
// Asks for the effective colour, so the result is a plain number and not an optional one. The
// matching row has no setter, since pixels are set through the plain form.
template <uint32_t Slot>
void GetEffectivePixel(Context, Target target, uint32_t& out)
{
    ZRInterfaceNamedColor color;
    Of(target)->GetColorProperty(Slot, true, color);
    out = Pixel(color.color);
    ZRInterfaceNamedColorClear(color);
}
// A null pixel means that no value was given. It is passed on as it is, so SetPixelSlotProperty
// must accept null as well as a pointer to a number.
template <uint32_t Slot>
void SetPixel(Context context, Target target, const uint32_t* pixel)
{
    Of(target)->SetPixelSlotProperty(context, target.part, Slot, pixel);
}

// Constructs the colour in the caller's storage and has the object fill it. Effective is fixed by
// the row, so the plain and effective rows of a slot differ only in that argument.
template <uint32_t Slot, bool Effective>
void GetColor(Context, Target target, void* out)
{
    Of(target)->GetColorProperty(Slot, Effective, NamedColorAt(out));
}
// The cast is right only for rows that carry the kNamedColor descriptor, which says what the
// untyped value points at. The colour is passed by reference and stays the caller's.
template <uint32_t Slot>
void SetColor(Context context, Target target, const void* value)
{
    Of(target)->SetColorSlotProperty(context, target.part, Slot, *static_cast<const ZRInterfaceNamedColor*>(value));
}

// The object writes through out when it has a pattern for the slot. A false return becomes a null
// pointer, which the optional type reads as no value and not as pattern 0.
template <uint32_t Slot, bool Effective>
void GetPattern(Context, Target target, uint32_t*& out)
{
    if (!Of(target)->GetPatternProperty(Slot, Effective, out))
        out = nullptr;
}
template <uint32_t Slot>
void SetPattern(Context context, Target target, const uint32_t* pattern)
{
    Of(target)->SetPatternSlotProperty(context, target.part, Slot, pattern);
}

// Retained because the caller takes over a reference to the result, as with other strings returned
// by these getters. Without it the caller's release would not be balanced.
void GetEmpty(Context, Target, ZRValueRef& out)
{
    out = ZRRetain(kZREmptyString);
}
// Lets a script assign the property without an error and without any effect on the object;
// GetEmpty keeps answering with the empty string.
void IgnoreValue(Context, Target, ZRValueRef) {}
// Reads as no value whatever the slot holds, so a pattern set through a row using this getter has
// to be read back through the numbered slot's own row.
void GetNoPattern(Context, Target, uint32_t*& out)
{
    out = nullptr;
}

// The list is built by the object, one form for its own colours and one for the effective ones. A
// false return is treated as running out of memory.
template <bool Effective>
void GetColors(Context context, Target target, ZRStringRef& out)
{
    if (!Of(target)->GetColorsList(context, Effective, &out))
        ZRObjectPropertyFailMemory(context);
}
void SetColors(Context context, Target target, ZRStringRef text)
{
    Of(target)->SetColorsList(context, text);
}
template <bool Effective>
void GetPatterns(Context context, Target target, ZRStringRef& out)
{
    if (!Of(target)->GetPatternsList(Effective, &out))
        ZRObjectPropertyFailMemory(context);
}
void SetPatterns(Context context, Target target, ZRStringRef text)
{
    Of(target)->SetPatternsList(context, text);
}

// --- Flags.

template <uint32_t Bit>
void GetFlag(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(Bit);
}

// Redraws only when the flag really changed, so setting the property to the value it already has
// costs no repaint.
void SetLockLocation(Context, Target target, bool on)
{
    if (Of(target)->ChangeFlag(on, kZRObjectFlagLockLocation))
        Of(target)->Redraw();
}

// The extra flag records that the border is hidden, the opposite of what the property says, so a
// clear bit reads as true.
void GetShowFocusBorder(Context, Target target, bool& out)
{
    out = (Of(target)->GetExtraFlags() & kZRObjectExtraFocusBorderHidden) == 0;
}

// One stored width answers four properties: the border width, line size, pen width and pen height.
// Setting any of them therefore changes what the others read.
void GetBorderWidth(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetBorderWidth();
}

// The shadow flag is a single bit, so the number read here is 1 or 0 and never the distance; that
// is read by GetShadowOffset.
void GetShadow(Context, Target target, void* out)
{
    *static_cast<ZRShadowValue*>(out) = {true, int16_t(Of(target)->GetFlag(kZRObjectFlagShadow) ? 1 : 0)};
}
void SetShadow(Context context, Target target, const void* value)
{
    Of(target)->SetShadowProperty(context, target.part, *static_cast<const ZRShadowValue*>(value));
}

void GetShadowOffset(Context, Target target, int32_t& out)
{
    out = Of(target)->GetShadowOffset();
}
void SetShadowOffset(Context, Target target, int32_t value)
{
    // The row accepts 16-bit numbers but the object takes an int8_t. Clamping keeps the sign and
    // direction of a large offset: 200 becomes 127, where a bare cast would make it -56.
    Of(target)->SetShadowOffset(ZRPropertyClampTo<int8_t>(value));
    Of(target)->Redraw();
}

template <bool Effective>
void GetVisible(Context, Target target, bool& out)
{
    out = Of(target)->IsVisible(Effective);
}
// The exact complement of GetVisible for the same form, so the two properties cannot disagree.
template <bool Effective>
void GetInvisible(Context, Target target, bool& out)
{
    out = !Of(target)->IsVisible(Effective);
}

// There is no separate enabled flag. This and the disabled row read the same bit, one inverted.
void GetEnabled(Context, Target target, bool& out)
{
    out = !Of(target)->GetFlag(kZRObjectFlagDisabled);
}

// Selection is a state bit and not a flag, so it is read with GetState, the same test SetSelected
// makes before it changes anything.
void GetSelected(Context, Target target, bool& out)
{
    out = Of(target)->GetState(kZRObjectStateSelected);
}
// Through the engine's selection, so that what the property sets is what the selection commands
// and the selectedObjects see.
void SetSelected(Context context, Target target, bool on)
{
    ZRObject* object = Of(target);
    // Stops an object that is already selected from being added again, and one that is not from
    // being removed.
    if (on == object->GetState(kZRObjectStateSelected))
        return;
    // Only adding can report a failure, which is treated as running out of memory. The result of
    // removing is not looked at.
    if (!on)
        ZRselected.Remove(object, true);
    else if (!ZRselected.Add(object, true))
        ZRObjectPropertyFailMemory(context);
}

void SetTraversalOn(Context, Target target, bool on)
{
    ZRObject* object = Of(target);
    // The change is remembered and not acted on at once, so that the focus is dealt with before
    // the redraw and the redraw shows the final state.
    bool changed = object->ChangeFlag(on, kZRObjectFlagTraversalOn);
    // An object that may no longer take the focus must not keep it. This is tested even when the
    // flag was already off, since the focused state is held separately.
    if (!on && object->GetState(kZRObjectStateFocused))
        object->SetState(false, kZRObjectStateFocused);
    if (changed)
        object->Redraw();
}

template <uint32_t Kind>
void GetOwnerName(Context context, Target target, ZRStringRef*& out)
{
    ZRObject* parent = Of(target)->GetParent();
    // An object with no owner, or whose parent has the type none, has no value here, which differs
    // from an owner whose name is empty.
    if (parent == nullptr || parent->GetType() == kZRObjectTypeNone) {
        out = nullptr;
        return;
    }
    // The name asked for is the parent's, in the form given by Kind. Here out still points at the
    // caller's storage, so it is passed straight on as the destination.
    if (!parent->GetNameProperty(Kind, target.part, out))
        ZRObjectPropertyFailMemory(context);
}

void GetInk(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetInk();
}

void GetCantSelect(Context, Target target, bool& out)
{
    out = (Of(target)->GetExtraFlags() & kZRObjectExtraCantSelect) != 0;
}
// Reports the outcome of the object's own selectability test, inverted, where the plain form reads
// just the object's flag. The two can differ.
void GetEffectiveCantSelect(Context, Target target, bool& out)
{
    out = !Of(target)->IsSelectable(false);
}

// Blend level and opacity are complements out of 100: an opacity of 30 reads as a blend level of
// 70. The subtraction is unsigned, so opacity must stay within 0 to 100 or the result wraps to a
// huge number.
void GetBlendLevel(Context, Target target, uint32_t& out)
{
    out = 100u - Of(target)->GetOpacity();
}

// --- Text attributes.

void GetTextHeight(Context, Target target, uint32_t*& out)
{
    // A stored height of 0 means the object has none of its own, so it is reported as no value and
    // never as the number 0.
    uint16_t own = Of(target)->GetTextHeight();
    if (own == 0)
        out = nullptr;
    else
        *out = own;
}
void GetEffectiveTextHeight(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetEffectiveTextHeight();
}

// The masked bits are used as the enumeration's value without shifting, so the values in
// kZRVocabularyTextAlign must be the flag bits themselves. Moving the mask in the flag word would
// mean changing that vocabulary too.
void GetTextAlign(Context, Target target, uint32_t*& out)
{
    *out = Of(target)->GetFlags() & kZRObjectFlagTextAlignMask;
}
// Alignment is not looked up through owners: the effective form reads the same bits of the same
// object as the plain one.
void GetEffectiveTextAlign(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetFlags() & kZRObjectFlagTextAlignMask;
}
void SetTextAlign(Context, Target target, const uint32_t* align)
{
    ZRObject* object = Of(target);
    // The alignment takes several bits, so the old value has to be cleared before the new one is
    // set; otherwise the bits of both would be combined. A null value stops after the clearing and
    // leaves all of them zero.
    object->SetFlag(false, kZRObjectFlagTextAlignMask);
    if (align != nullptr)
        object->SetFlag(true, *align & kZRObjectFlagTextAlignMask);
    object->Redraw();
}

void GetTextFont(Context, Target target, ZRStringRef*& out)
{
    // The name is the object's own, and null means that none was set. Otherwise its string is
    // retained, because the caller receives a reference of its own while the name keeps its
    // string.
    ZRNameRef font = Of(target)->GetTextFont();
    if (font == nullptr)
        out = nullptr;
    else
        *out = static_cast<ZRStringRef>(ZRRetain(ZRNameGetString(font)));
}
// GetFontAttributes reports font, size and style together, so the variables for the other two must
// be supplied even though only the name is used.
void GetEffectiveTextFont(Context, Target target, ZRStringRef& out)
{
    ZRNameRef name;
    uint16_t size, style;
    Of(target)->GetFontAttributes(&name, &size, &style);
    out = static_cast<ZRStringRef>(ZRRetain(ZRNameGetString(name)));
}

// As with the height, a stored 0 stands for no size of the object's own and is reported as no
// value.
void GetTextSize(Context, Target target, uint32_t*& out)
{
    uint16_t own = Of(target)->GetTextSize();
    if (own == 0)
        out = nullptr;
    else
        *out = own;
}
// Takes the size from the resolved font attributes, so it gives a number even where the plain form
// reports none.
void GetEffectiveTextSize(Context, Target target, uint32_t& out)
{
    ZRNameRef name;
    uint16_t size, style;
    Of(target)->GetFontAttributes(&name, &size, &style);
    out = size;
}

void GetTextStyle(Context, Target target, void* out)
{
    *static_cast<ZRTextStyle*>(out) = Of(target)->GetTextStyle();
}
void GetEffectiveTextStyle(Context, Target target, void* out)
{
    ZRNameRef name;
    uint16_t size, style;
    // The returned bits tell which attributes were found. Without the style bit, style is not used
    // and the result is plain, so a caller of the effective form never receives an unset style.
    bool set = (Of(target)->GetFontAttributes(&name, &size, &style) & kZRObjectFontHasTextStyle) != 0;
    *static_cast<ZRTextStyle*>(out) = set ? style : kZRTextStylePlain;
}
void SetTextStyle(Context context, Target target, const void* value)
{
    Of(target)->SetTextStyleProperty(context, target.part, *static_cast<const ZRTextStyle*>(value));
}

// One style word of the own style (plain when none), named by the key.
bool StyleBit(Context context, Target target, ZRTextStyle* style, ZRTextStyle* bit)
{
    // The word comes from the key between the brackets. An unknown word, or one that parses to 0,
    // sets the error status and returns false, leaving both outputs unwritten; callers must stop
    // there.
    ZRTextStyle parsed;
    if (!ZRTextStyleParse(ZRNameGetString(target.key), &parsed) || parsed == 0) {
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    // A stored 0 means no style, and its weight and width fields would then not be plain's.
    // Starting from plain gives the callers a complete style to compare with or change one part
    // of.
    ZRTextStyle own = Of(target)->GetTextStyle();
    *style = own != 0 ? own : kZRTextStylePlain;
    *bit = parsed;
    return true;
}
// Whether the style word's part is in the style: its weight or width index, or its decorations.
bool HasStyleWord(ZRTextStyle style, ZRTextStyle word)
{
    // Decorations are tested first and by overlap, as they are separate bits that can be combined.
    // The weight and width in the word are masked out, so a bold underlined style still answers
    // true for underline.
    if ((word & ~(kZRTextStyleWeightMask | kZRTextStyleWidthMask)) != 0)
        return (style & word & ~(kZRTextStyleWeightMask | kZRTextStyleWidthMask)) != 0;
    // Weight is a number held in a field, not a set of bits, so it is compared as a whole. A word
    // whose weight equals plain's is taken not to name a weight, and the test moves on to the
    // width.
    if ((word & kZRTextStyleWeightMask) != (kZRTextStylePlain & kZRTextStyleWeightMask))
        return (style & kZRTextStyleWeightMask) == (word & kZRTextStyleWeightMask);
    if ((word & kZRTextStyleWidthMask) != (kZRTextStylePlain & kZRTextStyleWidthMask))
        return (style & kZRTextStyleWidthMask) == (word & kZRTextStyleWidthMask);
    // Reached when the word differs from plain in nothing. Plain then needs an exact match: a
    // style with any decoration, or another weight or width, is not plain.
    return style == kZRTextStylePlain;
}
void GetTextStyleElement(Context context, Target target, bool& out)
{
    ZRTextStyle style, word;
    // When the key is not a style word, out is left untouched and the error status set by StyleBit
    // is what the caller has to look at.
    if (StyleBit(context, target, &style, &word))
        out = HasStyleWord(style, word);
}
// Changes one part of a copy of the whole style and hands the copy to the same setter that the
// unkeyed property uses. The branches test in the same order as HasStyleWord, so that a word set
// here is found again by the getter.
void SetTextStyleElement(Context context, Target target, bool on)
{
    ZRTextStyle style, word;
    if (!StyleBit(context, target, &style, &word))
        return;
    constexpr ZRTextStyle kIndexes = kZRTextStyleWeightMask | kZRTextStyleWidthMask;
    if ((word & ~kIndexes) != 0) {
        // Only the decoration bits of the word are kept, so adding or removing them cannot disturb
        // the weight and width. With underline and strikeout both set, turning underline off
        // leaves strikeout.
        ZRTextStyle bits = word & ~kIndexes;
        style = on ? ZRTextStyle(style | bits) : ZRTextStyle(style & ~bits);
    } else if ((word & kZRTextStyleWeightMask) != (kZRTextStylePlain & kZRTextStyleWeightMask)) {
        // The weight field is cleared and then filled, because combining two weight numbers bit by
        // bit would give a third weight. Turning the word off puts back plain's weight, whichever
        // weight was there.
        ZRTextStyle weight = on ? (word & kZRTextStyleWeightMask) : (kZRTextStylePlain & kZRTextStyleWeightMask);
        style = ZRTextStyle((style & ~kZRTextStyleWeightMask) | weight);
    } else if ((word & kZRTextStyleWidthMask) != (kZRTextStylePlain & kZRTextStyleWidthMask)) {
        // Handled like the weight, within the width's own field; decorations and weight are
        // carried over unchanged.
        ZRTextStyle width = on ? (word & kZRTextStyleWidthMask) : (kZRTextStylePlain & kZRTextStyleWidthMask);
        style = ZRTextStyle((style & ~kZRTextStyleWidthMask) | width);
    } else if (on) {
        // Turning plain on drops every decoration, weight and width at once. Turning it off names
        // nothing to put in its place, so the style stays as it was.
        style = kZRTextStylePlain;
    }
    // The style passed on was built from plain when the object had none, so even turning a word
    // off hands over a full style and not an unset one.
    Of(target)->SetTextStyleProperty(context, target.part, style);
}

// Gives 1 for Unicode and 0 otherwise, the numbers that kZRVocabularyEncoding turns into words.
// The row has no setter, as the value follows from the font flags.
void GetEncoding(Context, Target target, uint32_t& out)
{
    out = (Of(target)->GetFontFlags() & kZRObjectFontUnicode) != 0 ? 1 : 0;
}

// --- Geometry.

ZRRectangle RectOf(Target target, bool effective)
{
    // Shared by the size, edge and corner adapters, so they all measure from the same rectangle
    // for a given form.
    return effective ? Of(target)->GetEffectiveRect() : Of(target)->GetRect();
}

template <bool Effective>
void GetRectangle(Context, Target target, ZRRectangle& out)
{
    out = RectOf(target, Effective);
}
// The rectangle is passed on with the form it is meant for, and the object converts an effective
// rectangle to its own. The position setters below end in this same call.
template <bool Effective>
void SetRectangle(Context context, Target target, ZRRectangle rect)
{
    Of(target)->SetRectangleProperty(context, target.part, Effective, rect);
}

template <bool Effective>
void GetWidth(Context, Target target, uint32_t& out)
{
    out = RectOf(target, Effective).width;
}
template <bool Effective>
void GetHeight(Context, Target target, uint32_t& out)
{
    out = RectOf(target, Effective).height;
}

// The edges and corners: which fraction of the width and height each one reads at (0, half, all).
enum Anchor : uint8_t { kNear, kMiddle, kFar };
struct Place {
    Anchor x;
    Anchor y;
};

int32_t Offset(Anchor anchor, uint16_t size)
{
    // Half is an integer division, so an odd size rounds down. A width of 101 gives 0, 50 and 101
    // for the three anchors.
    return anchor == kNear ? 0 : anchor == kMiddle ? size / 2 : size;
}

template <bool Effective, Anchor X, Anchor Y>
void GetPoint(Context, Target target, ZRPoint& out)
{
    ZRRectangle r = RectOf(target, Effective);
    // With x at 10 and a width of 101, the left, middle and right read 10, 60 and 111. The sums
    // are computed as int and then narrowed to the 16 bits of a point.
    out = {int16_t(r.x + Offset(X, r.width)), int16_t(r.y + Offset(Y, r.height))};
}
template <bool Effective, Anchor X, Anchor Y>
void SetPoint(Context context, Target target, ZRPoint point)
{
    ZRRectangle r = RectOf(target, Effective);
    // Moves the object without changing its size, by taking away the same offset that GetPoint
    // adds. Centring a width of 101 on 200 gives x = 200 - 50 = 150, and reading it back gives 150
    // + 50 = 200, so the rounding cancels out.
    r.x = int16_t(point.x - Offset(X, r.width));
    r.y = int16_t(point.y - Offset(Y, r.height));
    Of(target)->SetRectangleProperty(context, target.part, Effective, r);
}

// An edge: X edges read the horizontal anchor, the others the vertical one.
template <bool Effective, bool Horizontal, Anchor A>
void GetEdge(Context, Target target, int32_t& out)
{
    ZRRectangle r = RectOf(target, Effective);
    // Only one axis is used, picked at compile time. The far edge is position plus size: x at 10
    // and a width of 100 read as a right of 110.
    out = Horizontal ? r.x + Offset(A, r.width) : r.y + Offset(A, r.height);
}
template <bool Effective, bool Horizontal, Anchor A>
void SetEdge(Context context, Target target, int32_t value)
{
    ZRRectangle r = RectOf(target, Effective);
    // An edge setter moves the object and does not stretch it, as the width and height are kept.
    // Setting the right to 300 with a width of 100 puts x at 200, while y stays as it was.
    if (Horizontal)
        r.x = int16_t(value - Offset(A, r.width));
    else
        r.y = int16_t(value - Offset(A, r.height));
    // The same form must be used for measuring and for setting. Offsets taken from the effective
    // rectangle but applied to the plain one would be wrong wherever the two differ in size.
    Of(target)->SetRectangleProperty(context, target.part, Effective, r);
}

// --- Theme.

void GetTheme(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetTheme();
}
void GetEffectiveTheme(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetEffectiveTheme();
}
void GetThemeClass(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetThemeClass();
}
// The effective class is the control type the object resolves to for theming, while the plain form
// gives back the class that was stored.
void GetEffectiveThemeClass(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetThemeControlType();
}
void SetThemeClass(Context, Target target, uint32_t value)
{
    ZRObject* object = Of(target);
    // The class is stored before the fonts are worked out again, since they may depend on it.
    // Layout is redone only when RecomputeFonts reports a change, and the redraw comes last so
    // that it shows the new class, fonts and layout.
    object->SetThemeClass(value);
    if (object->RecomputeFonts(true))
        object->Relayout();
    object->Redraw();
}

// --- Row makers.

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertySetter setter, ZRPropertyDescriptor descriptor = {})
{
    // For a property with a single form. The two trailing flags keep their defaults, so the row is
    // neither one of a plain and effective pair nor keyed.
    return {code, false, type, descriptor, getter, setter};
}
// The first flag says this is not the effective form and the last that the property has both. Each
// property made with this has an Effective row beside it in the table; adding one without the
// other would leave half of the pair unanswered.
constexpr ZRPropertyInfo Plain(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter, ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter, true};
}
// The setter is empty unless given, which makes most effective forms read-only. The geometry rows
// pass one, since an effective rectangle can be set.
constexpr ZRPropertyInfo Effective(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                                   ZRPropertySetter setter = {}, ZRPropertyDescriptor descriptor = {})
{
    return {code, true, type, descriptor, getter, setter, true};
}
// For a property asked with a key in brackets; the adapter finds the key in target.key. A property
// that also works without a key needs a second row, as the custom keys and custom properties have.
constexpr ZRPropertyInfo Keyed(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter, false, true};
}

// Lets codes be written as a base plus a slot, or as bare numbers, where the enumeration has no
// separate name in use here.
constexpr ZRPropertyCode Code(uint32_t code)
{
    return ZRPropertyCode(code);
}

// The eight slots' pixel (231 + slot), colour (239 + slot) and pattern (248 + slot) rows.
template <uint32_t Slot>
constexpr ZRPropertyInfo kPixelRows[] = {
    Plain(Code(231 + Slot), kZRPropertyTypeOptionalUInt32, GetPixel<Slot>, SetPixel<Slot>),
    Effective(Code(231 + Slot), kZRPropertyTypeUInt32, GetEffectivePixel<Slot>),
};

// A custom row's descriptor tells how to handle the untyped storage given to its getter and
// setter, so it has to be on every row that uses GetColor or SetColor.
constexpr ZRPropertyDescriptor kNamedColor = &kZRPropertyCustomNamedColor;

// The type in a row must agree with the last parameter of its getter and setter. Several codes may
// share adapters: slot 0 answers to the pen colour and to 239, slot 1 to the brush colour and to
// 240. Slot 2 is 233 as a pixel, 241 as a colour and 250 as a pattern, so the slot argument has to
// be kept in step with the code by hand.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyId, kZRPropertyTypeUInt32, GetId, kSet<&ZRObject::SetIdProperty>),
    Row(kZRPropertyShortId, kZRPropertyTypeUInt32, GetId, kSet<&ZRObject::SetIdProperty>),
    Row(kZRPropertyAbbreviatedId, kZRPropertyTypeString, GetName<kZRPropertyAbbreviatedId>, {}),
    Row(kZRPropertyLongId, kZRPropertyTypeString, GetName<kZRPropertyLongId>, {}),
    Row(kZRPropertyName, kZRPropertyTypeString, GetName<kZRPropertyName>, kSet<&ZRObject::SetNameProperty>),
    Row(kZRPropertyAbbreviatedName, kZRPropertyTypeString, GetName<kZRPropertyAbbreviatedName>, {}),
    Row(kZRPropertyShortName, kZRPropertyTypeString, GetName<kZRPropertyShortName>, {}),
    Row(kZRPropertyLongName, kZRPropertyTypeString, GetName<kZRPropertyLongName>, {}),
    Row(kZRPropertyAltId, kZRPropertyTypeUInt32, GetAltId, SetAltId),
    Row(kZRPropertyLayer, kZRPropertyTypeCustom, GetLayer, SetLayer, &kZRPropertyCustomLayer),
    Row(kZRPropertyScript, kZRPropertyTypeString, ZRObjectGetScript, ZRObjectSetScript),
    Row(kZRPropertyBehavior, kZRPropertyTypeOptionalString, ZRObjectGetBehavior, ZRObjectSetBehavior),
    Row(kZRPropertyNumber, kZRPropertyTypeUInt32, GetNumber, {}),
    kPixelRows<0>[0], kPixelRows<0>[1], kPixelRows<1>[0], kPixelRows<1>[1],
    kPixelRows<2>[0], kPixelRows<2>[1], kPixelRows<3>[0], kPixelRows<3>[1],
    kPixelRows<4>[0], kPixelRows<4>[1], kPixelRows<5>[0], kPixelRows<5>[1],
    kPixelRows<6>[0], kPixelRows<6>[1], kPixelRows<7>[0], kPixelRows<7>[1],
    Row(kZRPropertyPenBack, kZRPropertyTypeAny, GetEmpty, IgnoreValue),
    Row(kZRPropertyFillBack, kZRPropertyTypeAny, GetEmpty, IgnoreValue),
    Row(kZRPropertyPenPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern, SetPattern<0>),
    Row(kZRPropertyBrushPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern, SetPattern<0>),
    Plain(kZRPropertyPenColor, kZRPropertyTypeCustom, GetColor<0, false>, SetColor<0>, kNamedColor),
    Effective(kZRPropertyPenColor, kZRPropertyTypeCustom, GetColor<0, true>, {}, kNamedColor),
    Plain(kZRPropertyBrushColor, kZRPropertyTypeCustom, GetColor<1, false>, SetColor<1>, kNamedColor),
    Effective(kZRPropertyBrushColor, kZRPropertyTypeCustom, GetColor<1, true>, {}, kNamedColor),
    Plain(Code(239), kZRPropertyTypeCustom, GetColor<0, false>, SetColor<0>, kNamedColor),
    Effective(Code(239), kZRPropertyTypeCustom, GetColor<0, true>, {}, kNamedColor),
    Plain(Code(240), kZRPropertyTypeCustom, GetColor<1, false>, SetColor<1>, kNamedColor),
    Effective(Code(240), kZRPropertyTypeCustom, GetColor<1, true>, {}, kNamedColor),
    Plain(Code(241), kZRPropertyTypeCustom, GetColor<2, false>, SetColor<2>, kNamedColor),
    Effective(Code(241), kZRPropertyTypeCustom, GetColor<2, true>, {}, kNamedColor),
    Plain(Code(242), kZRPropertyTypeCustom, GetColor<3, false>, SetColor<3>, kNamedColor),
    Effective(Code(242), kZRPropertyTypeCustom, GetColor<3, true>, {}, kNamedColor),
    Plain(Code(243), kZRPropertyTypeCustom, GetColor<4, false>, SetColor<4>, kNamedColor),
    Effective(Code(243), kZRPropertyTypeCustom, GetColor<4, true>, {}, kNamedColor),
    Plain(Code(244), kZRPropertyTypeCustom, GetColor<5, false>, SetColor<5>, kNamedColor),
    Effective(Code(244), kZRPropertyTypeCustom, GetColor<5, true>, {}, kNamedColor),
    Plain(Code(245), kZRPropertyTypeCustom, GetColor<6, false>, SetColor<6>, kNamedColor),
    Effective(Code(245), kZRPropertyTypeCustom, GetColor<6, true>, {}, kNamedColor),
    Plain(Code(246), kZRPropertyTypeCustom, GetColor<7, false>, SetColor<7>, kNamedColor),
    Effective(Code(246), kZRPropertyTypeCustom, GetColor<7, true>, {}, kNamedColor),
    Plain(Code(248), kZRPropertyTypeOptionalUInt32, GetPattern<0, false>, SetPattern<0>),
    Effective(Code(248), kZRPropertyTypeOptionalUInt32, GetPattern<0, true>),
    Plain(Code(249), kZRPropertyTypeOptionalUInt32, GetPattern<1, false>, SetPattern<1>),
    Effective(Code(249), kZRPropertyTypeOptionalUInt32, GetPattern<1, true>),
    Plain(Code(250), kZRPropertyTypeOptionalUInt32, GetPattern<2, false>, SetPattern<2>),
    Effective(Code(250), kZRPropertyTypeOptionalUInt32, GetPattern<2, true>),
    Plain(Code(251), kZRPropertyTypeOptionalUInt32, GetPattern<3, false>, SetPattern<3>),
    Effective(Code(251), kZRPropertyTypeOptionalUInt32, GetPattern<3, true>),
    Plain(Code(252), kZRPropertyTypeOptionalUInt32, GetPattern<4, false>, SetPattern<4>),
    Effective(Code(252), kZRPropertyTypeOptionalUInt32, GetPattern<4, true>),
    Plain(Code(253), kZRPropertyTypeOptionalUInt32, GetPattern<5, false>, SetPattern<5>),
    Effective(Code(253), kZRPropertyTypeOptionalUInt32, GetPattern<5, true>),
    Plain(Code(254), kZRPropertyTypeOptionalUInt32, GetPattern<6, false>, SetPattern<6>),
    Effective(Code(254), kZRPropertyTypeOptionalUInt32, GetPattern<6, true>),
    Plain(Code(255), kZRPropertyTypeOptionalUInt32, GetPattern<7, false>, SetPattern<7>),
    Effective(Code(255), kZRPropertyTypeOptionalUInt32, GetPattern<7, true>),
    Plain(kZRPropertyColors, kZRPropertyTypeString, GetColors<false>, SetColors),
    Effective(kZRPropertyColors, kZRPropertyTypeString, GetColors<true>),
    Plain(kZRPropertyPatterns, kZRPropertyTypeString, GetPatterns<false>, SetPatterns),
    Effective(kZRPropertyPatterns, kZRPropertyTypeString, GetPatterns<true>),
    Row(kZRPropertyLockLocation, kZRPropertyTypeBool, GetFlag<kZRObjectFlagLockLocation>, SetLockLocation),
    Plain(kZRPropertyTextHeight, kZRPropertyTypeOptionalUInt16, GetTextHeight,
          kSet<&ZRObject::SetTextHeightProperty>),
    Effective(kZRPropertyTextHeight, kZRPropertyTypeUInt16, GetEffectiveTextHeight),
    Plain(kZRPropertyTextAlign, kZRPropertyTypeOptionalEnum, GetTextAlign, SetTextAlign, &kZRVocabularyTextAlign),
    Effective(kZRPropertyTextAlign, kZRPropertyTypeEnum, GetEffectiveTextAlign, {}, &kZRVocabularyTextAlign),
    Plain(kZRPropertyTextFont, kZRPropertyTypeOptionalString, GetTextFont, kSet<&ZRObject::SetTextFontProperty>),
    Effective(kZRPropertyTextFont, kZRPropertyTypeString, GetEffectiveTextFont),
    Plain(kZRPropertyTextSize, kZRPropertyTypeOptionalUInt16, GetTextSize, kSet<&ZRObject::SetTextSizeProperty>),
    Effective(kZRPropertyTextSize, kZRPropertyTypeUInt16, GetEffectiveTextSize),
    Plain(kZRPropertyTextStyle, kZRPropertyTypeCustom, GetTextStyle, SetTextStyle, &kZRPropertyCustomTextStyle),
    Effective(kZRPropertyTextStyle, kZRPropertyTypeCustom, GetEffectiveTextStyle, {}, &kZRPropertyCustomTextStyle),
    Row(kZRPropertyShowBorder, kZRPropertyTypeBool, GetFlag<kZRObjectFlagShowBorder>,
        kSet<&ZRObject::SetShowBorderProperty>),
    Row(kZRPropertyShowFocusBorder, kZRPropertyTypeBool, GetShowFocusBorder,
        kSet<&ZRObject::SetShowFocusBorderProperty>),
    Row(kZRPropertyBorderWidth, kZRPropertyTypeUInt16, GetBorderWidth, kSet<&ZRObject::SetBorderWidthProperty>),
    Row(kZRPropertyLineSize, kZRPropertyTypeUInt16, GetBorderWidth, kSet<&ZRObject::SetBorderWidthProperty>),
    Row(kZRPropertyPenWidth, kZRPropertyTypeUInt16, GetBorderWidth, kSet<&ZRObject::SetBorderWidthProperty>),
    Row(kZRPropertyPenHeight, kZRPropertyTypeUInt16, GetBorderWidth, kSet<&ZRObject::SetBorderWidthProperty>),
    Row(kZRPropertyOpaque, kZRPropertyTypeBool, GetFlag<kZRObjectFlagOpaque>, kSet<&ZRObject::SetOpaqueProperty>),
    Row(kZRPropertyFilled, kZRPropertyTypeBool, GetFlag<kZRObjectFlagOpaque>, kSet<&ZRObject::SetOpaqueProperty>),
    Row(kZRPropertyShadow, kZRPropertyTypeCustom, GetShadow, SetShadow, &kZRPropertyCustomShadow),
    Row(kZRPropertyShadowOffset, kZRPropertyTypeInt16, GetShadowOffset, SetShadowOffset),
    Row(kZRPropertyThreeD, kZRPropertyTypeBool, GetFlag<kZRObjectFlagThreeD>, kSet<&ZRObject::SetThreeDProperty>),
    Plain(kZRPropertyVisible, kZRPropertyTypeBool, GetVisible<false>, kSet<&ZRObject::SetVisibleProperty>),
    Effective(kZRPropertyVisible, kZRPropertyTypeBool, GetVisible<true>),
    Plain(kZRPropertyInvisible, kZRPropertyTypeBool, GetInvisible<false>, kSet<&ZRObject::SetInvisibleProperty>),
    Effective(kZRPropertyInvisible, kZRPropertyTypeBool, GetInvisible<true>),
    Row(kZRPropertyEnabled, kZRPropertyTypeBool, GetEnabled, kSet<&ZRObject::SetEnabledProperty>),
    Row(kZRPropertyDisabled, kZRPropertyTypeBool, GetFlag<kZRObjectFlagDisabled>,
        kSet<&ZRObject::SetDisabledProperty>),
    Row(kZRPropertySelected, kZRPropertyTypeBool, GetSelected, SetSelected),
    Row(kZRPropertyTraversalOn, kZRPropertyTypeBool, GetFlag<kZRObjectFlagTraversalOn>, SetTraversalOn),
    Row(kZRPropertyOwner, kZRPropertyTypeOptionalString, GetOwnerName<kZRPropertyName>, {}),
    Row(kZRPropertyShortOwner, kZRPropertyTypeOptionalString, GetOwnerName<kZRPropertyShortName>, {}),
    Row(kZRPropertyAbbreviatedOwner, kZRPropertyTypeOptionalString, GetOwnerName<kZRPropertyAbbreviatedName>, {}),
    Row(kZRPropertyLongOwner, kZRPropertyTypeOptionalString, GetOwnerName<kZRPropertyLongName>, {}),
    Plain(kZRPropertyProperties, kZRPropertyTypeArray, ZRObjectGetPropertiesArray, ZRObjectSetPropertiesArray),
    Effective(kZRPropertyProperties, kZRPropertyTypeArray, ZRObjectGetEffectivePropertiesArray),
    Row(kZRPropertyCustomPropertySet, kZRPropertyTypeString, ZRObjectGetCustomPropertySet,
        ZRObjectSetCustomPropertySet),
    Row(kZRPropertyCustomPropertySets, kZRPropertyTypeLinesOfString, ZRObjectGetCustomPropertySets,
        ZRObjectSetCustomPropertySets),
    Row(kZRPropertyInk, kZRPropertyTypeEnum, GetInk, kSet<&ZRObject::SetInkProperty>, &kZRVocabularyInkNames),
    Plain(kZRPropertyCantSelect, kZRPropertyTypeBool, GetCantSelect, kSet<&ZRObject::SetCantSelectProperty>),
    Effective(kZRPropertyCantSelect, kZRPropertyTypeBool, GetEffectiveCantSelect),
    Row(kZRPropertyBlendLevel, kZRPropertyTypeUInt16, GetBlendLevel, kSet<&ZRObject::SetBlendLevelProperty>),
    Plain(kZRPropertyLocation, kZRPropertyTypePoint, GetPoint<false, kMiddle, kMiddle>,
          SetPoint<false, kMiddle, kMiddle>),
    Effective(kZRPropertyLocation, kZRPropertyTypePoint, GetPoint<true, kMiddle, kMiddle>,
              SetPoint<true, kMiddle, kMiddle>),
    Plain(kZRPropertyRect, kZRPropertyTypeRectangle, GetRectangle<false>, SetRectangle<false>),
    Effective(kZRPropertyRect, kZRPropertyTypeRectangle, GetRectangle<true>, SetRectangle<true>),
    Plain(kZRPropertyWidth, kZRPropertyTypeUInt16, GetWidth<false>, SetSize<false, &ZRObject::SetWidthProperty>),
    Effective(kZRPropertyWidth, kZRPropertyTypeUInt16, GetWidth<true>, SetSize<true, &ZRObject::SetWidthProperty>),
    Plain(kZRPropertyHeight, kZRPropertyTypeUInt16, GetHeight<false>, SetSize<false, &ZRObject::SetHeightProperty>),
    Effective(kZRPropertyHeight, kZRPropertyTypeUInt16, GetHeight<true>,
              SetSize<true, &ZRObject::SetHeightProperty>),
    Plain(kZRPropertyLeft, kZRPropertyTypeInt16, GetEdge<false, true, kNear>, SetEdge<false, true, kNear>),
    Plain(kZRPropertyRight, kZRPropertyTypeInt16, GetEdge<false, true, kFar>, SetEdge<false, true, kFar>),
    Plain(kZRPropertyBottom, kZRPropertyTypeInt16, GetEdge<false, false, kFar>, SetEdge<false, false, kFar>),
    Plain(kZRPropertyTop, kZRPropertyTypeInt16, GetEdge<false, false, kNear>, SetEdge<false, false, kNear>),
    Plain(kZRPropertyTopLeft, kZRPropertyTypePoint, GetPoint<false, kNear, kNear>, SetPoint<false, kNear, kNear>),
    Plain(kZRPropertyTopRight, kZRPropertyTypePoint, GetPoint<false, kFar, kNear>, SetPoint<false, kFar, kNear>),
    Plain(kZRPropertyBottomLeft, kZRPropertyTypePoint, GetPoint<false, kNear, kFar>, SetPoint<false, kNear, kFar>),
    Plain(kZRPropertyBottomRight, kZRPropertyTypePoint, GetPoint<false, kFar, kFar>, SetPoint<false, kFar, kFar>),
    Effective(kZRPropertyLeft, kZRPropertyTypeInt16, GetEdge<true, true, kNear>, SetEdge<true, true, kNear>),
    Effective(kZRPropertyRight, kZRPropertyTypeInt16, GetEdge<true, true, kFar>, SetEdge<true, true, kFar>),
    Effective(kZRPropertyBottom, kZRPropertyTypeInt16, GetEdge<true, false, kFar>, SetEdge<true, false, kFar>),
    Effective(kZRPropertyTop, kZRPropertyTypeInt16, GetEdge<true, false, kNear>, SetEdge<true, false, kNear>),
    Effective(kZRPropertyTopLeft, kZRPropertyTypePoint, GetPoint<true, kNear, kNear>, SetPoint<true, kNear, kNear>),
    Effective(kZRPropertyTopRight, kZRPropertyTypePoint, GetPoint<true, kFar, kNear>, SetPoint<true, kFar, kNear>),
    Effective(kZRPropertyBottomLeft, kZRPropertyTypePoint, GetPoint<true, kNear, kFar>,
              SetPoint<true, kNear, kFar>),
    Effective(kZRPropertyBottomRight, kZRPropertyTypePoint, GetPoint<true, kFar, kFar>, SetPoint<true, kFar, kFar>),
    Row(kZRPropertyEncoding, kZRPropertyTypeEnum, GetEncoding, {}, &kZRVocabularyEncoding),
    Keyed(kZRPropertyTextStyle, kZRPropertyTypeBool, GetTextStyleElement, SetTextStyleElement),
    Keyed(kZRPropertyCustomKeys, kZRPropertyTypeString, ZRObjectGetCustomKeys, ZRObjectSetCustomKeys),
    Keyed(kZRPropertyCustomProperties, kZRPropertyTypeAny, ZRObjectGetCustomProperties, ZRObjectSetCustomProperties),
    Row(kZRPropertyCustomProperties, kZRPropertyTypeAny, ZRObjectGetCustomProperties, ZRObjectSetCustomProperties),
    Row(kZRPropertyCustomKeys, kZRPropertyTypeString, ZRObjectGetCustomKeys, ZRObjectSetCustomKeys),
    Plain(kZRPropertyTheme, kZRPropertyTypeEnum, GetTheme, kSet<&ZRObject::SetThemeProperty>, &kZRVocabularyTheme),
    Effective(kZRPropertyTheme, kZRPropertyTypeEnum, GetEffectiveTheme, {}, &kZRVocabularyTheme),
    Plain(kZRPropertyThemeClass, kZRPropertyTypeEnum, GetThemeClass, SetThemeClass, &kZRVocabularyControlType),
    Effective(kZRPropertyThemeClass, kZRPropertyTypeEnum, GetEffectiveThemeClass, {}, &kZRVocabularyControlType),
    Row(kZRPropertyScriptStatus, kZRPropertyTypeEnum, ZRObjectGetScriptStatus, {}, &kZRVocabularyScriptStatus),
    Plain(kZRPropertyWexAvailableHandlers, kZRPropertyTypeProperLinesOfString, ZRObjectGetAvailableHandlers, {}),
    Effective(kZRPropertyWexAvailableHandlers, kZRPropertyTypeProperLinesOfString,
              ZRObjectGetEffectiveAvailableHandlers),
    Keyed(kZRPropertyWexAvailableVariables, kZRPropertyTypeString, ZRObjectGetAvailableVariables, {}),
    Row(kZRPropertyWexAvailableVariables, kZRPropertyTypeString, ZRObjectGetAvailableVariables, {}),
    Plain(kZRPropertyWexScriptDescription, kZRPropertyTypeAny, ZRObjectGetScriptDescription, {}),
    Effective(kZRPropertyWexScriptDescription, kZRPropertyTypeAny, ZRObjectGetEffectiveScriptDescription),
    Row(kZRPropertyWexBehaviorUses, kZRPropertyTypeArray, ZRObjectGetBehaviorUses, {}),
};

}  // namespace

// Clears the library's pending error and leaves the failure in the context's status alone, so it
// is not reported twice. It returns false so that a caller returning bool can fail in one
// statement. It stands outside the unnamed namespace to be callable from other files.
bool ZRObjectPropertyFailMemory(ZRExecContext& context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
    return false;
}

// The count is computed from kRows, so a row can be added or removed without a second edit. Like
// the rows, the table is initialised at compile time and can be used by other static data before
// start-up code runs.
constinit const ZRPropertyTable kZRObjectPropertyTable = {nullptr, uint32_t(sizeof kRows / sizeof kRows[0]), kRows};
