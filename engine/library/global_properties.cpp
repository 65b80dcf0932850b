// The rows of the global property table, in the order that decides which row answers first. The
// settings of families built later (printing, sound, the pasteboard, the server, dialogs, fonts)
// live here as stand-ins that answer their start value and keep what scripts set, until those
// families replace them.
#include "library/global_properties.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "controls/group.h"
#include "controls/image.h"
#include "controls/image_paint.h"
#include "controls/image_pattern_cache.h"
#include "controls/player.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/secure_mode.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "foundation/utf8_text.h"
#include "images/image_rep_cache.h"
#include "library/arrays.h"
#include "library/crypto.h"
#include "library/cursor_settings.h"
#include "library/debugging.h"
#include "library/dialogs.h"
#include "library/drag_and_drop.h"
#include "library/files.h"
#include "library/font_queries.h"
#include "library/hooks.h"
#include "library/interface_display.h"
#include "library/interface_settings.h"
#include "library/interface_values.h"
#include "library/multimedia.h"
#include "library/named_color.h"
#include "library/network.h"
#include "library/network_interfaces.h"
#include "library/numeric.h"
#include "library/pasteboard.h"
#include "library/object_resolvers.h"
#include "library/runtime_info.h"
#include "library/runtime_settings.h"
#include "library/tools.h"
#include "library/global_property_bodies.h"
#include "media/audio_clip.h"
#include "printing/cairo_printer.h"
#include "printing/printer.h"
#include "exec/debugger.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/link_attributes.h"
#include "objects/object.h"
#include "objects/property_vocabularies.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "render/screen_update.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/pixel_scale.h"
#include "runtime/ui_context.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/hypercard_import.h"
#include "syntax/property.h"
#include "widgets/extension.h"

namespace {

using Target = const ZRKeyedObjectTarget&;

// --- Settings held in engine globals.
template <auto* Flag>
void GetFlag(ZRExecContext&, Target, bool& value)
{
    // The flag is a template argument, so each global gets a function of its own that a row can
    // point to, and nothing has to be looked up at run time.
    value = *Flag;
}
// For settings that need no action when they change: the store is all that happens, and code that
// reads the global sees the new value the next time it looks. A setting that has to act at once
// needs its own setter or the redrawing one below.
template <auto* Flag>
void SetFlag(ZRExecContext&, Target, bool value)
{
    *Flag = value;
}
// Settings whose change shows in every open window: each open stack is redrawn whole.
template <bool* Flag>
void SetFlagAndRedrawStacks(ZRExecContext&, Target, bool value)
{
    *Flag = value;
    // The store comes first, so that any drawing this call leads to finds the new value.
    ZRRedrawDirtyAllStacks();
}
template <typename T, T* Number>
void SetNumberAndRedrawStacks(ZRExecContext&, Target, uint32_t value)
{
    *Number = T(value);
    ZRRedrawDirtyAllStacks();
}
template <typename T, T* Number>
void GetNumber(ZRExecContext&, Target, uint32_t& value)
{
    // Numbers travel between rows and accessors as uint32_t whatever the width of the global, so a
    // 16-bit one is widened here and narrowed again in the setters.
    value = uint32_t(*Number);
}
// T has to be the global's own type. With a 16-bit T the low 16 bits are kept, so 65537 would be
// stored as 1; setters that need limits, such as SetPolySides, apply them before they narrow.
template <typename T, T* Number>
void SetNumber(ZRExecContext&, Target, uint32_t value)
{
    *Number = T(value);
}
template <double* Number>
void GetReal(ZRExecContext&, Target, double& value)
{
    value = *Number;
}
template <double* Number>
void SetReal(ZRExecContext&, Target, double value)
{
    *Number = value;
}

// --- Stand-ins: one slot per property code, starting at the family's start value.
template <ZRPropertyCode Code, typename T, T Start>
struct Slot {
    // A slot is known by its code, type and start value together, because each mix of template
    // arguments has a static of its own. The getter and setter of a property therefore have to
    // name the same start: a getter with start 0 and a setter with start 1 would work on two
    // separate values.
    static inline T value = Start;
};
// Rows use this with SetStoredFlag and the same two arguments, so a script reads back what it set
// although the set has no other effect here.
template <ZRPropertyCode Code, bool Start>
void GetStoredFlag(ZRExecContext&, Target, bool& value)
{
    value = Slot<Code, bool, Start>::value;
}
template <ZRPropertyCode Code, bool Start>
void SetStoredFlag(ZRExecContext&, Target, bool value)
{
    Slot<Code, bool, Start>::value = value;
}
// The start value is what a script reads before anything has been set: kZRPropertyTraceDelay reads
// 500 and kZRPropertyProcessType reads 1. A row without the setter, such as
// kZRPropertySystemAppearance, goes on giving its start.
template <ZRPropertyCode Code, uint32_t Start>
void GetStoredNumber(ZRExecContext&, Target, uint32_t& value)
{
    value = Slot<Code, uint32_t, Start>::value;
}
template <ZRPropertyCode Code, uint32_t Start>
void SetStoredNumber(ZRExecContext&, Target, uint32_t value)
{
    // The slot keeps all 32 bits, while SetNumber narrows to the type of its global.
    Slot<Code, uint32_t, Start>::value = value;
}
// A whole-number start value: clang before 18 takes no floating template arguments.
template <ZRPropertyCode Code, int32_t Start>
struct RealSlot {
    static inline double value = Start;
};
template <ZRPropertyCode Code, int32_t Start>
void GetStoredReal(ZRExecContext&, Target, double& value)
{
    value = RealSlot<Code, Start>::value;
}
template <ZRPropertyCode Code, int32_t Start>
void SetStoredReal(ZRExecContext&, Target, double value)
{
    RealSlot<Code, Start>::value = value;
}
// Text slots start empty and hold one reference.
template <ZRPropertyCode Code>
struct TextSlot {
    static inline ZRStringRef value = nullptr;
};
template <ZRPropertyCode Code>
void GetStoredText(ZRExecContext&, Target, ZRStringRef& value)
{
    // The caller gets a reference of its own, so releasing the answer does not take the text out
    // of the slot. A slot that was not set yet gives null, the same answer as GetEmptyString.
    value = TextSlot<Code>::value != nullptr ? static_cast<ZRStringRef>(ZRValueRetain(TextSlot<Code>::value)) : nullptr;
}
template <ZRPropertyCode Code>
void SetStoredText(ZRExecContext& ctxt, Target, ZRStringRef value)
{
    // The copy is made before the old text goes. A failed copy then leaves the slot as it was, and
    // a value that happens to be the slot's own text is still alive while it is copied.
    ZRStringRef copy = nullptr;
    if (!ZRStringCopy(value, &copy)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (TextSlot<Code>::value != nullptr)
        ZRValueRelease(TextSlot<Code>::value);
    // The slot takes over the reference made by the copy, and the next set releases it.
    // ZRGlobalPropertiesSetHTTPProxy writes one of these slots from outside the rows and keeps to
    // the same rule.
    TextSlot<Code>::value = copy;
}
// Texts the engine itself keeps (and reads elsewhere): a different value replaces the one held.
template <ZRStringRef* Text>
void GetEngineText(ZRExecContext&, Target, ZRStringRef& value)
{
    // Retained for the caller, so that a later set, which releases the global's reference, does
    // not take the text away from a reader that still holds it.
    value = *Text != nullptr ? ZRRetain(*Text) : nullptr;
}
template <ZRStringRef* Text>
void SetEngineText(ZRExecContext& ctxt, Target, ZRStringRef value)
{
    // The comparison is exact, so a change of case alone counts as a new text. An equal text
    // returns before any copy and leaves the same string object in the global.
    if (*Text != nullptr && ZRStringIsEqualTo(*Text, value, kZRStringOptionExact))
        return;
    ZRStringRef copy = nullptr;
    if (!ZRStringCopy(value, &copy)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (*Text != nullptr)
        ZRValueRelease(*Text);
    *Text = copy;
}
// Optional numbers: none at start.
template <ZRPropertyCode Code>
struct OptionalSlot {
    static inline bool set = false;
    static inline uint32_t value = 0;
};
template <ZRPropertyCode Code>
void GetStoredOptionalNumber(ZRExecContext&, Target, uint32_t*& value)
{
    if (OptionalSlot<Code>::set)
        *value = OptionalSlot<Code>::value;
    else
        value = nullptr;
}
template <ZRPropertyCode Code>
void SetStoredOptionalNumber(ZRExecContext&, Target, const uint32_t* value)
{
    OptionalSlot<Code>::set = value != nullptr;
    OptionalSlot<Code>::value = value != nullptr ? *value : 0;
}

// --- Fixed answers of compatibility settings.
template <bool Value>
void GetFixedFlag(ZRExecContext&, Target, bool& value)
{
    // Rows pair this with IgnoreFlag, so a script may set the property without an error and then
    // reads the same answer as before. IgnoreString and IgnoreValue do the same for the other
    // types.
    value = Value;
}
void IgnoreFlag(ZRExecContext&, Target, bool) {}
void GetEmptyString(ZRExecContext&, Target, ZRStringRef& value)
{
    value = nullptr;  // reads as empty
}
void IgnoreString(ZRExecContext&, Target, ZRStringRef) {}
void GetEmptyValue(ZRExecContext&, Target, ZRValueRef& value)
{
    value = nullptr;  // reads as empty
}
void IgnoreValue(ZRExecContext&, Target, ZRValueRef) {}
// The text has to be a named array with static storage, such as kMillions, because C++ takes no
// string literal as a template argument.
template <const char* Text>
void GetFixedString(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    // Each read makes a new string for the caller; the array itself is not shared with it.
    if (!ZRStringCreateWithCString(Text, &value)) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}
constexpr char kMillions[] = "millions";
constexpr char kFixed[] = "fixed";
void GetLoadedExtensions(ZRExecContext& context, Target, ZRProperListRef& value)
{
    // Set to null before the call and again after a failure, so the answer does not depend on what
    // a failed call left in it. A listing that fails leaves the context's status alone here.
    value = nullptr;
    if (!ZRExtensionGetLoadedExtensions(context, &value))
        value = nullptr;
}
// Without a screen or a display there is one scale, 1.
void GetSystemPixelScale(ZRExecContext&, Target, double& value)
{
    value = ZRscreen != nullptr ? double(ZRscreen->GetMaxDisplayScale()) : 1.0;
}
void GetScreenPixelScales(ZRExecContext& ctxt, Target, uint32_t& count, double*& scales)
{
    // On success the array is left allocated for the caller, together with its count. On failure
    // both are reset, so that nobody walks or frees a list that was not made.
    if (!ZRScreenListPixelScales(true, &scales, &count)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        count = 0;
        scales = nullptr;
    }
}
void GetScreenPixelScale(ZRExecContext& ctxt, Target, double& value)
{
    double* scales = nullptr;
    uint32_t count = 0;
    if (!ZRScreenListPixelScales(false, &scales, &count)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    value = scales[0];
    // This array is not handed on, unlike the one in GetScreenPixelScales, so it has to be freed
    // here once its first scale has been copied out.
    ZRMemoryDeallocate(scales);
}

// The cards visited, newest first: long ids ("recentcards") or short names ("recentnames").
template <uint32_t NameProperty>
void GetRecentCards(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    // The template argument chooses how each card is named, which lets two rows share this getter.
    // While there is no list of cards the answer stays null, which reads as empty and is no error.
    value = nullptr;
    if (ZRrecentcards != nullptr && !ZRrecentcards->FormatList(ctxt, nullptr, NameProperty, &value)) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// "menubar": the long name of the menu-bar group, when there is one.
void GetMenubar(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    value = nullptr;
    // Null stands for two cases: no group serves as the menu bar, which is no error, and a name
    // that could not be made, which also sets the error status.
    if (ZRObject* group = ZRmenubar.Get(); group != nullptr && !group->GetName(kZRPropertyLongName, &value)) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// "usermodify" is kept for old scripts: it is always on.
void SetUserModify(ZRExecContext&, Target, bool)
{
    // The value handed in is not looked at, so a script that sets false gets no error and then
    // reads true.
    ZRusermodify = true;
}

// The paint tools' settings live with the tools.
template <bool ZRPaintSettings::*Field>
void GetPaintFlag(ZRExecContext&, Target, bool& value)
{
    // The field is chosen by a pointer to member, so this getter and its setter serve the filled,
    // centered, multiple and roundEnds rows alike. A further flag in the struct needs only a row.
    value = ZRpaintsettings.*Field;
}
template <bool ZRPaintSettings::*Field>
void SetPaintFlag(ZRExecContext&, Target, bool value)
{
    ZRpaintsettings.*Field = value;
}

// "selectionmode": any value but "surround" is "intersect".
void SetSelectionMode(ZRExecContext&, Target, uint32_t value)
{
    // Anything but 0 is stored as 1, so 5 reads back as 1 and a set cannot leave a number beyond
    // the two that the mode has.
    ZRselectionmode = value != 0 ? 1 : 0;
}

void SetQTIdleRate(ZRExecContext&, Target, uint32_t value)
{
    // Keeps the rate at 1 or more: 0 becomes 1 without an error, and other values are stored as
    // given.
    ZRqtidlerate = value < 2 ? 1 : value;
}

// --- Colours: the engine's colour with the name scripts gave it.
template <ZRColor* Color>
struct ColorName {
    // The template argument is the colour's address, so each colour used with these functions has
    // a name slot of its own, holding one reference or null. Code that changes such a colour
    // directly has to deal with the name too, as ZRInterfaceExecResetPaint does, or scripts would
    // read the old name with the new colour.
    static inline ZRStringRef name = nullptr;
};
template <ZRColor* Color>
void GetColor(ZRExecContext&, Target, void* value)
{
    // The value is storage and not yet an object, so the colour is constructed in place before it
    // is filled. Assigning without that step would treat leftover bytes as a live name.
    auto* color = new (value) ZRInterfaceNamedColor();
    ZRInterfaceNamedColorSet(*color, *Color, ColorName<Color>::name);
}
template <ZRColor* Color>
void SetColor(ZRExecContext&, Target, const void* value)
{
    const auto* color = static_cast<const ZRInterfaceNamedColor*>(value);
    // The new name is retained before the old one is released. Setting a colour to what it already
    // is can pass in the very string held here, and the other order could free it before it is
    // stored.
    if (color->name != nullptr)
        ZRValueRetain(color->name);
    if (ColorName<Color>::name != nullptr)
        ZRValueRelease(ColorName<Color>::name);
    ColorName<Color>::name = color->name;
    *Color = color->color;
}

// The engine's link settings, which every stack without its own draws its links with.
template <ZRColor ZRLinkAttributes::*Color, ZRStringRef ZRLinkAttributes::*Name>
void GetLinkColor(ZRExecContext&, Target, void* value)
{
    auto* color = new (value) ZRInterfaceNamedColor();
    ZRInterfaceNamedColorSet(*color, ZRdefaultlinkattributes.*Color, ZRdefaultlinkattributes.*Name);
}
// Colour and name are two fields of one struct, named separately as template arguments. They have
// to belong together: color with hiliteColorName would compile and mix two settings, and the
// getter in the same row has to name the same pair.
template <ZRColor ZRLinkAttributes::*Color, ZRStringRef ZRLinkAttributes::*Name>
void SetLinkColor(ZRExecContext&, Target, const void* value)
{
    const auto* color = static_cast<const ZRInterfaceNamedColor*>(value);
    // The old name is put aside and released only once the new one is retained and in place, so
    // setting the same string again does not lose it.
    ZRStringRef old = ZRdefaultlinkattributes.*Name;
    ZRdefaultlinkattributes.*Name =
        color->name != nullptr ? static_cast<ZRStringRef>(ZRValueRetain(color->name)) : nullptr;
    ZRValueRelease(old);
    ZRdefaultlinkattributes.*Color = color->color;
    ZRRedrawDirtyAllStacks();
}
void GetUnderlineLinks(ZRExecContext&, Target, bool& value)
{
    value = ZRdefaultlinkattributes.underline;
}
void SetUnderlineLinks(ZRExecContext&, Target, bool value)
{
    ZRdefaultlinkattributes.underline = value;
    ZRRedrawDirtyAllStacks();
}
// The handles of the selected objects are drawn in this colour.
void SetSelectionHandleColor(ZRExecContext& ctxt, Target target, const void* value)
{
    // SetColor does the storing, name included. The redraw follows it, so the handles of a present
    // selection take the new colour without waiting for another change.
    SetColor<&ZRselectionhandlecolor>(ctxt, target, value);
    ZRselected.Redraw();
}

// --- Patterns and tool shapes.
template <uint32_t* Pattern>
void GetPattern(ZRExecContext&, Target, uint32_t*& value)
{
    // An optional number comes with a pointer to storage from the caller: writing through it gives
    // a value, and setting the pointer itself to null says there is none. Writing 0 for a missing
    // pattern would read as a number, not as empty.
    if (*Pattern == kZRPatternNone)
        value = nullptr;
    else
        *value = ZRPatternNumberFromId(*Pattern);
}
// The pattern of the image with that id, found from the context's object, paints instead of the
// colour; without such an image the set fails and nothing changes.
template <uint32_t* Pattern, ZRPattern** Held, ZRScriptErrorCode NoImage>
void SetPattern(ZRExecContext& ctxt, Target, const uint32_t* value)
{
    // A missing value and 0 both mean no pattern. The held pattern goes back to the cache and the
    // id becomes kZRPatternNone, which GetPattern reports as no value.
    if (value == nullptr || *value == 0) {
        ZRImagePatternCacheRelease(&ZRimagepatterncache, Held);
        *Pattern = kZRPatternNone;
        return;
    }
    // Scripts use pattern numbers and the global holds an id. The conversion happens here on the
    // way in and in GetPattern on the way out, so what is compared or looked up inside is the id.
    const uint32_t id = ZRPatternIdFromNumber(*value);
    // The new pattern is acquired before anything held is given up. A missing image therefore
    // leaves the old pattern in use and raises only the error named in the row, 447 for the brush
    // and 459 for the pen.
    ZRPattern* pattern = ZRImagePatternCacheAcquire(&ZRimagepatterncache, id, ctxt.GetObject());
    if (pattern == nullptr) {
        ZRErrorReset();
        ctxt.ThrowError(NoImage);
        return;
    }
    ZRpaintedimage.Clear();
    // The release needs the old pointer, so it has to run before Held is overwritten. In the other
    // order the new pattern would be given back and the old one would stay in the cache with
    // nobody to release it.
    ZRImagePatternCacheRelease(&ZRimagepatterncache, Held);
    *Pattern = id;
    *Held = pattern;
}

// A colour for the brush or the pen lets its pattern go; the pattern's number stays.
template <ZRColor* Color, ZRPattern** Held>
void SetPaintColor(ZRExecContext& ctxt, Target target, const void* value)
{
    // The held pattern goes first, by the same two steps as in SetPattern, and then SetColor
    // stores the colour and its name. Held has to be the pattern of the same tool as Color: the
    // rows pair ZRbrushcolor with ZRbrushpaintpattern and ZRpencolor with ZRpenpaintpattern.
    ZRpaintedimage.Clear();
    ZRImagePatternCacheRelease(&ZRimagepatterncache, Held);
    SetColor<Color>(ctxt, target, value);
}
// Brush, eraser and spray shapes number 1 to 36, stored as ids 101 to 136.
template <uint32_t* Shape>
void GetShape(ZRExecContext&, Target, uint32_t& value)
{
    // 101 reads as 1 and 136 as 36. An id outside that band, such as 1005, reads unchanged, which
    // matches what SetShape stores for numbers above 36.
    value = *Shape > 100 && *Shape <= 136 ? *Shape - 100 : *Shape;
}
// The image of that id, found from the context's object, becomes the tool's shape; without one the
// set fails and nothing changes.
template <uint32_t* Shape, ZRPropertyCode Code>
void SetShape(ZRExecContext& ctxt, Target, uint32_t value)
{
    constexpr ZRScriptErrorCode kErrorNoShapeImage = 445;
    // Small numbers move into the band above 100: 8 becomes 108. From 37 up the value is taken as
    // an image id as it stands, so 1005 stays 1005.
    const uint32_t id = value <= 36 ? value + 100 : value;
    ZRObject* object = ctxt.GetObject();
    // No object, no such image and a result of another type all end as null here, so one test
    // covers the three. Past that test the object is known to exist, which the stack lookup at the
    // end relies on.
    auto* image = dynamic_cast<ZRImage*>(object != nullptr ? object->ResolveImageById(id) : nullptr);
    if (image == nullptr) {
        ctxt.ThrowError(kErrorNoShapeImage);
        return;
    }
    *Shape = id;
    // The template's property code tells the image which tool it now serves: brush, eraser or
    // spray. It has to match the global in the same row, as it is passed separately from it.
    image->SetAsToolCursor(Code);
    // The tool's cursor may be the new shape.
    if (auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get()))
        stack->UpdateCursor(false);
}

// "linesize", "penwidth" and "penheight" share one value.
void GetLineSize(ZRExecContext&, Target, uint32_t& value)
{
    value = ZRpaintsettings.lineSize;
}
void SetLineSize(ZRExecContext&, Target, uint32_t value)
{
    ZRpaintsettings.lineSize = uint16_t(value);
}
void SetPolySides(ZRExecContext&, Target, uint32_t value)
{
    constexpr uint32_t kMostPoints = 3500;
    // Clamped, not refused: 2 becomes 3 and 5000 becomes 3500, with no error for the script. The
    // clamp works on 32 bits before the narrowing, so 65540 also becomes 3500, where narrowing
    // first would have given 4.
    ZRpolysides = uint16_t(std::clamp<uint32_t>(value, 3, kMostPoints));
}
void GetStartAngle(ZRExecContext&, Target, uint32_t& value)
{
    value = ZRpaintsettings.startAngle;
}
void SetStartAngle(ZRExecContext&, Target, uint32_t value)
{
    // The start angle wraps into 0 to 359, so 360 becomes 0 and 450 becomes 90.
    ZRpaintsettings.startAngle = uint16_t(value % 360);
}
void SetArcAngle(ZRExecContext&, Target, uint32_t value)
{
    // The divisor is 361 because an arc may span the full circle: 360 stays 360, and 361 becomes
    // 0. Dividing by 360, as the start angle does, would turn a full circle into an arc of
    // nothing.
    ZRarcangle = uint16_t(value % 361);
}
void SetGridSize(ZRExecContext&, Target, uint32_t value)
{
    // 0 is raised to 1 rather than refused, so the script gets no error and reads back 1.
    ZRgridsize = uint16_t(value < 2 ? 1 : value);
}
void SetSlices(ZRExecContext&, Target, uint32_t value)
{
    // The least number of slices is 2: both 0 and 1 are stored as 2, again without an error.
    ZRslices = uint16_t(value < 2 ? 2 : value);
}

// "dashes": bytes; all zeros is none.
std::vector<uint8_t>& s_dashes = ZRpaintsettings.dashes;
void GetDashes(ZRExecContext& ctxt, Target, uint32_t& count, int32_t*& values)
{
    count = 0;
    values = nullptr;
    // No dashes is an answer and not a failure: the count is 0, the array is null and nothing is
    // allocated.
    if (s_dashes.empty())
        return;
    void* block = nullptr;
    if (!ZRMemoryAllocate(s_dashes.size() * sizeof(int32_t), &block)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // The dashes are kept as bytes but handed out as 32-bit integers, so they are widened one by
    // one into a block of their own; two dashes take 8 bytes. The block is left to the caller, and
    // later changes to the dashes do not reach it.
    values = static_cast<int32_t*>(block);
    for (size_t index = 0; index < s_dashes.size(); index++)
        values[index] = s_dashes[index];
    count = uint32_t(s_dashes.size());
}
// "pixelscale": a scale of 0 or less (or not a number) would divide every window's size by nothing;
// the screen scales by the display's dots per inch, so no other scale is taken either.
void GetPixelScale(ZRExecContext&, Target, double& value)
{
    value = double(ZRGetPixelScale());
}
void SetPixelScale(ZRExecContext& ctxt, Target, double value)
{
    constexpr ZRScriptErrorCode kErrorScale = 801;
    constexpr ZRScriptErrorCode kErrorScaleFixed = 803;
    // Written as a negated comparison because a NaN is not greater than 0 either; testing for
    // value <= 0 would let it through.
    if (!(value > 0)) {
        ctxt.ThrowError(kErrorScale);
        return;
    }
    // The script's value is judged before the platform is asked. A scale of 0 therefore gives
    // error 801 everywhere, while a valid one gives 803 where the platform allows no change.
    if (!ZRPlatformCanSetPixelScale()) {
        ctxt.ThrowError(kErrorScaleFixed);
        return;
    }
    // While pixel scaling is off a valid scale is dropped without an error, so a script that wants
    // its own scale has to turn the scaling on first.
    if (ZRGetUsePixelScaling())
        ZRSetPixelScale(float(value));
}
void GetUsePixelScaling(ZRExecContext&, Target, bool& value)
{
    value = ZRGetUsePixelScaling();
}
void SetUsePixelScaling(ZRExecContext& ctxt, Target, bool value)
{
    constexpr ZRScriptErrorCode kErrorScalingFixed = 804;
    // The platform is asked before the value is looked at, so even setting the state that is
    // already in force raises error 804 where scaling is fixed.
    if (!ZRPlatformCanSetPixelScaling()) {
        ctxt.ThrowError(kErrorScalingFixed);
        return;
    }
    ZRSetUsePixelScaling(value);
}

void SetDashes(ZRExecContext& ctxt, Target, uint32_t count, const int32_t* values)
{
    constexpr ZRScriptErrorCode kErrorDash = 233;
    // The whole list is checked before anything is stored, so one bad entry leaves the old dashes
    // as they were. The limits are those of the bytes kept in the vector, where 256 would turn
    // into 0.
    if (std::any_of(values, values + count, [](int32_t v) { return v < 0 || v > 255; })) {
        ctxt.ThrowError(kErrorDash);
        return;
    }
    // all_of is true of an empty range, so a list without entries clears the dashes just as 0,0
    // does. The empty vector is what GetDashes reports as none.
    if (std::all_of(values, values + count, [](int32_t v) { return v == 0; })) {
        s_dashes.clear();
        return;
    }
    // Storing the list may need memory. The exception is turned into an error status here, the way
    // the other setters report a failure, and does not travel on through the caller.
    try {
        s_dashes.assign(values, values + count);
    } catch (const std::bad_alloc&) {
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void GetTool(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    // ZRtool is a number; scripts read its name followed by the word "tool". Setting takes another
    // path, through ZRInterfaceChooseTool, so this format is needed for reading only.
    if (!ZRStringFormat(&value, "%s tool", ZRInterfaceToolName(ZRtool))) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}
// Setting the tool chooses it as "choose" does with a name.
void SetTool(ZRExecContext& ctxt, Target, ZRStringRef value)
{
    ZRInterfaceChooseTool(ctxt, value, 0);
}

// --- The screen's pointer, in logical pixels of the screen.
void GetScreenMouseLoc(ZRExecContext&, Target, ZRPoint& value)
{
    // Filled in before the screen is asked, so that without a screen the pointer reads as 0,0 and
    // not as whatever the caller's storage held.
    value = ZRPoint{0, 0};
    if (ZRscreen != nullptr)
        ZRscreen->QueryMouse(&value.x, &value.y);
}
void SetScreenMouseLoc(ZRExecContext&, Target, ZRPoint value)
{
    // With no screen the set is dropped without an error, and a read goes on giving 0,0.
    if (ZRscreen != nullptr)
        ZRscreen->SetMouse(value.x, value.y);
}
void GetWindowBoundingRect(ZRExecContext&, Target, ZRRectangle& value)
{
    value = ZRwindowboundingrect;
}
void SetWindowBoundingRect(ZRExecContext&, Target, ZRRectangle value)
{
    ZRwindowboundingrect = value;
}

// --- Interface values.
ZRInterfaceBackdrop s_backdrop;
void GetBackdrop(ZRExecContext&, Target, void* value)
{
    // Constructed in place in the caller's storage, as GetColor does. Kind and pattern are plain
    // copies, while the colour goes through ZRInterfaceNamedColorSet because it comes with a name.
    auto* backdrop = new (value) ZRInterfaceBackdrop();
    backdrop->kind = s_backdrop.kind;
    backdrop->pattern = s_backdrop.pattern;
    ZRInterfaceNamedColorSet(backdrop->color, s_backdrop.color.color, s_backdrop.color.name);
}
// The pattern the backdrop fills with, held from the image pattern cache while it is set.
ZRPattern* s_backdropPattern = nullptr;
// The screen shows the backdrop (a colour, or a pattern over black) or takes the script's request
// for it away; the value it already has leaves the screen alone.
void SetBackdrop(ZRExecContext&, Target, const void* value)
{
    const auto* backdrop = static_cast<const ZRInterfaceBackdrop*>(value);
    // Only what matters for the kind is compared. Two values of kind none are equal whatever
    // pattern or colour they carry, two patterns are equal when their ids are, and two colours are
    // compared with their names through the named colour's own test.
    if (backdrop->kind == s_backdrop.kind &&
        (backdrop->kind == kZRInterfaceBackdropNone ||
         (backdrop->kind == kZRInterfaceBackdropPattern && backdrop->pattern == s_backdrop.pattern) ||
         (backdrop->kind == kZRInterfaceBackdropColor && ZRInterfaceNamedColorIsEqual(backdrop->color, s_backdrop.color))))
        return;
    s_backdrop.kind = backdrop->kind;
    s_backdrop.pattern = backdrop->pattern;
    ZRInterfaceNamedColorSet(s_backdrop.color, backdrop->color.color, backdrop->color.name);
    // The old pattern is put aside and not yet released, so that it outlives the switch: the
    // screen may have it configured until the calls below have replaced it or turned the backdrop
    // off.
    ZRPattern* held = s_backdropPattern;
    s_backdropPattern = nullptr;
    // The image is looked up from the default stack, whereas SetPattern starts from the context's
    // object, so the same id can lead to different images in the two properties.
    if (backdrop->kind == kZRInterfaceBackdropPattern)
        s_backdropPattern = ZRImagePatternCacheAcquire(&ZRimagepatterncache, backdrop->pattern, ZRdefaultstack.Get());
    if (ZRscreen != nullptr) {
        if (backdrop->kind == kZRInterfaceBackdropNone) {
            ZRscreen->DisableBackdrop(false);
        } else {
            // A pattern backdrop gets the default colour and a colour backdrop gets a null
            // pattern, so both kinds use the same call. The screen is configured before it is
            // enabled, and so does not come up with the previous settings.
            const ZRColor color = backdrop->kind == kZRInterfaceBackdropColor ? backdrop->color.color : ZRColor{};
            ZRscreen->ConfigureBackdrop(color, s_backdropPattern, nullptr);
            ZRscreen->EnableBackdrop(false);
        }
    }
    // Reached on every path past the equality test, with or without a screen, so a replaced
    // pattern goes back to the cache once for each time it was acquired.
    if (held != nullptr)
        ZRImagePatternCacheRelease(&ZRimagepatterncache, &held);
}
void GetStackFileVersion(ZRExecContext&, Target, void* value)
{
    *static_cast<uint32_t*>(value) = ZRstackfileversion;
}
void SetStackFileVersion(ZRExecContext&, Target, const void* value)
{
    ZRstackfileversion = *static_cast<const uint32_t*>(value);
}

// --- Recording: the format reads empty and any text stores format 0.
void ParseRecordFormat(ZRExecContext&, ZRStringRef, void* value)
{
    *static_cast<uint32_t*>(value) = 0;
}
// The shared empty string is given out with a reference of its own, as a newly made string would
// be, so a release by the caller does not touch the one the runtime holds.
void FormatRecordFormat(ZRExecContext&, const void*, ZRStringRef* out)
{
    *out = static_cast<ZRStringRef>(ZRValueRetain(kZREmptyString));
}
// A record format is a plain number that owns nothing, so there is nothing to let go when a value
// of it is done with.
void FreeNothing(ZRExecContext&, void*) {}
// Tells the property code how to handle this custom type: its name, the size of a value, and how
// to parse, format and free one. The size has to match what ParseRecordFormat and GetRecordFormat
// write through their void pointer, a uint32_t; a larger type written there would run past the
// storage.
constinit const ZRPropertyCustomDescriptor kRecordFormat = {"Multimedia.RecordFormat", sizeof(uint32_t),
                                                            ParseRecordFormat, FormatRecordFormat, FreeNothing};
void GetRecordFormat(ZRExecContext&, Target, void* value)
{
    *static_cast<uint32_t*>(value) = 0;
}
void SetRecordFormat(ZRExecContext&, Target, const void*) {}
// Sample sizes are 8 or 16 bits, channels 1 or 2.
void SetRecordSampleSize(ZRExecContext&, Target, uint32_t value)
{
    // Any number is folded to one of the two sizes: up to 8 gives 8, and from 9 on gives 16. A
    // script that sets 12 reads back 16 and gets no error.
    ZRrecordsamplesize = value < 9 ? 8 : 16;
}
void SetRecordChannels(ZRExecContext&, Target, uint32_t value)
{
    // 0 and 1 give one channel, and anything above gives two, so 6 reads back as 2.
    ZRrecordchannels = value < 2 ? 1 : 2;
}
void SetRecordRate(ZRExecContext&, Target, double value)
{
    // The stored rate is the one chosen by ZRMultimediaNearestRecordRate, so a script may read
    // back another number than it set.
    ZRrecordrate = ZRMultimediaNearestRecordRate(value);
}
// Nothing records here, so "the recording" stays false; setting it false stops recording.
void GetRecording(ZRExecContext&, Target, bool& value)
{
    value = false;
}
void SetRecording(ZRExecContext& ctxt, Target, bool value)
{
    // Setting true is accepted and does nothing, so this property cannot start a recording.
    // Setting false runs the stop command without asking first whether anything is under way.
    if (!value)
        ZRMultimediaExecStopRecording(ctxt);
}
// Four-character codes: the first four characters, padded with zero bytes.
template <char* Code>
void GetFourCharacters(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    // The code is read as a C string, so the zero bytes that pad a short one end the text and do
    // not show up in it. This needs the zero that SetFourCharacters puts in the fifth byte.
    if (!ZRStringCreateWithCString(Code, &value)) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}
template <char* Code>
void SetFourCharacters(ZRExecContext&, Target, ZRStringRef value)
{
    // The array has to hold five bytes. "ab" is stored as its two letters and three zeros, and
    // "abcde" loses its last letter. A unit of 0x80 or above becomes "?", since one plain ASCII
    // byte cannot hold it, and so does not read back as it was set.
    const uint32_t length = ZRStringGetLength(value);
    for (uint32_t index = 0; index < 4; index++) {
        const char16_t unit = index < length ? ZRStringGetCharAtIndex(value, index) : 0;
        Code[index] = unit < 0x80 ? char(unit) : '?';
    }
    Code[4] = 0;
}
// The play loudness and destination are the template audio clip's; outside a run (no template)
// the numbers are only kept.
void GetPlayLoudness(ZRExecContext& ctxt, Target target, uint32_t& value)
{
    // While there is a template clip its own value is the answer. The fallback reads the slot with
    // start value 100, the same start that SetPlayLoudness names when it writes; with another
    // number the two would use different slots.
    if (ZRtemplateaudioclip != nullptr)
        value = ZRtemplateaudioclip->GetPlayLoudness();
    else
        GetStoredNumber<kZRPropertyPlayLoudness, 100>(ctxt, target, value);
}
// The sound device plays every audio clip at this loudness, and every player plays at it.
void SetPlayLoudness(ZRExecContext&, Target, uint32_t value)
{
    // Capped before it is used anywhere, so 250 becomes 100 and 40 stays 40. The slot, the
    // players, the sound device and the template clip then all receive the same number, and a
    // later read agrees with what is heard.
    const auto loudness = uint16_t(std::min<uint32_t>(value & 0xFFFF, 100));
    Slot<kZRPropertyPlayLoudness, uint32_t, 100>::value = loudness;
    ZRPlayerSetAllLoudness(loudness);
    ZRAudioClip::SetDeviceLoudness(loudness);
    if (ZRtemplateaudioclip != nullptr)
        ZRtemplateaudioclip->SetPlayLoudness(loudness);
}
void GetPlayDestination(ZRExecContext& ctxt, Target target, uint32_t& value)
{
    // The clip keeps a flag and the property a number. With the external flag set the answer is 0,
    // without it 1, and SetPlayDestination turns 0 back into the flag.
    if (ZRtemplateaudioclip != nullptr)
        value = ZRtemplateaudioclip->GetFlag(kZRAudioClipFlagExternal) ? 0 : 1;
    else
        GetStoredNumber<kZRPropertyPlayDestination, 1>(ctxt, target, value);
}
void SetPlayDestination(ZRExecContext& ctxt, Target target, uint32_t value)
{
    // The slot is written even when a template clip takes the value as well, so the choice can
    // still be read once there is no such clip.
    SetStoredNumber<kZRPropertyPlayDestination, 1>(ctxt, target, value);
    if (ZRtemplateaudioclip != nullptr)
        ZRtemplateaudioclip->SetFlag(value == 0, kZRAudioClipFlagExternal);
}

// --- Printing: the settings are the printer's.
ZRPrinter* CurrentPrinter(ZRExecContext& ctxt)
{
    // The accessors below test this result before they touch ZRprinter. Without a printer the
    // context gets an error status, yet the getters still fill in a fallback, so the caller's
    // value is not left unset.
    ZRPrinter* printer = ZRPrinterGetCurrent();
    if (printer == nullptr)
        ctxt.SetStatus(kZRExecStatusError);
    return printer;
}
// The row names the printer's field as a pointer to member, so one template serves the collate,
// colour, rows-first and card-border flags. The printer test stands first in the expression: when
// it fails, the field is not read and the answer is false.
template <auto Field>
void GetPrinterFlag(ZRExecContext& ctxt, Target, bool& value)
{
    value = CurrentPrinter(ctxt) != nullptr && ZRprinter->*Field;
}
// Getters read the printer's fields directly, but a change goes through the printer's own method,
// so that whatever the printer does when a setting changes is not bypassed.
template <void (ZRPrinter::*Setter)(bool)>
void SetPrinterFlag(ZRExecContext& ctxt, Target, bool value)
{
    if (CurrentPrinter(ctxt) != nullptr)
        (ZRprinter->*Setter)(value);
}
template <auto Field>
void GetPrinterNumber(ZRExecContext& ctxt, Target, uint32_t& value)
{
    // The cast lets the orientation and duplex fields share one accessor whatever integer type
    // they have. Without a printer the answer is 0, which the row then passes through its
    // vocabulary like any other number.
    value = CurrentPrinter(ctxt) != nullptr ? uint32_t(ZRprinter->*Field) : 0;
}
template <void (ZRPrinter::*Setter)(uint32_t)>
void SetPrinterNumber(ZRExecContext& ctxt, Target, uint32_t value)
{
    if (CurrentPrinter(ctxt) != nullptr)
        (ZRprinter->*Setter)(value);
}
template <auto Field>
void GetPrinterReal(ZRExecContext& ctxt, Target, double& value)
{
    // The two rows that read this way are scales, so the fallback is 1.0, which leaves sizes as
    // they are; 0 would shrink everything to nothing.
    value = CurrentPrinter(ctxt) != nullptr ? ZRprinter->*Field : 1.0;
}
template <void (ZRPrinter::*Setter)(double)>
void SetPrinterReal(ZRExecContext& ctxt, Target, double value)
{
    if (CurrentPrinter(ctxt) != nullptr)
        (ZRprinter->*Setter)(value);
}
void MakeString(ZRExecContext& ctxt, const std::string& text, ZRStringRef& value)
{
    // The printer keeps its texts as UTF-8 in std::string. The byte count is passed along, so the
    // text is not taken to end at its first zero byte. A text that cannot be made leaves null and
    // an error status.
    if (!ZRStringCreateWithBytes(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
                                 kZRStringEncodingUTF8, false, &value)) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}
template <auto Field>
void GetPrinterText(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    value = nullptr;
    if (CurrentPrinter(ctxt) != nullptr)
        MakeString(ctxt, ZRprinter->*Field, value);
}
template <void (ZRPrinter::*Setter)(const std::string&)>
void SetPrinterText(ZRExecContext& ctxt, Target, ZRStringRef value)
{
    // Converted to UTF-8 on the way in, the form MakeString expects when GetPrinterText reads the
    // field again.
    if (CurrentPrinter(ctxt) != nullptr)
        (ZRprinter->*Setter)(ZRStringToUTF8StdString(value));
}
void GetPrinterName(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    value = nullptr;
    // The name comes from a method of the printer and not from a field, so GetPrinterText, which
    // takes a pointer to a data member, cannot serve it.
    if (CurrentPrinter(ctxt) != nullptr)
        MakeString(ctxt, ZRprinter->GetPrinterName(), value);
}
void SetPrintRotated(ZRExecContext& ctxt, Target, bool value)
{
    // A yes-or-no view of the orientation setting: true stores 2 and false stores 0. This replaces
    // any orientation set through the other property, so a value of 1 or 3 is lost.
    if (CurrentPrinter(ctxt) != nullptr)
        ZRprinter->SetPrintPaperOrientation(value ? 2 : 0);
}
void GetPrintRotated(ZRExecContext& ctxt, Target, bool& value)
{
    // Takes in every orientation from 2 up, so 3 reads as rotated too, although SetPrintRotated
    // itself stores 2. An orientation of 1 reads as not rotated.
    value = CurrentPrinter(ctxt) != nullptr && ZRprinter->m_orientation >= 2;
}
void GetPrintPaperRect(ZRExecContext& ctxt, Target, ZRRectangle& value)
{
    // Without a printer the answer is a page of 612 by 792. GetPrintRect and GetPrintPaperSize
    // fall back to the same numbers, so a script sees measurements that fit together; a change to
    // one of them belongs in all three.
    value = CurrentPrinter(ctxt) != nullptr ? ZRprinter->GetPrintPaperRect() : ZRRectangle{0, 0, 612, 792};
}
void GetPrintRect(ZRExecContext& ctxt, Target, ZRRectangle& value)
{
    value = CurrentPrinter(ctxt) != nullptr ? ZRprinter->GetPrintRect() : ZRRectangle{0, 0, 612, 792};
}
void GetPrinterFeatures(ZRExecContext& ctxt, Target, uint32_t& value)
{
    value = CurrentPrinter(ctxt) != nullptr ? ZRprinter->GetPrinterFeatures() : 0;
}
void GetPrintPaperSize(ZRExecContext& ctxt, Target, ZRPoint32& value)
{
    value = {612, 792};
    if (CurrentPrinter(ctxt) != nullptr)
        value = {int32_t(ZRprinter->m_paperWidth), int32_t(ZRprinter->m_paperHeight)};
}
void SetPrintPaperSize(ZRExecContext& ctxt, Target, const ZRPoint32* value)
{
    // If either side is negative the whole set is dropped without an error and the old size stays.
    // The test has to come before the cast, which would turn -1 into 4294967295.
    if (CurrentPrinter(ctxt) != nullptr && value->x >= 0 && value->y >= 0)
        ZRprinter->SetPrintPaperSize(uint32_t(value->x), uint32_t(value->y));
}
void GetPrintGutters(ZRExecContext& ctxt, Target, ZRPoint32& value)
{
    value = {36, 36};
    if (CurrentPrinter(ctxt) != nullptr)
        value = {int32_t(ZRprinter->m_rowSpacing), int32_t(ZRprinter->m_columnSpacing)};
}
void SetPrintGutters(ZRExecContext& ctxt, Target, const ZRPoint32* value)
{
    // As with the paper size, one negative number drops both, so the printer is not left with half
    // of a new setting.
    if (CurrentPrinter(ctxt) != nullptr && value->x >= 0 && value->y >= 0)
        ZRprinter->SetPrintGutters(uint32_t(value->x), uint32_t(value->y));
}
void GetPrintMargins(ZRExecContext& ctxt, Target, ZREdges32& value)
{
    value = {72, 72, 72, 72};
    // The sides go left, top, right, bottom, the same order in which SetPrintMargins passes them
    // to the printer.
    if (CurrentPrinter(ctxt) != nullptr)
        value = {int32_t(ZRprinter->m_marginLeft), int32_t(ZRprinter->m_marginTop), int32_t(ZRprinter->m_marginRight),
                 int32_t(ZRprinter->m_marginBottom)};
}
void SetPrintMargins(ZRExecContext& ctxt, Target, const ZREdges32* value)
{
    // Negative margins would put cards off the paper; they count as 0.
    auto side = [](int32_t v) { return uint32_t(std::max(v, 0)); };
    // Each side is mended by itself, whereas a negative gutter or paper side drops the whole set:
    // margins of -10,20,30,40 are stored as 0,20,30,40.
    if (CurrentPrinter(ctxt) != nullptr)
        ZRprinter->SetPrintMargins(side(value->left), side(value->top), side(value->right), side(value->bottom));
}
void GetPrintCopies(ZRExecContext& ctxt, Target, int32_t& value)
{
    value = CurrentPrinter(ctxt) != nullptr ? int32_t(ZRprinter->m_copies) : 1;
}
void SetPrintCopies(ZRExecContext& ctxt, Target, int32_t value)
{
    // At least one copy is printed: 0 and negative numbers become 1. The limit is applied before
    // the cast, as -1 would otherwise ask for 4294967295 copies.
    if (CurrentPrinter(ctxt) != nullptr)
        ZRprinter->SetPrintCopies(uint32_t(std::max(value, 1)));
}
void GetPrintPageNumber(ZRExecContext& ctxt, Target, int32_t*& value)
{
    // The answer points at this static instead of being written through the pointer handed in, so
    // it has to outlive the call; a plain local would be gone by the time the caller reads it. The
    // next successful read overwrites it.
    static int32_t s_page = 0;
    value = nullptr;
    // There is a page number only while printing is open and the job state is 0. In any other case
    // the null set above stands and the property has no value.
    if (CurrentPrinter(ctxt) != nullptr && ZRprinter->m_openCount > 0 && ZRprinter->m_jobState == 0) {
        s_page = int32_t(ZRprinter->m_pageNumber);
        value = &s_page;
    }
}
void GetPrinterSettings(ZRExecContext& ctxt, Target, ZRDataRef& value)
{
    value = nullptr;
    if (CurrentPrinter(ctxt) == nullptr)
        return;
    const std::vector<uint8_t> data = ZRprinter->GetPrinterSettings();
    if (!ZRDataCreateWithBytes(data.data(), uint32_t(data.size()), &value)) {
        ZRErrorReset();
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}
void SetPrinterSettings(ZRExecContext& ctxt, Target, ZRDataRef value)
{
    if (CurrentPrinter(ctxt) == nullptr)
        return;
    // Missing data and a null byte pointer both reach the printer as an empty vector. Setting the
    // property to empty is thus passed on as a set like any other, and no vector is built from a
    // null pointer.
    const uint8_t* bytes = value != nullptr ? ZRDataGetBytePtr(value) : nullptr;
    ZRprinter->SetPrinterSettings(bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + ZRDataGetLength(value))
                                                   : std::vector<uint8_t>());
}
void GetAvailablePrinters(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    value = nullptr;
    // The permission is checked before the list is made, so a script that may not print learns no
    // printer names and is left with the null from above.
    if (ZRSecurityEnsureCanPrint(&ctxt))
        MakeString(ctxt, ZRPrintingListPrinters(), value);
}

// --- The pasteboards.
template <ZRPasteboardView View, bool DragBoard>
void GetBoardData(ZRExecContext& ctxt, Target target, ZRValueRef& value)
{
    // The template arguments choose among three views of two boards, which makes six properties,
    // each with a keyed and a plain row. The target's key is passed on as it stands, so the
    // pasteboard code has to tell a request for one entry from a request for the whole by that
    // key.
    ZRPasteboardGetData(ctxt, View, DragBoard, target.key, value);
}
template <ZRPasteboardView View, bool DragBoard>
void SetBoardData(ZRExecContext& ctxt, Target target, ZRValueRef value)
{
    ZRPasteboardSetData(ctxt, View, DragBoard, target.key, value);
}
// The drop is accepted while the drag action is not "none"; accepting it asks for a copy.
void GetAcceptDrop(ZRExecContext&, Target, bool& value)
{
    // There is no separate flag for acceptance. The answer follows the drag action, so a script
    // that sets the action changes what this property reads as well.
    value = ZRDragAndDropGetAction() != kZRDragActionNone;
}
void SetAcceptDrop(ZRExecContext&, Target, bool value)
{
    // Setting true stores copy even if another action was chosen before. A script that wants to
    // accept with a different action therefore has to set the drag action after this property, or
    // instead of it.
    ZRDragAndDropSetAction(value ? kZRDragActionCopy : kZRDragActionNone);
}
void GetDragAction(ZRExecContext&, Target, uint32_t& value)
{
    value = ZRDragAndDropGetAction();
}
void SetDragAction(ZRExecContext&, Target, uint32_t value)
{
    ZRDragAndDropSetAction(value);
}
void GetAllowableDragActions(ZRExecContext&, Target, uint32_t& value)
{
    value = ZRDragAndDropGetAllowableActions();
}
void SetAllowableDragActions(ZRExecContext&, Target, uint32_t value)
{
    ZRDragAndDropSetAllowableActions(value);
}
// The drag image lives with the drag, which forgets it at each press. Its offset counts only
// while there is an image; setting no offset keeps the one there is.
void GetDragImage(ZRExecContext&, Target, uint32_t& value)
{
    value = ZRDragAndDropGetImage();
}
void SetDragImage(ZRExecContext&, Target, uint32_t value)
{
    ZRDragAndDropSetImage(value);
}
void GetDragImageOffset(ZRExecContext&, Target, ZRPoint*& value)
{
    // An image number of 0 means there is none. The pointer is then set to null to say that there
    // is no offset, even if the drag still holds one from before.
    if (ZRDragAndDropGetImage() != 0)
        *value = ZRDragAndDropGetImageOffset();
    else
        value = nullptr;
}
void SetDragImageOffset(ZRExecContext&, Target, const ZRPoint* value)
{
    // An offset is stored even while there is no image. It cannot be read back until an image is
    // set, so a script may set the two in either order.
    if (value != nullptr)
        ZRDragAndDropSetImageOffset(*value);
}
// --- Debugging settings.
void GetTraceUntil(ZRExecContext&, Target, uint32_t& value)
{
    value = ZRtraceuntil;
}
void SetTraceUntil(ZRExecContext&, Target, uint32_t value)
{
    ZRtraceuntil = value;
}

// The error lists of the run-time queries.
void GetExecutionErrors(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    ZRRuntimeGetScriptExecutionErrors(ctxt, value);
}
void GetParsingErrors(ZRExecContext& ctxt, Target, ZRStringRef& value)
{
    ZRRuntimeGetScriptParsingErrors(ctxt, value);
}

// --- Row makers.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertySetter setter, ZRPropertyDescriptor descriptor = {})
{
    // The paired and keyed marks are left at their defaults, so such a row answers requests
    // without a key, in the plain and the effective form alike. An empty setter marks a property
    // that can only be read, whereas one of the Ignore functions accepts a set and does nothing.
    return {code, false, type, descriptor, getter, setter};
}
constexpr ZRPropertyInfo Keyed(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter)
{
    // The last two marks are paired, which is off, and keyed, which is on. The row answers only
    // requests that carry a key; a property that can also be read as a whole needs a second, plain
    // row, as the clipboard data has.
    return {code, false, type, {}, getter, setter, false, true};
}
constexpr ZRPropertyInfo Paired(ZRPropertyCode code, bool effective, ZRPropertyType type, ZRPropertyGetter getter,
                                ZRPropertySetter setter)
{
    // A paired row answers only the form its effective mark names, so such a property needs one
    // row for each form. The stack limit is the case here: its plain row can be set, and its
    // effective row has no setter.
    return {code, effective, type, {}, getter, setter, true};
}

// Order counts only between rows of the same code that could answer the same request, where the
// first one wins; the keyed and plain clipboard rows do not compete. A new row needs no change to
// the index below, which is worked out from this table. Its getter and setter have to fit the
// row's type, and stored ones have to name the same code and start value.
constexpr ZRPropertyInfo kRows[] = {
    Row(kZRPropertyCaseSensitive, kZRPropertyTypeBool, ZRRuntimeGetCaseSensitive, ZRRuntimeSetCaseSensitive),
    Row(kZRPropertyFormSensitive, kZRPropertyTypeBool, ZRRuntimeGetFormSensitive, ZRRuntimeSetFormSensitive),
    Row(kZRPropertyCenturyCutoff, kZRPropertyTypeInt16, ZRRuntimeGetCenturyCutoff, ZRRuntimeSetCenturyCutoff),
    Row(kZRPropertyConvertOctals, kZRPropertyTypeBool, ZRRuntimeGetConvertOctals, ZRRuntimeSetConvertOctals),
    Row(kZRPropertyItemDelimiter, kZRPropertyTypeString, ZRRuntimeGetItemDelimiter, ZRRuntimeSetItemDelimiter),
    Row(kZRPropertyColumnDelimiter, kZRPropertyTypeString, ZRRuntimeGetColumnDelimiter, ZRRuntimeSetColumnDelimiter),
    Row(kZRPropertyRowDelimiter, kZRPropertyTypeString, ZRRuntimeGetRowDelimiter, ZRRuntimeSetRowDelimiter),
    Row(kZRPropertyLineDelimiter, kZRPropertyTypeString, ZRRuntimeGetLineDelimiter, ZRRuntimeSetLineDelimiter),
    Row(kZRPropertyWholeMatches, kZRPropertyTypeBool, ZRRuntimeGetWholeMatches, ZRRuntimeSetWholeMatches),
    Row(kZRPropertyUseSystemDate, kZRPropertyTypeBool, ZRRuntimeGetUseSystemDate, ZRRuntimeSetUseSystemDate),
    Row(kZRPropertyUseUnicode, kZRPropertyTypeBool, ZRRuntimeGetUseUnicode, ZRRuntimeSetUseUnicode),
    Row(kZRPropertyNumberFormat, kZRPropertyTypeCustom, ZRRuntimeGetNumberFormat, ZRRuntimeSetNumberFormat, &kZRPropertyCustomNumberFormat),
    Row(kZRPropertyPrinterFeatures, kZRPropertyTypeSet, GetPrinterFeatures, {}, &kZRVocabularyPrinterFeatures),
    Row(kZRPropertyPrinterOutput, kZRPropertyTypeCustom, ZRPrintingGetPrinterOutput, ZRPrintingSetPrinterOutput, &kZRPropertyCustomPrinterOutput),
    Row(kZRPropertyPrintPaperOrientation, kZRPropertyTypeEnum, GetPrinterNumber<&ZRPrinter::m_orientation>, SetPrinterNumber<&ZRPrinter::SetPrintPaperOrientation>, &kZRVocabularyPrinterOrientation),
    Row(kZRPropertyPrintRanges, kZRPropertyTypeCustom, ZRPrintingGetPrintRanges, ZRPrintingSetPrintRanges, &kZRPropertyCustomPrintRanges),
    Row(kZRPropertyPrintPaperSize, kZRPropertyTypePoint32, GetPrintPaperSize, SetPrintPaperSize),
    Row(kZRPropertyPrintPaperScale, kZRPropertyTypeDouble, GetPrinterReal<&ZRPrinter::m_paperScale>, SetPrinterReal<&ZRPrinter::SetPrintPaperScale>),
    Row(kZRPropertyPrintPaperRect, kZRPropertyTypeRectangle, GetPrintPaperRect, {}),
    Row(kZRPropertyPrintTitle, kZRPropertyTypeString, GetPrinterText<&ZRPrinter::m_jobTitle>, SetPrinterText<&ZRPrinter::SetPrintTitle>),
    Row(kZRPropertyPrintCopies, kZRPropertyTypeInt16, GetPrintCopies, SetPrintCopies),
    Row(kZRPropertyPrintCollate, kZRPropertyTypeBool, GetPrinterFlag<&ZRPrinter::m_collate>, SetPrinterFlag<&ZRPrinter::SetPrintCollate>),
    Row(kZRPropertyPrintColors, kZRPropertyTypeBool, GetPrinterFlag<&ZRPrinter::m_colors>, SetPrinterFlag<&ZRPrinter::SetPrintColors>),
    Row(kZRPropertyPrintDuplex, kZRPropertyTypeEnum, GetPrinterNumber<&ZRPrinter::m_duplex>, SetPrinterNumber<&ZRPrinter::SetPrintDuplex>, &kZRVocabularyPrintJobDuplex),
    Row(kZRPropertyPrintPageNumber, kZRPropertyTypeOptionalInt16, GetPrintPageNumber, {}),
    Row(kZRPropertyPrintRect, kZRPropertyTypeRectangle, GetPrintRect, {}),
    Row(kZRPropertyPrinterSettings, kZRPropertyTypeBinaryString, GetPrinterSettings, SetPrinterSettings),
    Row(kZRPropertyPrinterName, kZRPropertyTypeString, GetPrinterName, SetPrinterText<&ZRPrinter::SetPrinterName>),
    Row(kZRPropertyPrintFontTable, kZRPropertyTypeString, GetPrinterText<&ZRPrinter::m_fontTable>, SetPrinterText<&ZRPrinter::SetPrintFontTable>),
    Row(kZRPropertyPrintGutters, kZRPropertyTypePoint32, GetPrintGutters, SetPrintGutters),
    Row(kZRPropertyPrintMargins, kZRPropertyTypeEdges16, GetPrintMargins, SetPrintMargins),
    Row(kZRPropertyPrintRowsFirst, kZRPropertyTypeBool, GetPrinterFlag<&ZRPrinter::m_rowsFirst>, SetPrinterFlag<&ZRPrinter::SetPrintRowsFirst>),
    Row(kZRPropertyPrintScale, kZRPropertyTypeDouble, GetPrinterReal<&ZRPrinter::m_scale>, SetPrinterReal<&ZRPrinter::SetPrintScale>),
    Row(kZRPropertyPrintCommand, kZRPropertyTypeString, GetPrinterText<&ZRPrinter::m_printCommand>, SetPrinterText<&ZRPrinter::SetPrintCommand>),
    Row(kZRPropertyPrintRotated, kZRPropertyTypeBool, GetPrintRotated, SetPrintRotated),
    Row(kZRPropertyPrintCardBorders, kZRPropertyTypeBool, GetPrinterFlag<&ZRPrinter::m_cardBorders>, SetPrinterFlag<&ZRPrinter::SetPrintCardBorders>),
    Row(kZRPropertyAvailablePrinters, kZRPropertyTypeString, GetAvailablePrinters, {}),
    Row(kZRPropertyErrorMode, kZRPropertyTypeEnum, ZRServerGetErrorMode, ZRServerSetErrorMode, &kZRVocabularyErrorMode),
    Row(kZRPropertyOutputLineEndings, kZRPropertyTypeEnum, ZRServerGetOutputLineEndings, ZRServerSetOutputLineEndings, &kZRVocabularyOutputLineEndings),
    Row(kZRPropertyOutputTextEncoding, kZRPropertyTypeEnum, ZRServerGetOutputTextEncoding, ZRServerSetOutputTextEncoding, &kZRVocabularyOutputTextEncoding),
    Row(kZRPropertySessionSavePath, kZRPropertyTypeString, ZRServerGetSessionSavePath, ZRServerSetSessionSavePath),
    Row(kZRPropertySessionLifetime, kZRPropertyTypeUInt32, ZRServerGetSessionLifetime, ZRServerSetSessionLifetime),
    Row(kZRPropertySessionCookieName, kZRPropertyTypeString, ZRServerGetSessionCookieName, ZRServerSetSessionCookieName),
    Row(kZRPropertySessionId, kZRPropertyTypeString, ZRServerGetSessionId, ZRServerSetSessionId),
    Row(kZRPropertyScriptExecutionErrors, kZRPropertyTypeString, GetExecutionErrors, {}),
    Row(kZRPropertyScriptParsingErrors, kZRPropertyTypeString, GetParsingErrors, {}),
    Keyed(kZRPropertyWexLibraryMapping, kZRPropertyTypeString, ZRRuntimeGetWexLibraryMapping, ZRRuntimeSetWexLibraryMapping),
    Row(kZRPropertyWexRuntimeBehaviour, kZRPropertyTypeUInt16, GetStoredNumber<kZRPropertyWexRuntimeBehaviour, 0>, SetStoredNumber<kZRPropertyWexRuntimeBehaviour, 0>),
    Row(kZRPropertyHCImportStat, kZRPropertyTypeString, ZRRuntimeGetHCImportStat, ZRRuntimeSetHCImportStat),
    Row(kZRPropertyScriptTextFont, kZRPropertyTypeString, GetStoredText<kZRPropertyScriptTextFont>, SetStoredText<kZRPropertyScriptTextFont>),
    Row(kZRPropertyScriptTextSize, kZRPropertyTypeUInt16, GetStoredNumber<kZRPropertyScriptTextSize, 0>, SetStoredNumber<kZRPropertyScriptTextSize, 0>),
    Row(kZRPropertyDialogData, kZRPropertyTypeAny, ZRInterfaceGetDialogData, ZRInterfaceSetDialogData),
    Row(kZRPropertyLookAndFeel, kZRPropertyTypeEnum, GetNumber<uint16_t, &ZRlookandfeel>, SetNumberAndRedrawStacks<uint16_t, &ZRlookandfeel>, &kZRVocabularyLookAndFeel),
    Row(kZRPropertyScreenMouseLoc, kZRPropertyTypePoint, GetScreenMouseLoc, SetScreenMouseLoc),
    Row(kZRPropertyBackdrop, kZRPropertyTypeCustom, GetBackdrop, SetBackdrop, &kZRPropertyCustomBackdrop),
    Row(kZRPropertyBufferHiddenImages, kZRPropertyTypeBool, GetFlag<&ZRbufferhiddenimages>, SetFlag<&ZRbufferhiddenimages>),
    Row(kZRPropertySystemFileSelector, kZRPropertyTypeBool, GetFlag<&ZRsystemfileselector>, SetFlag<&ZRsystemfileselector>),
    Row(kZRPropertySystemColorSelector, kZRPropertyTypeBool, GetFlag<&ZRsystemcolorselector>, SetFlag<&ZRsystemcolorselector>),
    Row(kZRPropertySystemPrintSelector, kZRPropertyTypeBool, GetFlag<&ZRsystemprintselector>, SetFlag<&ZRsystemprintselector>),
    Row(kZRPropertyUmask, kZRPropertyTypeUInt16, ZRFilesGetUmask, ZRFilesSetUmask),
    Row(kZRPropertyFileType, kZRPropertyTypeString, GetEngineText<&ZRfiletype>, SetEngineText<&ZRfiletype>),
    Row(kZRPropertyAllowInterrupts, kZRPropertyTypeBool, ZRRuntimeGetAllowInterrupts, ZRRuntimeSetAllowInterrupts),
    Row(kZRPropertyExplicitVariables, kZRPropertyTypeBool, ZRRuntimeGetExplicitVariables, ZRRuntimeSetExplicitVariables),
    Row(kZRPropertyPreserveVariables, kZRPropertyTypeBool, ZRRuntimeGetPreserveVariables, ZRRuntimeSetPreserveVariables),
    Row(kZRPropertyRecordSampleSize, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRrecordsamplesize>, SetRecordSampleSize),
    Row(kZRPropertyRecordRate, kZRPropertyTypeDouble, GetReal<&ZRrecordrate>, SetRecordRate),
    Row(kZRPropertyRecordChannels, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRrecordchannels>, SetRecordChannels),
    Row(kZRPropertyRecordFormat, kZRPropertyTypeCustom, GetRecordFormat, SetRecordFormat, &kRecordFormat),
    Row(kZRPropertyRecordCompression, kZRPropertyTypeString, GetFourCharacters<ZRrecordcompression>, SetFourCharacters<ZRrecordcompression>),
    Row(kZRPropertyRecordInput, kZRPropertyTypeString, GetFourCharacters<ZRrecordinput>, SetFourCharacters<ZRrecordinput>),
    Row(kZRPropertyDragAction, kZRPropertyTypeEnum, GetDragAction, SetDragAction, &kZRVocabularyDragAction),
    Row(kZRPropertyAcceptDrop, kZRPropertyTypeBool, GetAcceptDrop, SetAcceptDrop),
    Row(kZRPropertyDragImage, kZRPropertyTypeUInt32, GetDragImage, SetDragImage),
    Row(kZRPropertyDragImageOffset, kZRPropertyTypeOptionalPoint, GetDragImageOffset, SetDragImageOffset),
    Row(kZRPropertyAllowableDragActions, kZRPropertyTypeSet, GetAllowableDragActions, SetAllowableDragActions, &kZRVocabularyAllowableDragActions),
    Row(kZRPropertyAllowInlineInput, kZRPropertyTypeBool, GetFlag<&ZRallowinlineinput>, SetFlag<&ZRallowinlineinput>),
    Row(kZRPropertyDragDelta, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRdragdelta>, SetNumber<uint16_t, &ZRdragdelta>),
    Row(kZRPropertyStackFileType, kZRPropertyTypeString, GetEngineText<&ZRstackfiletype>, SetEngineText<&ZRstackfiletype>),
    Row(kZRPropertyIconMenu, kZRPropertyTypeString, GetStoredText<kZRPropertyIconMenu>, SetStoredText<kZRPropertyIconMenu>),
    Row(kZRPropertyStatusIcon, kZRPropertyTypeUInt32, GetStoredNumber<kZRPropertyStatusIcon, 0>, SetStoredNumber<kZRPropertyStatusIcon, 0>),
    Row(kZRPropertyStatusIconTooltip, kZRPropertyTypeString, GetStoredText<kZRPropertyStatusIconTooltip>, SetStoredText<kZRPropertyStatusIconTooltip>),
    Row(kZRPropertyStatusIconMenu, kZRPropertyTypeString, GetStoredText<kZRPropertyStatusIconMenu>, SetStoredText<kZRPropertyStatusIconMenu>),
    Row(kZRPropertyProcessType, kZRPropertyTypeEnum, GetStoredNumber<kZRPropertyProcessType, 1>, SetStoredNumber<kZRPropertyProcessType, 1>, &kZRVocabularyProcessType),
    Paired(kZRPropertyStackLimit, false, kZRPropertyTypeUInt32, ZRRuntimeGetStackLimit, ZRRuntimeSetStackLimit),
    Paired(kZRPropertyStackLimit, true, kZRPropertyTypeUInt32, ZRRuntimeGetEffectiveStackLimit, {}),
    Row(kZRPropertyImageCacheLimit, kZRPropertyTypeUInt32, GetNumber<uint32_t, &ZRimagecachelimit>, SetNumber<uint32_t, &ZRimagecachelimit>),
    Row(kZRPropertyImageCacheUsage, kZRPropertyTypeUInt32, GetNumber<uint32_t, &ZRimagecacheusage>, {}),
    Row(kZRPropertyAllowDatagramBroadcasts, kZRPropertyTypeBool, ZRNetworkGetAllowDatagramBroadcasts, ZRNetworkSetAllowDatagramBroadcasts),
    Row(kZRPropertyFillBack, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPenBack, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyBrushColor, kZRPropertyTypeCustom, GetColor<&ZRbrushcolor>, (SetPaintColor<&ZRbrushcolor, &ZRbrushpaintpattern>), &kZRPropertyCustomNamedColor),
    Row(kZRPropertyPenColor, kZRPropertyTypeCustom, GetColor<&ZRpencolor>, (SetPaintColor<&ZRpencolor, &ZRpenpaintpattern>), &kZRPropertyCustomNamedColor),
    Row(kZRPropertyBrushPattern, kZRPropertyTypeOptionalUInt16, GetPattern<&ZRbrushpattern>, (SetPattern<&ZRbrushpattern, &ZRbrushpaintpattern, 447>)),
    Row(kZRPropertyPenPattern, kZRPropertyTypeOptionalUInt16, GetPattern<&ZRpenpattern>, (SetPattern<&ZRpenpattern, &ZRpenpaintpattern, 459>)),
    Row(kZRPropertyFilled, kZRPropertyTypeBool, GetPaintFlag<&ZRPaintSettings::filled>, SetPaintFlag<&ZRPaintSettings::filled>),
    Row(kZRPropertyPolySides, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRpolysides>, SetPolySides),
    Row(kZRPropertyLineSize, kZRPropertyTypeUInt16, GetLineSize, SetLineSize),
    Row(kZRPropertyPenWidth, kZRPropertyTypeUInt16, GetLineSize, SetLineSize),
    Row(kZRPropertyPenHeight, kZRPropertyTypeUInt16, GetLineSize, SetLineSize),
    Row(kZRPropertyRoundHeight, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRroundradius>, SetNumber<uint16_t, &ZRroundradius>),
    Row(kZRPropertyStartAngle, kZRPropertyTypeUInt16, GetStartAngle, SetStartAngle),
    Row(kZRPropertyArcAngle, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRarcangle>, SetArcAngle),
    Row(kZRPropertyRoundEnds, kZRPropertyTypeBool, GetPaintFlag<&ZRPaintSettings::roundEnds>, SetPaintFlag<&ZRPaintSettings::roundEnds>),
    Row(kZRPropertyDashes, kZRPropertyTypeItemsOfInt, GetDashes, SetDashes),
    Row(kZRPropertyEditBackground, kZRPropertyTypeBool, ZRInterfaceGetEditBackground, ZRInterfaceSetEditBackground),
    Row(kZRPropertyLockScreen, kZRPropertyTypeBool, ZRInterfaceGetLockScreen, ZRInterfaceSetLockScreen),
    Row(kZRPropertyRecentCards, kZRPropertyTypeString, GetRecentCards<kZRPropertyLongId>, {}),
    Row(kZRPropertyRecentNames, kZRPropertyTypeString, GetRecentCards<kZRPropertyShortName>, {}),
    Row(kZRPropertyTextAlign, kZRPropertyTypeAny, GetEmptyValue, {}),
    Row(kZRPropertyTextFont, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyTextHeight, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyTextSize, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyTextStyle, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPrintTextAlign, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPrintTextFont, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPrintTextHeight, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPrintTextSize, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPrintTextStyle, kZRPropertyTypeAny, GetEmptyValue, IgnoreValue),
    Row(kZRPropertyPlayDestination, kZRPropertyTypeEnum, GetPlayDestination, SetPlayDestination, &kZRVocabularyPlayDestination),
    Row(kZRPropertyPlayLoudness, kZRPropertyTypeUInt16, GetPlayLoudness, SetPlayLoudness),
    Row(kZRPropertyStackFiles, kZRPropertyTypeString, GetEmptyString, IgnoreString),
    Row(kZRPropertyMenubar, kZRPropertyTypeString, GetMenubar, IgnoreString),
    Row(kZRPropertyEditMenus, kZRPropertyTypeBool, GetFixedFlag<true>, IgnoreFlag),
    Row(kZRPropertyBufferMode, kZRPropertyTypeString, GetFixedString<kMillions>, IgnoreString),
    Row(kZRPropertyMultiEffect, kZRPropertyTypeBool, GetFixedFlag<false>, IgnoreFlag),
    Row(kZRPropertyUserLevel, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRuserlevel>, SetNumber<uint16_t, &ZRuserlevel>),
    Row(kZRPropertyUserModify, kZRPropertyTypeBool, GetFlag<&ZRusermodify>, SetUserModify),
    Row(kZRPropertyAccentColor, kZRPropertyTypeCustom, GetColor<&ZRaccentcolor>, SetColor<&ZRaccentcolor>, &kZRPropertyCustomNamedColor),
    Row(kZRPropertyHiliteColor, kZRPropertyTypeCustom, GetColor<&ZRhilitecolor>, SetColor<&ZRhilitecolor>, &kZRPropertyCustomNamedColor),
    Row(kZRPropertyPaintCompression, kZRPropertyTypeEnum, GetNumber<uint32_t, &ZRpaintcompression>, SetNumber<uint32_t, &ZRpaintcompression>, &kZRVocabularyPaintCompression),
    Row(kZRPropertyLinkColor, kZRPropertyTypeCustom, (GetLinkColor<&ZRLinkAttributes::color, &ZRLinkAttributes::colorName>), (SetLinkColor<&ZRLinkAttributes::color, &ZRLinkAttributes::colorName>), &kZRPropertyCustomNamedColor),
    Row(kZRPropertyLinkHiliteColor, kZRPropertyTypeCustom, (GetLinkColor<&ZRLinkAttributes::hiliteColor, &ZRLinkAttributes::hiliteColorName>), (SetLinkColor<&ZRLinkAttributes::hiliteColor, &ZRLinkAttributes::hiliteColorName>), &kZRPropertyCustomNamedColor),
    Row(kZRPropertyLinkVisitedColor, kZRPropertyTypeCustom, (GetLinkColor<&ZRLinkAttributes::visitedColor, &ZRLinkAttributes::visitedColorName>), (SetLinkColor<&ZRLinkAttributes::visitedColor, &ZRLinkAttributes::visitedColorName>), &kZRPropertyCustomNamedColor),
    Row(kZRPropertyUnderlineLinks, kZRPropertyTypeBool, GetUnderlineLinks, SetUnderlineLinks),
    Row(kZRPropertySelectGroupedControls, kZRPropertyTypeBool, GetFlag<&ZRselectgrouped>, SetFlag<&ZRselectgrouped>),
    Row(kZRPropertyIcon, kZRPropertyTypeUInt32, GetStoredNumber<kZRPropertyIcon, 0>, SetStoredNumber<kZRPropertyIcon, 0>),
    Row(kZRPropertyShowInvisibles, kZRPropertyTypeBool, GetFlag<&ZRshowinvisibles>, SetFlagAndRedrawStacks<&ZRshowinvisibles>),
    Row(kZRPropertyURLResponse, kZRPropertyTypeString, ZRNetworkGetURLResponse, {}),
    Row(kZRPropertyFTPProxy, kZRPropertyTypeString, ZRNetworkGetFTPProxy, ZRNetworkSetFTPProxy),
    Row(kZRPropertyHTTPProxy, kZRPropertyTypeString, GetStoredText<kZRPropertyHTTPProxy>, SetStoredText<kZRPropertyHTTPProxy>),
    Row(kZRPropertyHTTPHeaders, kZRPropertyTypeString, GetStoredText<kZRPropertyHTTPHeaders>, SetStoredText<kZRPropertyHTTPHeaders>),
    Row(kZRPropertySocketTimeoutInterval, kZRPropertyTypeDouble, ZRNetworkGetSocketTimeoutInterval, ZRNetworkSetSocketTimeoutInterval),
    Row(kZRPropertySecureMode, kZRPropertyTypeBool, ZRRuntimeGetSecureMode, ZRRuntimeSetSecureMode),
    Row(kZRPropertySecurityCategories, kZRPropertyTypeSet, ZRRuntimeGetSecurityCategories, {}, &kZRVocabularySecurityCategories),
    Row(kZRPropertySecurityPermissions, kZRPropertyTypeSet, ZRRuntimeGetSecurityPermissions, ZRRuntimeSetSecurityPermissions, &kZRVocabularySecurityCategories),
    Row(kZRPropertySerialControlString, kZRPropertyTypeString, ZRFilesGetSerialControlString, ZRFilesSetSerialControlString),
    Row(kZRPropertyHideConsoleWindows, kZRPropertyTypeBool, ZRFilesGetHideConsoleWindows, ZRFilesSetHideConsoleWindows),
    Row(kZRPropertyRandomSeed, kZRPropertyTypeAny, ZRNumericGetRandomSeed, ZRNumericSetRandomSeed),
    Row(kZRPropertyLockCursor, kZRPropertyTypeBool, GetFlag<&ZRlockcursor>, ZRInterfaceSetLockCursor),
    Row(kZRPropertyLockErrorDialogs, kZRPropertyTypeBool, GetFlag<&ZRlockerrordialogs>, ZRInterfaceSetLockErrorDialogs),
    Row(kZRPropertyLockMenus, kZRPropertyTypeBool, GetFlag<&ZRlockmenus>, ZRInterfaceSetLockMenus),
    Row(kZRPropertyLockMessages, kZRPropertyTypeBool, GetFlag<&ZRlockmessages>, SetFlag<&ZRlockmessages>),
    Row(kZRPropertyLockMoves, kZRPropertyTypeBool, ZRInterfaceGetLockMoves, ZRInterfaceSetLockMoves),
    Row(kZRPropertyLockRecent, kZRPropertyTypeBool, GetFlag<&ZRlockrecent>, SetFlag<&ZRlockrecent>),
    Row(kZRPropertyDefaultMenubar, kZRPropertyTypeName, ZRInterfaceGetDefaultMenubar, ZRInterfaceSetDefaultMenubar),
    Row(kZRPropertyStackFileVersion, kZRPropertyTypeCustom, GetStackFileVersion, SetStackFileVersion, &kZRPropertyCustomStackFileVersion),
    Row(kZRPropertyDefaultStack, kZRPropertyTypeString, ZRInterfaceGetDefaultStack, ZRInterfaceSetDefaultStack),
    Row(kZRPropertyDefaultCursor, kZRPropertyTypeUInt32, ZRInterfaceGetDefaultCursor, ZRInterfaceSetDefaultCursor),
    Row(kZRPropertyCursor, kZRPropertyTypeOptionalUInt32, ZRInterfaceGetCursor, ZRInterfaceSetCursor),
    Row(kZRPropertyTwelveHourTime, kZRPropertyTypeBool, GetFlag<&ZRtwelvehourtime>, SetFlag<&ZRtwelvehourtime>),
    Row(kZRPropertyQTIdleRate, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRqtidlerate>, SetQTIdleRate),
    Row(kZRPropertyDontUseQT, kZRPropertyTypeBool, GetFlag<&ZRdontuseqt>, SetFlag<&ZRdontuseqt>),
    Row(kZRPropertyDontUseQTEffects, kZRPropertyTypeBool, GetFlag<&ZRdontuseqteffects>, SetFlag<&ZRdontuseqteffects>),
    Row(kZRPropertyRecursionLimit, kZRPropertyTypeUInt32, ZRRuntimeGetRecursionLimit, ZRRuntimeSetRecursionLimit),
    Row(kZRPropertyIdleRate, kZRPropertyTypeUInt16, ZRInterfaceGetIdleRate, ZRInterfaceSetIdleRate),
    Row(kZRPropertyIdleTicks, kZRPropertyTypeUInt16, ZRInterfaceGetIdleTicks, ZRInterfaceSetIdleTicks),
    Row(kZRPropertyBlinkRate, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRblinkrate>, ZRInterfaceSetBlinkRate),
    Row(kZRPropertyRepeatRate, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRrepeatrate>, ZRInterfaceSetRepeatRate),
    Row(kZRPropertyRepeatDelay, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRrepeatdelay>, SetNumber<uint32_t, &ZRrepeatdelay>),
    Row(kZRPropertyTypingRate, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRtypingrate>, SetNumber<uint32_t, &ZRtypingrate>),
    Row(kZRPropertySyncRate, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRsyncrate>, ZRInterfaceSetSyncRate),
    Row(kZRPropertyEffectRate, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZReffectrate>, SetNumber<uint32_t, &ZReffectrate>),
    Row(kZRPropertyDoubleClickDelta, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRdoubleclickdelta>, SetNumber<uint16_t, &ZRdoubleclickdelta>),
    Row(kZRPropertyDoubleClickInterval, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRdoubleclickinterval>, SetNumber<uint32_t, &ZRdoubleclickinterval>),
    Row(kZRPropertyTooltipDelay, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRtooltipdelay>, SetNumber<uint32_t, &ZRtooltipdelay>),
    Row(kZRPropertyLongWindowTitles, kZRPropertyTypeBool, GetStoredFlag<kZRPropertyLongWindowTitles, false>, SetStoredFlag<kZRPropertyLongWindowTitles, false>),
    Row(kZRPropertyBlindTyping, kZRPropertyTypeBool, GetFlag<&ZRblindtyping>, SetFlag<&ZRblindtyping>),
    Row(kZRPropertyPowerKeys, kZRPropertyTypeBool, GetFlag<&ZRpowerkeys>, SetFlag<&ZRpowerkeys>),
    Row(kZRPropertyTextArrows, kZRPropertyTypeBool, GetFlag<&ZRtextarrows>, SetFlag<&ZRtextarrows>),
    Row(kZRPropertyScreenNoPixmaps, kZRPropertyTypeBool, GetStoredFlag<kZRPropertyScreenNoPixmaps, false>, SetStoredFlag<kZRPropertyScreenNoPixmaps, false>),
    Row(kZRPropertyLowResolutionTimers, kZRPropertyTypeBool, GetStoredFlag<kZRPropertyLowResolutionTimers, false>, SetStoredFlag<kZRPropertyLowResolutionTimers, false>),
    Row(kZRPropertyColorMap, kZRPropertyTypeString, GetFixedString<kFixed>, IgnoreString),
    Row(kZRPropertyNavigationArrows, kZRPropertyTypeBool, GetFlag<&ZRnavigationarrows>, SetFlag<&ZRnavigationarrows>),
    Row(kZRPropertyExtendKey, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRextendkey>, SetNumber<uint16_t, &ZRextendkey>),
    Row(kZRPropertyPointerFocus, kZRPropertyTypeBool, GetFlag<&ZRpointerfocus>, SetFlag<&ZRpointerfocus>),
    Row(kZRPropertyEmacsKeyBindings, kZRPropertyTypeBool, GetFlag<&ZRemacskeybindings>, SetFlag<&ZRemacskeybindings>),
    Row(kZRPropertyRaiseMenus, kZRPropertyTypeBool, GetFlag<&ZRraisemenus>, SetFlag<&ZRraisemenus>),
    Row(kZRPropertyActivatePalettes, kZRPropertyTypeBool, GetFlag<&ZRactivatepalettes>, SetFlag<&ZRactivatepalettes>),
    Row(kZRPropertyHidePalettes, kZRPropertyTypeBool, GetFlag<&ZRhidepalettes>, SetFlag<&ZRhidepalettes>),
    Row(kZRPropertyRaisePalettes, kZRPropertyTypeBool, GetFlag<&ZRraisepalettes>, SetFlag<&ZRraisepalettes>),
    Row(kZRPropertyRaiseWindows, kZRPropertyTypeBool, GetFlag<&ZRraisewindows>, SetFlag<&ZRraisewindows>),
    Row(kZRPropertyHideBackdrop, kZRPropertyTypeBool, GetFlag<&ZRhidebackdrop>, SetFlag<&ZRhidebackdrop>),
    Row(kZRPropertyDontUseNS, kZRPropertyTypeBool, GetStoredFlag<kZRPropertyDontUseNS, false>, SetStoredFlag<kZRPropertyDontUseNS, false>),
    Row(kZRPropertyProportionalThumbs, kZRPropertyTypeBool, GetFlag<&ZRproportionalthumbs>, SetFlagAndRedrawStacks<&ZRproportionalthumbs>),
    Row(kZRPropertyScreenSharedMemory, kZRPropertyTypeBool, GetStoredFlag<kZRPropertyScreenSharedMemory, false>, SetStoredFlag<kZRPropertyScreenSharedMemory, false>),
    Row(kZRPropertyScreenGamma, kZRPropertyTypeDouble, GetReal<&ZRscreengamma>, SetReal<&ZRscreengamma>),
    Row(kZRPropertySelectionMode, kZRPropertyTypeEnum, GetNumber<uint16_t, &ZRselectionmode>, SetSelectionMode, &kZRVocabularySelectionMode),
    Row(kZRPropertySelectionHandleColor, kZRPropertyTypeCustom, GetColor<&ZRselectionhandlecolor>, SetSelectionHandleColor, &kZRPropertyCustomNamedColor),
    Row(kZRPropertyWindowBoundingRect, kZRPropertyTypeRectangle, GetWindowBoundingRect, SetWindowBoundingRect),
    Row(kZRPropertyJPEGQuality, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRjpegquality>, ZRInterfaceSetJPEGQuality),
    Row(kZRPropertyRelayerGroupedControls, kZRPropertyTypeBool, GetFlag<&ZRrelayergrouped>, SetFlag<&ZRrelayergrouped>),
    Row(kZRPropertyScreenVCSharedMemory, kZRPropertyTypeBool, GetStoredFlag<kZRPropertyScreenVCSharedMemory, false>, SetStoredFlag<kZRPropertyScreenVCSharedMemory, false>),
    Row(kZRPropertyVideoClipPlayer, kZRPropertyTypeString, GetStoredText<kZRPropertyVideoClipPlayer>, SetStoredText<kZRPropertyVideoClipPlayer>),
    Row(kZRPropertySoundChannel, kZRPropertyTypeUInt16, GetStoredNumber<kZRPropertySoundChannel, 0>, SetStoredNumber<kZRPropertySoundChannel, 0>),
    Row(kZRPropertyMultiple, kZRPropertyTypeBool, GetPaintFlag<&ZRPaintSettings::multiple>, SetPaintFlag<&ZRPaintSettings::multiple>),
    Row(kZRPropertyMultiSpace, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRmultispace>, SetNumber<uint16_t, &ZRmultispace>),
    Row(kZRPropertyAddress, kZRPropertyTypeString, ZRRuntimeGetAddress, {}),
    Row(kZRPropertyLibraries, kZRPropertyTypeString, ZRRuntimeGetLibraries, {}),
    Row(kZRPropertyFontFilesInUse, kZRPropertyTypeLinesOfString, ZRInterfaceGetFontFilesInUse, {}),
    Row(kZRPropertyShellCommand, kZRPropertyTypeString, ZRFilesGetShellCommand, ZRFilesSetShellCommand),
    Row(kZRPropertyDefaultFolder, kZRPropertyTypeString, ZRFilesGetDefaultFolder, ZRFilesSetDefaultFolder),
    Row(kZRPropertyEngine, kZRPropertyTypeString, ZRFilesGetEngineFolder, {}),
    Row(kZRPropertyHome, kZRPropertyTypeString, ZRFilesGetHomeFolder, {}),
    Row(kZRPropertyDocuments, kZRPropertyTypeString, ZRFilesGetDocumentsFolder, {}),
    Row(kZRPropertyDesktop, kZRPropertyTypeString, ZRFilesGetDesktopFolder, {}),
    Row(kZRPropertyTemporary, kZRPropertyTypeString, ZRFilesGetTemporaryFolder, {}),
    Row(kZRPropertyRecording, kZRPropertyTypeBool, GetRecording, SetRecording),
    Row(kZRPropertySSLCertificates, kZRPropertyTypeString, ZRCryptoGetSSLCertificates, ZRCryptoSetSSLCertificates),
    Row(kZRPropertyTraceAbort, kZRPropertyTypeBool, GetFlag<&ZRtraceabort>, SetFlag<&ZRtraceabort>),
    Row(kZRPropertyTraceDelay, kZRPropertyTypeUInt16, GetStoredNumber<kZRPropertyTraceDelay, 500>, SetStoredNumber<kZRPropertyTraceDelay, 500>),
    Row(kZRPropertyTraceReturn, kZRPropertyTypeBool, GetFlag<&ZRtracereturn>, SetFlag<&ZRtracereturn>),
    Row(kZRPropertyTraceStack, kZRPropertyTypeString, ZRDebuggingGetTraceStack, ZRDebuggingSetTraceStack),
    Row(kZRPropertyTraceUntil, kZRPropertyTypeUInt16, GetTraceUntil, SetTraceUntil),
    Row(kZRPropertyMessageMessages, kZRPropertyTypeBool, GetFlag<&ZRmessagemessages>, SetFlag<&ZRmessagemessages>),
    Row(kZRPropertyCentered, kZRPropertyTypeBool, GetPaintFlag<&ZRPaintSettings::centered>, SetPaintFlag<&ZRPaintSettings::centered>),
    Row(kZRPropertyGrid, kZRPropertyTypeBool, GetFlag<&ZRgridon>, SetFlag<&ZRgridon>),
    Row(kZRPropertyGridSize, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRgridsize>, SetGridSize),
    Row(kZRPropertySlices, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRslices>, SetSlices),
    Row(kZRPropertyBeepLoudness, kZRPropertyTypeInt16, ZRInterfaceGetBeepLoudness, ZRInterfaceSetBeepLoudness),
    Row(kZRPropertyBeepPitch, kZRPropertyTypeInt16, ZRInterfaceGetBeepPitch, ZRInterfaceSetBeepPitch),
    Row(kZRPropertyBeepDuration, kZRPropertyTypeInt16, ZRInterfaceGetBeepDuration, ZRInterfaceSetBeepDuration),
    Row(kZRPropertyBeepSound, kZRPropertyTypeString, ZRInterfaceGetBeepSound, ZRInterfaceSetBeepSound),
    Row(kZRPropertyTool, kZRPropertyTypeString, GetTool, SetTool),
    Row(kZRPropertyBrush, kZRPropertyTypeUInt32, GetShape<&ZRbrush>, SetShape<&ZRbrush, kZRPropertyBrush>),
    Row(kZRPropertyEraser, kZRPropertyTypeUInt32, GetShape<&ZReraser>, SetShape<&ZReraser, kZRPropertyEraser>),
    Row(kZRPropertySpray, kZRPropertyTypeUInt32, GetShape<&ZRspray>, SetShape<&ZRspray, kZRPropertySpray>),
    Row(kZRPropertyDefaultNetworkInterface, kZRPropertyTypeString, ZRNetworkGetDefaultNetworkInterface, ZRNetworkSetDefaultNetworkInterface),
    Row(kZRPropertyNetworkInterfaces, kZRPropertyTypeString, ZRNetworkGetNetworkInterfaces, {}),
    Row(kZRPropertyDebugContext, kZRPropertyTypeString, ZRDebuggingGetDebugContext, ZRDebuggingSetDebugContext),
    Row(kZRPropertyExecutionContexts, kZRPropertyTypeString, ZRDebuggingGetExecutionContexts, {}),
    Row(kZRPropertyBreakpoints, kZRPropertyTypeString, ZRDebuggingGetBreakpoints, ZRDebuggingSetBreakpoints),
    Row(kZRPropertyWatchedVariables, kZRPropertyTypeString, ZRDebuggingGetWatchedVariables, ZRDebuggingSetWatchedVariables),
    Row(kZRPropertyLogMessage, kZRPropertyTypeString, ZRDebuggingGetLogMessage, ZRDebuggingSetLogMessage),
    Keyed(kZRPropertyClipboardData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewLegacy, false>, SetBoardData<kZRPasteboardViewLegacy, false>),
    Keyed(kZRPropertyDragData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewLegacy, true>, SetBoardData<kZRPasteboardViewLegacy, true>),
    Row(kZRPropertyClipboardData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewLegacy, false>, SetBoardData<kZRPasteboardViewLegacy, false>),
    Row(kZRPropertyDragData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewLegacy, true>, SetBoardData<kZRPasteboardViewLegacy, true>),
    Keyed(kZRPropertyRawClipboardData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewRaw, false>, SetBoardData<kZRPasteboardViewRaw, false>),
    Row(kZRPropertyRawClipboardData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewRaw, false>, SetBoardData<kZRPasteboardViewRaw, false>),
    Keyed(kZRPropertyRawDragData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewRaw, true>, SetBoardData<kZRPasteboardViewRaw, true>),
    Row(kZRPropertyRawDragData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewRaw, true>, SetBoardData<kZRPasteboardViewRaw, true>),
    Keyed(kZRPropertyFullClipboardData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewFull, false>, SetBoardData<kZRPasteboardViewFull, false>),
    Row(kZRPropertyFullClipboardData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewFull, false>, SetBoardData<kZRPasteboardViewFull, false>),
    Keyed(kZRPropertyFullDragData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewFull, true>, SetBoardData<kZRPasteboardViewFull, true>),
    Row(kZRPropertyFullDragData, kZRPropertyTypeAny, GetBoardData<kZRPasteboardViewFull, true>, SetBoardData<kZRPasteboardViewFull, true>),
    Row(kZRPropertyColorDialogColors, kZRPropertyTypeLinesOfString, ZRDialogsGetColorDialogColors, ZRDialogsSetColorDialogColors),
    Row(kZRPropertyPixelScale, kZRPropertyTypeDouble, GetPixelScale, SetPixelScale),
    Row(kZRPropertySystemPixelScale, kZRPropertyTypeDouble, GetSystemPixelScale, {}),
    Row(kZRPropertyMoveSpeed, kZRPropertyTypeUInt16, GetNumber<uint32_t, &ZRmovespeed>, SetNumber<uint32_t, &ZRmovespeed>),
    Row(kZRPropertyDragSpeed, kZRPropertyTypeUInt16, GetNumber<uint16_t, &ZRdragspeed>, SetNumber<uint16_t, &ZRdragspeed>),
    Row(kZRPropertyUsePixelScaling, kZRPropertyTypeBool, GetUsePixelScaling, SetUsePixelScaling),
    Row(kZRPropertyScreenPixelScale, kZRPropertyTypeDouble, GetScreenPixelScale, {}),
    Row(kZRPropertyScreenPixelScales, kZRPropertyTypeLinesOfDouble, GetScreenPixelScales, {}),
    Row(kZRPropertyLoadedExtensions, kZRPropertyTypeProperLinesOfString, GetLoadedExtensions, {}),
    Row(kZRPropertySystemAppearance, kZRPropertyTypeEnum, GetStoredNumber<kZRPropertySystemAppearance, 0>, {}, &kZRVocabularySystemAppearance),
};

}  // namespace

namespace {

// The lookup index, derived from the rows while compiling: every code a row serves gets a group
// of answers, one per request kind, each the first matching row; a read never scans the table.
constexpr bool RowAnswers(const ZRPropertyInfo& row, uint32_t code, uint32_t kind)
{
    // A request kind packs three things into one number: bit 0 asks for the effective form, bit 1
    // says that there is a key, and the bits above them hold the scope. Kind 3 is effective and
    // keyed in scope 0, and kind 4 is plain and without a key in scope 1.
    const bool effective = (kind & 1) != 0, keyed = (kind & 2) != 0;
    // The effective bit matters to paired rows only. For any other row both forms match, so asking
    // for the effective value of an ordinary property still finds its row. The key has to match
    // exactly in both directions.
    return row.code == code && (!row.paired || row.effective == effective) && row.keyed == keyed &&
           uint32_t(row.scope) == (kind >> 2);
}
// One past the highest code in the table, which makes every code that has a row a valid index into
// kIndexGroups. A code at or above this limit has no row, and must be turned away before the array
// is read.
constexpr uint32_t kIndexLimit = [] {
    uint32_t limit = 0;
    for (const ZRPropertyInfo& row : kRows)
        limit = std::max(limit, uint32_t(row.code) + 1);
    return limit;
}();
// Gives each code a small group number, so that the answers need room only for codes in use and
// not for every code up to the limit. Group 0 means no row, which is why the count is raised
// before it is stored: the first code gets 1. A second row for a code finds the group there and
// shares it.
constexpr auto kIndexGroups = [] {
    std::array<uint16_t, kIndexLimit> groups{};
    uint16_t count = 0;
    for (const ZRPropertyInfo& row : kRows) {
        if (groups[row.code] == 0)
            groups[row.code] = ++count;
    }
    return groups;
}();
// The highest group number plus one, because group 0 takes up a place as well.
constexpr uint32_t kIndexGroupCount = *std::max_element(kIndexGroups.begin(), kIndexGroups.end()) + 1;
// One run of kZRPropertyRequestKinds pointers for each group. With 8 kinds, say, kind 3 of group 2
// would be entry 2 * 8 + 3 = 19. A null entry means that no row answers that kind, and the run of
// group 0 stays null, so a code without a row finds nothing there.
constexpr auto kIndexRows = [] {
    std::array<const ZRPropertyInfo*, kIndexGroupCount * kZRPropertyRequestKinds> answers{};
    // Rows in table order: the first row to answer a kind keeps it.
    for (const ZRPropertyInfo& row : kRows) {
        for (uint32_t kind = 0; kind < kZRPropertyRequestKinds; kind++) {
            // A reference into the array, so that the assignment below fills the entry itself and
            // not a copy of the pointer.
            const ZRPropertyInfo*& answer = answers[kIndexGroups[row.code] * kZRPropertyRequestKinds + kind];
            if (answer == nullptr && RowAnswers(row, row.code, kind))
                answer = &row;
        }
    }
    return answers;
}();

}  // namespace

// All of this is worked out while compiling, and constinit makes the build fail if it is not, so
// the table is ready before any start-up code runs. It only points at the rows and index arrays,
// which last as long as the program. A lookup takes a code below the limit to its group, then
// group times kinds plus kind to the row.
constinit const ZRPropertyTable ZRglobalproperties = {nullptr, uint32_t(std::size(kRows)), kRows,
                                                      {kIndexLimit, kIndexGroups.data(), kIndexRows.data()}};

void ZRInterfaceExecResetPaint(ZRExecContext&)
{
    // These are stored ids and not script numbers; GetShape reads them back as 8, 34 and 2. They
    // go straight into the globals, so no image is looked up here and the error SetShape raises
    // for a missing one cannot come up.
    constexpr uint32_t kBrush = 108, kSpray = 134, kEraser = 102;
    ZRbrush = kBrush;
    ZRspray = kSpray;
    ZReraser = kEraser;
    ZRpaintsettings.centered = false;
    ZRpaintsettings.lineSize = 1;
    ZRmultispace = 1;
    ZRpolysides = 4;
    ZRslices = 16;
    ZRpaintsettings.filled = false;
    ZRgridon = false;
    ZRgridsize = 8;
    ZRpaintsettings.multiple = false;
    ZRpaintsettings.roundEnds = false;
    ZRpencolor = {0, 0, 0};
    // The channels run up to 65535, so the brush becomes white and the pen above it black. Both
    // are written directly, without the name handling in SetColor, which the loop at the end makes
    // up for.
    ZRbrushcolor = {65535, 65535, 65535};
    // A held pattern paints in place of its colour, so both have to go back to the cache for the
    // colours just set to show.
    ZRImagePatternCacheRelease(&ZRimagepatterncache, &ZRbrushpaintpattern);
    ZRImagePatternCacheRelease(&ZRimagepatterncache, &ZRpenpaintpattern);
    // Names set by scripts belong to the old colours. Left in place they would be read together
    // with the new ones. Setting the slot to null after the release also keeps the next SetColor
    // from releasing the same string again.
    for (ZRStringRef* name : {&ColorName<&ZRpencolor>::name, &ColorName<&ZRbrushcolor>::name}) {
        if (*name != nullptr)
            ZRValueRelease(*name);
        *name = nullptr;
    }
}

void ZRRuntimeExecSet(ZRExecContext& ctxt, ZRProperty& property, ZRExecValue& value)
{
    constexpr ZRScriptErrorCode kErrorSet = 535;
    // The setters report a failure through the context and not by a return value, so the status is
    // read afterwards. Error 535 is raised in addition to whatever the setter itself reported, and
    // marks the failure as one of the set command.
    property.Set(ctxt, value);
    if (ctxt.GetStatus() == kZRExecStatusError)
        ctxt.ThrowError(kErrorSet);
}

bool ZRGlobalPropertiesSetHTTPProxy(ZRStringRef text)
{
    // Writes the same slot that the kZRPropertyHTTPProxy row reads, so a proxy given here shows in
    // that property and a script can replace it later. The copy comes first, so a failure returns
    // false with the old proxy still in place. There is no context here to mark, so the caller has
    // to act on the answer.
    ZRStringRef copy = nullptr;
    if (!ZRStringCopy(text, &copy))
        return false;
    if (TextSlot<kZRPropertyHTTPProxy>::value != nullptr)
        ZRValueRelease(TextSlot<kZRPropertyHTTPProxy>::value);
    TextSlot<kZRPropertyHTTPProxy>::value = copy;
    return true;
}

