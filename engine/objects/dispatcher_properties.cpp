// The dispatcher's property table: the text attributes, pixels, colours and patterns an object
// inherits when no owner sets them, answered at the top of the owner chain. Every row is read-only
// and answers plain and effective requests alike. Pixels come from the screen's colours (black and
// white when there is no screen), as 0xRRGGBB of each component's high byte.
#include <new>

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/named_color.h"
#include "objects/dispatcher.h"
#include "objects/property_custom_types.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "objects/text_style.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// Size and height are separate constants behind separate rows. The height is not worked out from
// the size, so a change to one does not move the other.
constexpr uint32_t kDefaultTextSize = 14;
constexpr uint32_t kDefaultTextHeight = 18;
constexpr uint32_t kDefaultTextAlign = 0;  // left

constexpr ZRColor kBlack = {0, 0, 0};
constexpr ZRColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
// With no screen the background is a light grey, not white: 0xC0C0 keeps its high byte 0xC0 in
// GetPixel, which gives 0xC0C0C0.
constexpr ZRColor kBackground = {0xC0C0, 0xC0C0, 0xC0C0};

// A literal's interned string, retained for the caller; the status is error when memory ran out.
ZRStringRef Literal(Context context, const char* text)
{
    ZRStringRef string = ZRSTR(text);
    if (string == nullptr) {
        // The pending error is cleared because the failure is handed on through the context's
        // status instead.
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return nullptr;
    }
    // The interned string is shared, so the caller gets a reference of its own, which it can
    // release without taking away the shared one.
    return static_cast<ZRStringRef>(ZRRetain(string));
}

void GetTextFont(Context context, Target, ZRStringRef& out)
{
    // On failure out is left as it was, and only the status set by Literal tells the caller that
    // there is no font.
    if (ZRStringRef font = Literal(context, "Helvetica"))
        out = font;
}
void GetTextSize(Context, Target, uint32_t& out)
{
    out = kDefaultTextSize;
}
void GetTextHeight(Context, Target, uint32_t& out)
{
    out = kDefaultTextHeight;
}
void GetTextAlign(Context, Target, uint32_t& out)
{
    out = kDefaultTextAlign;
}
// The cast is unchecked: out must point to a ZRTextStyle, so the custom descriptor in this
// getter's row has to describe that same type.
void GetTextStyle(Context, Target, void* out)
{
    *static_cast<ZRTextStyle*>(out) = kZRTextStylePlain;
}

// The shade is a template argument, so each one yields a getter with the ordinary signature and a
// row needs no extra data to choose its colour.
enum class Shade { kBlack, kWhite, kBackground };

template <Shade Which>
void GetPixel(Context, Target, uint32_t& out)
{
    // The screen is looked up on every call, so an answer given before a screen exists is not kept
    // once there is one.
    const ZRColor& color = Which == Shade::kBlack   ? (ZRscreen != nullptr ? ZRscreen->GetBlack() : kBlack)
                           : Which == Shade::kWhite ? (ZRscreen != nullptr ? ZRscreen->GetWhite() : kWhite)
                                                    : (ZRscreen != nullptr ? ZRscreen->GetBackground() : kBackground);
    // Components are 16 bits wide and lose their low byte here: {0x1234, 0xABCD, 0xFFFF} becomes
    // 0x12ABFF.
    out = uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

// Unlike GetPixel this never asks the screen: the value is the fixed black or white constant
// together with its name.
template <bool Light>
void GetColor(Context context, Target, void* out)
{
    // The storage is treated as raw, so the object is constructed before anything can fail. The
    // error return below therefore still leaves a constructed colour in out.
    auto& color = *new (out) ZRInterfaceNamedColor();
    ZRStringRef name = ZRSTR(Light ? "white" : "black");
    if (name == nullptr) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    ZRInterfaceNamedColorSet(color, Light ? kWhite : kBlack, name);
}

void GetNoPattern(Context, Target, uint32_t*& out)
{
    // A null pointer means no value at all, which stays distinct from a pattern whose number is 0.
    out = nullptr;
}

// The type and the getter's out parameter must be changed together: the UInt16 and Enum rows use
// uint32_t getters, and the optional rows use one that sets a pointer.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, {}};
}

// Shared by the colour rows, it must describe ZRInterfaceNamedColor, the type GetColor constructs.
constexpr ZRPropertyDescriptor kNamedColor = &kZRPropertyCustomNamedColor;

// Constant initialisation means the rows are ready before any start-up code runs. Pixel and colour
// rows are independent answers: without a screen the background pixel is grey while the background
// colour is white.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyTextFont, kZRPropertyTypeString, GetTextFont),
    Row(kZRPropertyTextSize, kZRPropertyTypeUInt16, GetTextSize),
    Row(kZRPropertyTextAlign, kZRPropertyTypeEnum, GetTextAlign, &kZRVocabularyTextAlign),
    Row(kZRPropertyTextStyle, kZRPropertyTypeCustom, GetTextStyle, &kZRPropertyCustomTextStyle),
    Row(kZRPropertyTextHeight, kZRPropertyTypeUInt16, GetTextHeight),
    Row(kZRPropertyForegroundPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBlack>),
    Row(kZRPropertyHilitePixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBlack>),
    Row(kZRPropertyFourthPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBlack>),
    Row(kZRPropertyBottomPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBlack>),
    Row(kZRPropertyShadowPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBlack>),
    Row(kZRPropertyFocusPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBlack>),
    Row(kZRPropertyBackgroundPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kBackground>),
    Row(kZRPropertyTopPixel, kZRPropertyTypeUInt32, GetPixel<Shade::kWhite>),
    Row(kZRPropertyForegroundColor, kZRPropertyTypeCustom, GetColor<false>, kNamedColor),
    Row(kZRPropertyBorderColor, kZRPropertyTypeCustom, GetColor<false>, kNamedColor),
    Row(kZRPropertyTopColor, kZRPropertyTypeCustom, GetColor<false>, kNamedColor),
    Row(kZRPropertyBottomColor, kZRPropertyTypeCustom, GetColor<false>, kNamedColor),
    Row(kZRPropertyShadowColor, kZRPropertyTypeCustom, GetColor<false>, kNamedColor),
    Row(kZRPropertyFocusColor, kZRPropertyTypeCustom, GetColor<false>, kNamedColor),
    Row(kZRPropertyBackgroundColor, kZRPropertyTypeCustom, GetColor<true>, kNamedColor),
    Row(kZRPropertyHiliteColor, kZRPropertyTypeCustom, GetColor<true>, kNamedColor),
    Row(kZRPropertyForegroundPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyBackgroundPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyHilitePattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyBorderPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyTopPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyBottomPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyShadowPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
    Row(kZRPropertyFocusPattern, kZRPropertyTypeOptionalUInt32, GetNoPattern),
};

}  // namespace

// The link to the general object table comes first, and the count is taken from the array, so a
// new row needs no other edit here.
constinit const ZRPropertyTable kZRDispatcherPropertyTable = {&kZRObjectPropertyTable,
                                                              uint32_t(sizeof kRows / sizeof kRows[0]), kRows};

// Every dispatcher shares this one static table, so the caller must not free it.
const ZRPropertyTable* ZRDispatcher::GetPropertyTable() const
{
    return &kZRDispatcherPropertyTable;
}
