// The "properties" array: the saved properties of an object as one array keyed by property name,
// read from a table of keys per object kind, and set from such an array. A key's property code is
// the code of the property word made of the same letters in the script's vocabulary (with two
// exceptions below), so the tables hold the keys alone. Setting applies a fixed list of keys
// first (location lock, rectangle, size, style, text size, file name, list behaviour, text, menu
// history, patterns), then every other key in the array's order; single failures neither stop
// the others nor reach the error lists. "id" and "properties" itself are never applied.
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/interface_state.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "object_property_rows_private.h"
#include "objects/object.h"
#include "objects/object_property_arrays.h"
#include "syntax/keyword_table.h"
#include "syntax/property_code.h"

namespace {

using Keys = std::span<const char* const>;

// These tables decide what a read returns and how each key is spelled in the array; they do not
// limit a write, which accepts each key that is a property word. A key added here needs no code
// beside it, since ZRPropertyArrayKeyCode derives the code from the spelling. A word unknown to
// the vocabulary yields 0 and is silently left out of the array.
constexpr const char* kStackKeys[] = {
    "altId", "alwaysBuffer", "backColor", "backPattern", "behavior", "blendLevel", "borderColor", "borderPattern",
    "bottomColor", "bottomPattern", "cantAbort", "cantDelete", "cantModify", "decorations", "destroyStack",
    "destroyWindow", "dynamicPaths", "editMenus", "externals", "fileName", "focusColor", "focusPattern", "foreColor",
    "forePattern", "formatForPrinting", "fullscreen", "fullscreenmode", "hcAddressing", "hiliteColor",
    "hilitePattern", "icon", "iconic", "id", "linkColor", "linkHiliteColor", "linkVisitedColor", "liveResizing",
    "maxHeight", "maxWidth", "menubar", "metal", "minHeight", "minWidth", "name", "rect", "resizable",
    "scalefactor", "shadow", "shadowColor", "shadowPattern", "shadowOffset", "showInvisibles", "startUpIconic",
    "style", "stackFiles", "systemWindow", "textFont", "textSize", "textStyle", "title", "topColor", "topPattern",
    "underlineLinks", "visible", "windowManagerPlace", "windowShape"};
// Has no rect, unlike the table for stacks and those for the controls, so a card's array carries
// no geometry.
constexpr const char* kCardKeys[] = {
    "altId", "backColor", "backPattern", "behavior", "borderColor", "borderPattern", "borderWidth", "bottomColor",
    "bottomPattern", "blendLevel", "cantDelete", "defaultButton", "dontSearch", "focusColor", "focusPattern",
    "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink", "layer", "mark", "name",
    "shadowColor", "shadowPattern", "shadowOffset", "showBorder", "textFont", "textSize", "textStyle", "threeD",
    "topColor", "topPattern"};
constexpr const char* kGroupKeys[] = {
    "altId", "backColor", "backPattern", "backgroundBehavior", "behavior", "blendLevel", "borderColor",
    "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "boundingRect", "cantDelete", "cantSelect",
    "clipsToRect", "colorOverlay", "disabled", "dontSearch", "dropShadow", "focusColor", "focusPattern",
    "foreColor", "forePattern", "hiliteColor", "hilitedButton", "hilitePattern", "hScroll", "hScrollbar", "id",
    "ink", "innerGlow", "innerShadow", "layer", "layerMode", "lockLoc", "margins", "name", "outerGlow", "opaque",
    "radioBehavior", "rect", "selectGroupedControls", "scrollbarWidth", "shadowColor", "shadowPattern",
    "shadowOffset", "sharedBehavior", "showBorder", "showFocusBorder", "showName", "tabGroupBehavior", "textFont",
    "textSize", "textStyle", "threeD", "topColor", "topPattern", "traversalOn", "unboundedHScroll",
    "unboundedVScroll", "label", "toolTip", "visible", "vScroll", "vScrollbar"};
// Holds both text and menuHistory. A write applies text first, so the menu items are in place
// before one of them is chosen.
constexpr const char* kButtonKeys[] = {
    "accelKey", "accelMods", "accelText", "altId", "armed", "armedIcon", "armBorder", "armFill", "autoArm",
    "autoHilite", "backColor", "backPattern", "behavior", "blendLevel", "borderColor", "borderPattern",
    "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "colorOverlay", "default", "disabled",
    "disabledIcon", "dropShadow", "family", "focusColor", "focusPattern", "foreColor", "forePattern", "hilited",
    "hiliteBorder", "hiliteColor", "hiliteFill", "hiliteIcon", "hilitePattern", "hoverIcon", "icon",
    "iconGravity", "id", "ink", "innerGlow", "innerShadow", "label", "labelWidth", "layer", "layerMode", "lockLoc",
    "margins", "menuHistory", "menuLines", "menuMouseButton", "menuMode", "menuName", "mnemonic", "name",
    "outerGlow", "opaque", "rect", "shadow", "shadowColor", "shadowOffset", "shadowPattern", "sharedHilite",
    "showBorder", "showFocusBorder", "showHilite", "showIcon", "showName", "style", "textAlign", "textFont",
    "textSize", "textStyle", "threeD", "titleWidth", "topColor", "topPattern", "traversalOn", "text", "toolTip",
    "visible", "visitedIcon"};
constexpr const char* kScrollbarKeys[] = {
    "altId", "backColor", "backPattern", "behavior", "blendLevel", "borderColor", "borderPattern", "borderWidth",
    "bottomColor", "bottomPattern", "cantSelect", "colorOverlay", "disabled", "dropShadow", "endValue",
    "focusColor", "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink",
    "innerGlow", "innerShadow", "layer", "layerMode", "lineInc", "lockLoc", "name", "numberFormat", "outerGlow",
    "opaque", "pageInc", "rect", "shadowColor", "shadowPattern", "shadowOffset", "showBorder", "showFocusBorder",
    "showValue", "startValue", "style", "textFont", "textSize", "textStyle", "threeD", "thumbPosition", "toolTip",
    "topColor", "topPattern", "traversalOn", "visible", "thumbSize"};
// Holds both fileName and text, so the array of an image with content of its own may carry an
// empty file name beside that content. Apply has a check for this case.
constexpr const char* kImageKeys[] = {
    "altId", "angle", "alwaysBuffer", "backColor", "backPattern", "behavior", "blendLevel", "borderColor",
    "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "centerRect", "colorOverlay",
    "constantMask", "currentFrame", "disabled", "dontDither", "dropShadow", "fileName", "focusColor",
    "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "hotSpot", "id", "ink",
    "innerGlow", "innerShadow", "layer", "layerMode", "lockLoc", "name", "outerGlow", "opaque", "palindromeFrames",
    "rect", "repeatCount", "resizeQuality", "shadowColor", "shadowPattern", "shadowOffset", "showBorder",
    "showFocusBorder", "text", "threeD", "topColor", "topPattern", "traversalOn", "toolTip", "visible", "xHot",
    "yHot"};
// A write applies fileName ahead of the times and the selection, which then refer to the newly set
// file.
constexpr const char* kPlayerKeys[] = {
    "altId", "alwaysBuffer", "backColor", "backPattern", "behavior", "blendLevel", "borderColor", "borderPattern",
    "borderWidth", "bottomColor", "bottomPattern", "callbacks", "cantSelect", "colorOverlay", "disabled",
    "dropShadow", "endTime", "fileName", "focusColor", "focusPattern", "foreColor", "forePattern", "hiliteColor",
    "hilitePattern", "id", "ink", "innerGlow", "innerShadow", "layer", "layerMode", "lockLoc", "looping", "name",
    "outerGlow", "opaque", "playRate", "playSelection", "rect", "shadowColor", "shadowPattern", "shadowOffset",
    "showBadge", "showBorder", "showController", "showFocusBorder", "showSelection", "startTime", "textFont",
    "textSize", "textStyle", "threeD", "toolTip", "topColor", "topPattern", "traversalOn", "visible"};
// A write applies rect and style in the first pass, while points, angles and arrows follow in the
// array's own order.
constexpr const char* kGraphicKeys[] = {
    "altId", "angle", "antialiased", "arcAngle", "arrowSize", "backColor", "backPattern", "behavior",
    "blendLevel", "borderColor", "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect",
    "colorOverlay", "dashes", "disabled", "dontResize", "dropShadow", "endArrow", "filled", "focusColor",
    "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink", "innerGlow",
    "innerShadow", "label", "layer", "layerMode", "lineSize", "lockLoc", "margins", "markerDrawn",
    "markerFilled", "markerPoints", "name", "points", "polySides", "outerGlow", "opaque", "rect", "roundEnds",
    "roundRadius", "shadowColor", "shadowPattern", "shadowOffset", "showBorder", "showFocusBorder", "showName",
    "startArrow", "style", "textFont", "textSize", "textStyle", "threeD", "topColor", "topPattern",
    "traversalOn", "toolTip", "visible", "markerLineSize", "startAngle", "fillRule", "fillGradient",
    "strokeGradient", "editMode", "capStyle", "joinStyle", "miterLimit"};
constexpr const char* kEPSKeys[] = {
    "altId", "backColor", "backPattern", "behavior", "blendLevel", "borderColor", "borderPattern", "borderWidth",
    "bottomColor", "bottomPattern", "boundingBox", "cantSelect", "currentPage", "disabled", "focusColor",
    "focusPattern", "foreColor", "forePattern", "hiliteColor", "hilitePattern", "id", "ink", "layer", "lockLoc",
    "name", "opaque", "pageCount", "postScript", "prolog", "rect", "retainImage", "retainPostScript", "scale",
    "scaleIndependently", "shadowColor", "shadowPattern", "showBorder", "showFocusBorder", "threeD", "toolTip",
    "topColor", "topPattern", "traversalOn", "visible", "xExtent", "xOffset", "xScale", "yExtent", "yOffset",
    "xScale", "yScale"};
constexpr const char* kColorPaletteKeys[] = {"name", "id", "selectedColor", "rect"};
// The content travels as htmlText, which keeps its styling. A write puts it in during the first
// pass, so the lines named by hilitedLines exist when that key is applied in the second.
constexpr const char* kFieldKeys[] = {
    "altId", "autoHilite", "autoTab", "backColor", "backPattern", "behavior", "blendLevel", "borderColor",
    "borderPattern", "borderWidth", "bottomColor", "bottomPattern", "cantSelect", "colorOverlay",
    "cursorMovement", "disabled", "dontSearch", "dontWrap", "dropShadow", "firstIndent", "fixedLineHeight",
    "focusColor", "focusPattern", "foreColor", "forePattern", "hGrid", "hiliteColor", "hilitedLines",
    "hilitePattern", "hScroll", "hScrollbar", "htmlText", "id", "ink", "innerGlow", "innerShadow", "layer",
    "layerMode", "listBehavior", "lockLoc", "lockText", "margins", "multipleHilites", "name",
    "noncontiguousHilites", "outerGlow", "opaque", "rect", "scrollbarWidth", "shadow", "shadowColor",
    "shadowOffset", "shadowPattern", "sharedText", "showBorder", "showFocusBorder", "showLines", "style",
    "tabStops", "textAlign", "textDirection", "textFont", "textHeight", "textSize", "textStyle", "threeD",
    "threeDHilite", "toggleHilites", "topColor", "topPattern", "toolTip", "traversalOn", "vGrid", "visible",
    "vScroll", "vScrollbar"};
// The different capitals in altID do not affect the lookup, because WordCode folds each character
// before searching.
constexpr const char* kAudioClipKeys[] = {"altID", "id", "name", "playLoudness"};
constexpr const char* kVideoClipKeys[] = {"altID", "dontRefresh", "frameRate", "id", "name", "playLoudness",
                                          "scale"};

// The keys applied first when setting, in order, with their codes.
struct FirstKey {
    // Given outright and not looked up, because several spellings in the list share one code.
    ZRPropertyCode code;
    const char* key;
};
// The order is part of the behaviour. A rectangle goes in before width and height, so an array
// with a rect 100 wide and a width of 80 has the width applied over the rect. Where two spellings
// of one property are both present, both are applied and the later entry in this list wins: rect
// over rectangle, lockLoc over lockLocation. A property added here is automatically kept out of
// the second pass by IsFirstKeyCode.
constexpr FirstKey kFirstKeys[] = {
    {kZRPropertyLockLocation, "lockLocation"},
    {kZRPropertyLockLocation, "lockLoc"},
    {kZRPropertyRect, "rectangle"},
    {kZRPropertyRect, "rect"},
    {kZRPropertyWidth, "width"},
    {kZRPropertyHeight, "height"},
    {kZRPropertyStyle, "style"},
    {kZRPropertyTextSize, "textSize"},
    {kZRPropertyFileName, "fileName"},
    {kZRPropertyListBehavior, "listBehavior"},
    {kZRPropertyHTMLText, "htmlText"},
    {kZRPropertyText, "text"},
    {kZRPropertyMenuHistory, "menuHistory"},
    {kZRPropertyForegroundPattern, "forePattern"},
    {kZRPropertyForegroundPattern, "foregroundPattern"},
    {kZRPropertyForegroundPattern, "textPattern"},
    {kZRPropertyForegroundPattern, "thumbPattern"},
    {kZRPropertyBackgroundPattern, "backPattern"},
    {kZRPropertyBackgroundPattern, "backgroundPattern"},
    {kZRPropertyBackgroundPattern, "fillPat"},
    {kZRPropertyHilitePattern, "hilitePattern"},
    {kZRPropertyHilitePattern, "markerPattern"},
    {kZRPropertyHilitePattern, "thirdPattern"},
    {kZRPropertyBorderPattern, "borderPattern"},
    {kZRPropertyTopPattern, "topPattern"},
    {kZRPropertyBottomPattern, "bottomPattern"},
    {kZRPropertyShadowPattern, "shadowPattern"},
    {kZRPropertyFocusPattern, "focusPattern"},
    {kZRPropertyPatterns, "patterns"},
};

// Compares codes and not spellings, so a property handled in the first pass is not applied again
// under another of its names.
bool IsFirstKeyCode(uint32_t code)
{
    for (const FirstKey& first : kFirstKeys)
        if (first.code == code)
            return true;
    return false;
}

// The property code of the first word of text (native, at most the longest keyword), or 0.
uint32_t WordCode(std::string_view text)
{
    // Sized for the longest keyword and not terminated; the length is carried by the view made
    // below.
    char folded[kZRKeywordMaxLength];
    size_t length = 0;
    for (char c : text) {
        bool wordChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        // The first character that is not a letter, digit or underscore ends the word. For
        // example, "rect,1" is looked up as "rect".
        if (!wordChar)
            break;
        // Checked before the character is stored, so a word of exactly the maximum length still
        // fits, while a longer one cannot be a keyword and yields 0 without writing past the
        // buffer.
        if (length == sizeof folded)
            return 0;
        folded[length++] = char(ZRKeywordFold(uint8_t(c)));
    }
    const ZRKeywordRow* row = ZRKeywordTableFindFolded(kZRKeywordTableFactors, std::string_view(folded, length));
    // The factor table also holds words that are not properties. Those give 0 as well, the same
    // answer as for an unknown word, so callers need only one test.
    return row != nullptr && row->type == kZRTokenTypeProperty ? row->code : 0;
}

// The native text of a name's string, when it has one short enough to be a property word.
std::string_view NativeKey(ZRNameRef key, char (&buffer)[kZRKeywordMaxLength + 1])
{
    ZRStringRef text = ZRNameGetString(key);
    uint32_t length = ZRStringGetLength(text);
    if (length > kZRKeywordMaxLength)
        length = kZRKeywordMaxLength + 1;
    for (uint32_t i = 0; i < length && i < kZRKeywordMaxLength; ++i) {
        char16_t c = ZRStringGetCharAtIndex(text, i);
        // A character outside ASCII becomes a space, which WordCode takes as the end of the word.
        buffer[i] = c < 0x80 ? char(c) : ' ';
    }
    // The view points into the caller's buffer, so the buffer has to outlive it.
    return std::string_view(buffer, std::min<uint32_t>(length, kZRKeywordMaxLength));
}

// Builds the array in a mutable local and hands it to out only at the end, so out never holds a
// half-filled array.
void Read(ZRExecContext& context, ZRRowTarget target, bool effective, ZRArrayRef& out)
{
    ZRObject* object = target.GetObject();
    Keys keys = ZRPropertyArrayKeys(object->GetType());
    // A kind without a table gives a null array and leaves the status alone; this is not treated
    // as an error.
    if (keys.empty()) {
        out = nullptr;
        return;
    }
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out())) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    // Some keys may be unreadable on a given object, and their errors must not reach the error
    // lists. The counter is lowered again after the loop, so the loop may be left by break but
    // must not return.
    ++ZRsuppresserrors;
    // Walks the table from its last key to its first. The test comes before the decrement takes
    // effect in the body, so with three keys i runs 2, 1, 0 and the unsigned index does not wrap.
    for (size_t i = keys.size(); i-- > 0;) {
        uint32_t code = ZRPropertyArrayKeyCode(object->GetType(), keys[i]);
        ZRExecValue value;
        ZRAutoRef<ZRValueRef> boxed;
        // An unnamed object stores an empty string under "name" without asking the short name
        // getter. Audio and video clips do not come this way, since their "name" maps to
        // kZRPropertyName.
        if (code == kZRPropertyShortName && ZRNameIsEmpty(object->GetName())) {
            // The auto reference releases what it holds, so the shared empty string is retained
            // before it is handed over.
            boxed = ZRAutoRef<ZRValueRef>(ZRRetain(kZREmptyString));
        } else if (code == 0 || !object->GetProperty(context, target.part, ZRPropertyCode(code), nullptr, effective,
                                                    value)) {
            // A key without a code or with a failing getter is left out, and the remaining keys
            // are still tried.
            continue;
        } else if (!context.ExecValueToValueRef(value, boxed.Out())) {
            continue;
        }
        if (context.HasError())
            continue;
        ZRAutoRef<ZRNameRef> key;
        // The key is stored exactly as the table spells it, and that spelling is what a script
        // sees when it lists the array's keys.
        if (!ZRNameCreateWithNativeChars(keys[i], uint32_t(std::strlen(keys[i])), key.Out()) ||
            !ZRArrayStoreValue(array.Get(), false, key.Get(), boxed.Get())) {
            ZRErrorReset();
            context.SetStatus(kZRExecStatusError);
            // Running out of memory ends the whole read, unlike an unreadable property. Leaving by
            // break still passes the decrement below.
            break;
        }
    }
    --ZRsuppresserrors;
    if (context.HasError())
        return;
    // Take gives up the local reference, because the call releases the mutable array itself;
    // keeping it would release the array twice.
    if (!ZRArrayCopyAndRelease(array.Take(), &out)) {
        // The pending foundation error is cleared and reported through the context instead, which
        // is where callers of a property getter look.
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

// Sets one property from an element; whatever happens, the context is normal afterwards.
// Set on an image whose content comes from its file.
constexpr uint32_t kImageFlagFromFile = 1u << 16;

// Deliberately reports nothing, so one refused element cannot stop the ones after it. Keeping
// errors out of the error lists is up to the caller, which raises ZRsuppresserrors around its
// calls.
void Apply(ZRExecContext& context, ZRObject* object, uint32_t part, uint32_t code, ZRValueRef element)
{
    ZRExecValue value;
    // SetProperty consumes the value while the array still owns the element, hence a reference of
    // its own.
    ZRExecValueSetWithValueRef(value, ZRRetain(element));
    // An empty file name would throw away the content of an image that holds its own.
    if (code == kZRPropertyFileName && object->GetType() == kZRObjectTypeImage &&
        !object->GetFlag(kImageFlagFromFile) && ZRExecValueIsEmpty(value)) {
        // SetProperty is not reached on this path, so the reference taken above is given back
        // here.
        ZRExecValueRelease(value);
        return;
    }
    // The result is ignored on purpose. A missing setter, a value that does not convert and a
    // handler's failure all end in the two resets below.
    object->SetProperty(context, part, ZRPropertyCode(code), nullptr, false, value);
    ZRErrorReset();
    // Without this an error left by one element would still stand when the next is applied, and
    // when the whole write returns.
    context.SetStatus(kZRExecStatusNormal);
}

}  // namespace

// The spans refer to constant tables that live as long as the program, so callers may keep them.
std::span<const char* const> ZRPropertyArrayKeys(ZRObjectType kind)
{
    switch (kind) {
    case kZRObjectTypeStack:
        return kStackKeys;
    case kZRObjectTypeAudioClip:
        return kAudioClipKeys;
    case kZRObjectTypeVideoClip:
        return kVideoClipKeys;
    case kZRObjectTypeCard:
        return kCardKeys;
    case kZRObjectTypeGroup:
        return kGroupKeys;
    case kZRObjectTypeButton:
        return kButtonKeys;
    case kZRObjectTypeScrollbar:
        return kScrollbarKeys;
    case kZRObjectTypePlayer:
        return kPlayerKeys;
    case kZRObjectTypeImage:
        return kImageKeys;
    case kZRObjectTypeGraphic:
        return kGraphicKeys;
    case kZRObjectTypeEPS:
        return kEPSKeys;
    case kZRObjectTypeColorPalette:
        return kColorPaletteKeys;
    case kZRObjectTypeField:
        return kFieldKeys;
    // Kinds without a table give an empty span, which Read turns into a null array.
    default:
        return {};
    }
}

// Used for reading only. Writing takes the codes in kFirstKeys and, for the other keys, calls
// WordCode directly, so the special cases here do not affect it.
uint32_t ZRPropertyArrayKeyCode(ZRObjectType kind, const char* key)
{
    std::string_view text(key);
    // Compared exactly, capitals included, so the tables must spell this key and the next one just
    // as they appear here. A button's "name" reads the short name, an audio clip's the name
    // property.
    if (text == "name")
        return kind == kZRObjectTypeAudioClip || kind == kZRObjectTypeVideoClip ? kZRPropertyName
                                                                                  : kZRPropertyShortName;
    if (text == "cursorMovement")
        return kZRPropertyCursorMovement;
    return WordCode(text);
}

// The two readers differ only in the effective flag, which Read passes to each GetProperty and
// which takes part in choosing the row.
void ZRObjectGetPropertiesArray(ZRExecContext& context, ZRRowTarget target, ZRArrayRef& out)
{
    Read(context, target, false, out);
}

void ZRObjectGetEffectivePropertiesArray(ZRExecContext& context, ZRRowTarget target, ZRArrayRef& out)
{
    Read(context, target, true, out);
}

// Works in two passes: the listed keys in their fixed order, then the rest as the array yields
// them. Given width, rect, id and layer, the first pass applies rect and then width; the second
// skips those two and id and applies layer. The object may disappear during either pass, so it is
// fetched from the target again each time and never kept across a setter.
void ZRObjectSetPropertiesArray(ZRExecContext& context, ZRRowTarget target, ZRArrayRef array)
{
    // The screen shows the object once, after every property is in.
    const bool locked = ZRlockscreen < UINT16_MAX;
    // The lock is a count, and it is raised only while it has room. Whether it was raised is
    // remembered, so that the end undoes just this call's own step.
    if (locked)
        ++ZRlockscreen;
    // Lowered again at the end. Both loops therefore finish by break or by their condition, never
    // by return.
    ++ZRsuppresserrors;
    for (const FirstKey& first : kFirstKeys) {
        ZRAutoRef<ZRNameRef> key;
        ZRValueRef element;
        // Failing to make one name skips that key alone; the pending error is cleared so that it
        // does not surface later.
        if (!ZRNameCreateWithNativeChars(first.key, uint32_t(std::strlen(first.key)), key.Out())) {
            ZRErrorReset();
            continue;
        }
        // A handler of a message a setter sent (nameChanged) may have deleted the object.
        ZRObject* object = target.GetObject();
        // Leaves the loop only. The second loop then stops at its own check, and the two counters
        // are still restored.
        if (object == nullptr)
            break;
        // Absent keys are passed over. The element still belongs to the array, so it is not
        // released here; Apply takes its own reference.
        if (ZRArrayFetchValue(array, false, key.Get(), &element))
            Apply(context, object, target.part, first.code, element);
    }
    // Zero starts the iteration; ZRArrayIterate keeps its position in this variable between calls.
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    // The object is tested before each step, because the element applied last may have run a
    // handler that deleted it.
    while (target.GetObject() != nullptr && ZRArrayIterate(array, &iterator, &key, &element)) {
        char buffer[kZRKeywordMaxLength + 1];
        // The script chose these keys, so they may be anything. Words that are not properties give
        // 0 and are skipped without an error.
        uint32_t code = WordCode(NativeKey(key, buffer));
        // A nested "properties" element would set this very row again, once per level of nesting,
        // until the stack ran out; a read never writes that key, so it is skipped like "id".
        if (code == 0 || code == kZRPropertyId || code == kZRPropertyProperties || IsFirstKeyCode(code))
            continue;
        // Nothing since the loop's test can have run a handler, so the target still has its object
        // here.
        Apply(context, target.GetObject(), target.part, code, element);
    }
    --ZRsuppresserrors;
    // Lowered only if this call raised it. The test against zero keeps the count from wrapping
    // when a handler run by a setter has already brought the lock down.
    if (locked && ZRlockscreen > 0)
        --ZRlockscreen;
}
