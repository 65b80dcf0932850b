// The field's styled text as scripts read and set it: its styledText, and the paragraph attributes
// of a range of its text ("the textAlign of line 2 to 4 of field 1"). A getter reads the paragraphs the range touches
// and answers their common value or "mixed"; a range that ends where the next paragraph starts does not touch it. A
// setter changes every paragraph from the one holding the start through the one where the range
// ends, that one included even when the range ends at its start (a range taking a line end
// changes the next line too).
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "field_text_range.h"
#include "fields/tab_align_list.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "library/named_color.h"
#include "objects/keyed_object_target.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"

namespace {

using Context = ZRExecContext&;
using Target = const ZRKeyedObjectTarget&;

// Stored alignments run from 0 to 3, while the property's enum value carries them from bit 9 up: a
// stored 2 reads as 2 << 9 = 1024. Both getters and SetTextAlign must use this same shift.
constexpr uint32_t kTextAlignShift = 9;
// The largest number a uint16_t stop can hold. SetTabs tests against it before it narrows.
constexpr int64_t kTabStopMax = 65535;

// The cast is unchecked, so these rows may only be reached with a target whose object is a field.
ZRField& FieldOf(Target target)
{
    return *static_cast<ZRField*>(target.GetObject());
}

// An unchecked downcast, valid only when the caller built a ZRTextRangeTarget. The whole-field
// styledText accessors are given no range, so they read target.part and stay away from this.
const ZRTextRangeTarget& RangeOf(Target target)
{
    return static_cast<const ZRTextRangeTarget&>(target);
}

// Turns a failed foundation call into a script error: the foundation's own pending error is
// dropped and the context's status set instead. The constant false lets callers write "return
// FailMemory(context)".
bool FailMemory(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
    return false;
}

// Reads every paragraph the range touches; *mixed when one differs from the first. Read gives a
// comparable value (std::optional for the optional kinds).
template <typename T, typename Read>
bool Common(Context context, Target target, bool& mixed, T& first, Read read)
{
    mixed = false;
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRFieldRange walk;
    // A range that can't be found is reported the same way as running out of memory. Neither first
    // nor the caller's out value has been written by then.
    if (!ZRFieldFindRange(FieldOf(target), range.part, range.start, range.finish, &walk))
        return FailMemory(context);
    const ZRParagraphList& paragraphs = *walk.paragraphs;
    first = read(*paragraphs[walk.index]);
    // Counted from the start of the paragraph at walk.index, and lowered by each paragraph passed.
    int64_t end = walk.end;
    // Starts again at the paragraph already read: comparing it with itself is harmless, and its
    // length has to be taken off end. The size bound stops a range that reaches past the last
    // paragraph.
    for (size_t i = walk.index; i < paragraphs.size(); ++i) {
        // For optional values, unset equals unset but differs from a stored 0, so a line with no
        // leftIndent beside one with leftIndent 0 is mixed.
        if (!(read(*paragraphs[i]) == first)) {
            mixed = true;
            return true;
        }
        // The 1 is the line end. With paragraphs of 3 and 5 characters and an end of 4, 4 - 4 = 0
        // stops the walk before the second paragraph; an end of 5 leaves 1, and the second is read
        // too.
        end -= paragraphs[i]->GetLength() + 1;
        if (end <= 0)
            break;
    }
    return true;
}

// Applies change to every paragraph of the setter's range, then brings the field up to date.
// change answers false to stop (an error is then pending in the context).
template <typename Change>
void Apply(Context context, Target target, bool relayout, Change change)
{
    ZRField& field = FieldOf(target);
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRFieldRange walk;
    // Padding has to come before the lookup, so that walk describes the paragraphs as they stand
    // after it.
    if (!ZRFieldPadToRange(field, range) || !ZRFieldFindRange(field, range.part, range.start, range.finish, &walk)) {
        FailMemory(context);
        return;
    }
    const ZRParagraphList& paragraphs = *walk.paragraphs;
    int64_t end = walk.end;
    for (size_t i = walk.index; i < paragraphs.size(); ++i) {
        ZRParagraph& paragraph = *paragraphs[i];
        // Blocks are merged before the change and empty attributes dropped after it, the latter
        // even when the change failed, so a stopped walk leaves its last paragraph tidied as well.
        paragraph.MergeBlocks();
        const bool changed = change(paragraph);
        paragraph.DropEmptyAttributes();
        // A failed change ends the walk but undoes nothing: paragraphs already passed keep their
        // new value.
        if (!changed)
            break;
        end -= paragraph.GetLength() + 1;
        // Below zero here, where Common stops at zero. With paragraphs of 3 and 5 characters and
        // an end of 4, 4 - 4 = 0 goes on and the second paragraph is changed; then 0 - 6 = -6
        // stops. Making the two tests alike would change which lines a setter reaches.
        if (end < 0)
            break;
    }
    // Reached after an early break too, because paragraphs changed before a failure still have to
    // show up in the field.
    ZRFieldFinishRangeEdit(field, relayout);
}

// Null for a paragraph that has no attributes of its own, so each reader tests the pointer before
// it asks Has().
const ZRParagraphAttrs* AttrsOf(const ZRParagraph& paragraph)
{
    return paragraph.GetAttributes();
}

bool IsList(const ZRParagraph& paragraph)
{
    return paragraph.GetListStyle() != kZRListStyleNone;
}

// --- Reading one paragraph.

template <uint32_t Flag, auto Member>
std::optional<int32_t> OwnInt(const ZRParagraph& paragraph)
{
    const ZRParagraphAttrs* attrs = AttrsOf(paragraph);
    // The member counts only while its flag is set. Unset gives an empty optional, which keeps
    // "not set" apart from a stored 0.
    if (attrs == nullptr || !attrs->Has(Flag))
        return std::nullopt;
    // Members of different integer types all become int32_t here, so one set of getters serves
    // them.
    return int32_t(attrs->*Member);
}

// For effective rows whose fallback is simply 0. The result is always filled, so a line without
// the attribute and a line storing 0 compare equal and don't count as mixed, as they would with
// OwnInt.
template <uint32_t Flag, auto Member>
std::optional<int32_t> OwnOrZero(const ZRParagraph& paragraph)
{
    return OwnInt<Flag, Member>(paragraph).value_or(0);
}

// Flag tells whether the paragraph sets the switch at all, and Bit which way it is set, giving
// three states: unset, off and on.
template <uint32_t Flag, uint8_t Bit>
std::optional<bool> OwnSwitch(const ZRParagraph& paragraph)
{
    const ZRParagraphAttrs* attrs = AttrsOf(paragraph);
    if (attrs == nullptr || !attrs->Has(Flag))
        return std::nullopt;
    return attrs->GetSwitch(Bit);
}

// Stored depths count from 0 and scripts count from 1, so a stored 0 reads as 1. A paragraph that
// is no list reads empty, whatever depth it holds.
std::optional<int32_t> ListDepth(const ZRParagraph& paragraph)
{
    return IsList(paragraph) ? std::optional<int32_t>(int32_t(paragraph.GetListDepth()) + 1) : std::nullopt;
}

// The sign is dropped before paragraphs are compared: a stored -18 reads as 18, and lines holding
// 18 and -18 are not mixed.
std::optional<int32_t> ListIndent(const ZRParagraph& paragraph)
{
    const std::optional<int32_t> own = OwnInt<kZRParagraphAttrListIndent, &ZRParagraphAttrs::listIndent>(paragraph);
    return own ? std::optional<int32_t>(std::abs(*own)) : std::nullopt;
}

// The own flag decides whether there is an answer, but the number comes from
// GetEffectiveFirstIndent, so it can differ from the stored one.
std::optional<int32_t> FirstIndent(const ZRParagraph& paragraph)
{
    // The own value as it takes effect: none under a grid.
    if (!OwnInt<kZRParagraphAttrFirstIndent, &ZRParagraphAttrs::firstIndent>(paragraph))
        return std::nullopt;
    return paragraph.GetEffectiveFirstIndent();
}

std::optional<int32_t> TextAlign(const ZRParagraph& paragraph)
{
    const ZRParagraphAttrs* attrs = AttrsOf(paragraph);
    if (attrs == nullptr || !attrs->Has(kZRParagraphAttrTextAlign))
        return std::nullopt;
    // The shift gives the form the property's vocabulary works with; SetTextAlign undoes it.
    return int32_t(attrs->GetTextAlign()) << kTextAlignShift;
}

// Only the low 24 bits, 8 each for red, green and blue, are kept. Colours that differ just in the
// top byte therefore compare equal.
std::optional<int32_t> OwnColor(const ZRParagraph& paragraph, uint32_t flag, uint32_t ZRParagraphAttrs::*member)
{
    const ZRParagraphAttrs* attrs = AttrsOf(paragraph);
    if (attrs == nullptr || !attrs->Has(flag))
        return std::nullopt;
    return int32_t(attrs->*member & 0xFFFFFF);
}

// Stops as the tabStops property shows them, or as widths.
std::vector<int32_t> Stops(const ZRParagraph& paragraph, bool effective, bool widths)
{
    std::vector<uint16_t> stops;
    const ZRParagraphAttrs* attrs = AttrsOf(paragraph);
    // An own list wins as soon as its flag is set, even when it is empty; the paragraph's
    // effective stops are asked for only when there is none.
    if (attrs != nullptr && attrs->Has(kZRParagraphAttrTabStops))
        stops = attrs->tabStops;
    else if (effective)
        stops = paragraph.GetTabStops(nullptr);
    // Widened from 16 bits to signed 32 so the subtraction below can't wrap.
    std::vector<int32_t> out(stops.begin(), stops.end());
    // Works from the back, so out[i - 1] is still a stop when it is subtracted. Stops 50, 120, 200
    // become 200 - 120 = 80, then 120 - 50 = 70, and the first stays 50: widths 50, 70, 80. Going
    // forward would subtract widths already computed. Lists of no or one stop skip the loop.
    if (widths)
        for (size_t i = out.size(); i-- > 1;)
            out[i] -= out[i - 1];
    return out;
}

// Always filled; the optional return type is there because GetUnsigned takes readers of that
// signature.
std::optional<int32_t> ListStyleOf(const ZRParagraph& p)
{
    return int32_t(p.GetListStyle());
}

// Shifted just like TextAlign, so the plain and the effective row can share one vocabulary.
std::optional<int32_t> EffectiveTextAlignOf(const ZRParagraph& p)
{
    return int32_t(p.GetEffectiveTextAlign()) << kTextAlignShift;
}

std::optional<int32_t> EffectiveFirstIndentOf(const ZRParagraph& p)
{
    return p.GetEffectiveFirstIndent();
}

bool EffectiveHGridOf(const ZRParagraph& p)
{
    return p.GetEffectiveHGrid();
}

bool EffectiveVGridOf(const ZRParagraph& p)
{
    return p.GetEffectiveVGrid();
}

bool EffectiveDontWrapOf(const ZRParagraph& p)
{
    return p.GetEffectiveDontWrap();
}

bool HiddenOf(const ZRParagraph& p)
{
    return p.GetHidden();
}

// The opposite of HiddenOf over the same stored flag; invisible and visible are two views of one
// state.
bool VisibleOf(const ZRParagraph& p)
{
    return !p.GetHidden();
}

// --- Getters in the rows' native forms.

template <typename T>
void Optional(const std::optional<int32_t>& value, bool mixed, T*& out)
{
    // Leaves out alone: mixed already carries the answer.
    if (mixed)
        return;
    // On entry out points at storage the caller provides. A value is written through it, while an
    // empty one is reported by setting the pointer itself to null.
    if (value)
        *out = T(*value);
    else
        out = nullptr;
}

// The reader is a template argument, so each table row gets a plain function of its own that fits
// the getter's slot. If Common fails, the status is set and out stays as it was.
template <std::optional<int32_t> (*Read)(const ZRParagraph&)>
void GetOptionalInt(Context context, Target target, bool& mixed, int32_t*& out)
{
    std::optional<int32_t> value;
    if (Common(context, target, mixed, value, Read))
        Optional(value, mixed, out);
}

template <std::optional<int32_t> (*Read)(const ZRParagraph&)>
void GetOptionalUnsigned(Context context, Target target, bool& mixed, uint32_t*& out)
{
    std::optional<int32_t> value;
    if (Common(context, target, mixed, value, Read))
        Optional(value, mixed, out);
}

// Written out separately because Optional only takes int32_t values.
template <std::optional<bool> (*Read)(const ZRParagraph&)>
void GetOptionalBool(Context context, Target target, bool& mixed, bool*& out)
{
    std::optional<bool> value;
    if (!Common(context, target, mixed, value, Read) || mixed)
        return;
    if (value)
        *out = *value;
    else
        out = nullptr;
}

// For rows that always have a number. The readers used with it fill their optional, so the 0 is
// only a fallback.
template <std::optional<int32_t> (*Read)(const ZRParagraph&)>
void GetInt(Context context, Target target, bool& mixed, int32_t& out)
{
    std::optional<int32_t> value;
    if (Common(context, target, mixed, value, Read) && !mixed)
        out = value.value_or(0);
}

template <std::optional<int32_t> (*Read)(const ZRParagraph&)>
void GetUnsigned(Context context, Target target, bool& mixed, uint32_t& out)
{
    std::optional<int32_t> value;
    if (Common(context, target, mixed, value, Read) && !mixed)
        out = uint32_t(value.value_or(0));
}

template <bool (*Read)(const ZRParagraph&)>
void GetBool(Context context, Target target, bool& mixed, bool& out)
{
    bool value = false;
    if (Common(context, target, mixed, value, Read) && !mixed)
        out = value;
}

// Effective falls back to the paragraph's effective stops where it has none of its own; Widths
// turns stops into distances.
template <bool Effective, bool Widths>
void GetTabs(Context context, Target target, bool& mixed, uint32_t& count, int32_t*& items)
{
    std::vector<int32_t> value;
    auto read = [](const ZRParagraph& p) { return Stops(p, Effective, Widths); };
    bool ok;
    // Reading and comparing copies vectors, which can throw. The exception is caught here and
    // becomes a script error rather than leaving the getter.
    try {
        ok = Common(context, target, mixed, value, read);
    } catch (const std::bad_alloc&) {
        FailMemory(context);
        return;
    }
    // Set ahead of the early returns, so a failed, mixed or empty read gives a count of 0 and a
    // null list.
    count = 0;
    items = nullptr;
    if (!ok || mixed || value.empty())
        return;
    void* block = nullptr;
    if (!ZRMemoryAllocate(value.size() * sizeof(int32_t), &block)) {
        FailMemory(context);
        return;
    }
    // The block passes to the caller, and nothing here keeps or frees it. The count is written
    // last, so a failed allocation leaves it at 0.
    items = static_cast<int32_t*>(block);
    std::copy(value.begin(), value.end(), items);
    count = uint32_t(value.size());
}

template <uint32_t Flag, uint32_t ZRParagraphAttrs::*Member>
void GetColor(Context context, Target target, bool& mixed, void* out)
{
    // The caller hands over raw storage. The colour is constructed in it before anything can fail,
    // so out holds a real object on every path, mixed and error included.
    auto& color = *new (out) ZRInterfaceNamedColor();
    std::optional<int32_t> value;
    if (!Common(context, target, mixed, value, [](const ZRParagraph& p) { return OwnColor(p, Flag, Member); }) || mixed)
        return;
    // No own colour is answered as black with kZREmptyString for a name, whereas a set colour
    // passes a null name. The name is what keeps an unset colour apart from a stored black.
    if (!value) {
        ZRInterfaceNamedColorSet(color, ZRColor{0, 0, 0}, kZREmptyString);
        return;
    }
    const uint32_t word = uint32_t(*value);
    // Multiplying by 257 repeats the byte in both halves of 16 bits: 0xFF becomes 0xFFFF and 0x80
    // becomes 0x8080. SetColor keeps the high byte, so a colour read here and set again is
    // unchanged.
    ZRInterfaceNamedColorSet(color,
                             ZRColor{uint16_t(((word >> 16) & 0xFF) * 257), uint16_t(((word >> 8) & 0xFF) * 257),
                                     uint16_t((word & 0xFF) * 257)},
                             nullptr);
}

// Metadata is told apart by its text; the property has no mixed form: lines that differ give
// empty.
struct Metadata {
    // Borrowed from the paragraph, not retained; GetMetadata takes a reference before handing it
    // out.
    ZRStringRef string = nullptr;
    // Common compares with ==. Comparing contents makes equal text held in two separate strings
    // count as the same, which comparing the references would not.
    bool operator==(const Metadata& other) const
    {
        return ZRStringIsEqualTo(string, other.string, kZRStringOptionExact);
    }
};

Metadata MetadataOf(const ZRParagraph& p)
{
    return Metadata{p.GetMetadata()};
}

void GetMetadata(Context context, Target target, bool& mixed, ZRStringRef& out)
{
    Metadata first;
    if (!Common(context, target, mixed, first, MetadataOf))
        return;
    // Retained in both cases, so the caller gets a reference of its own whichever string it is.
    out = ZRRetain(mixed ? kZREmptyString : first.string);
    // Has to follow the line above, which still needs to know whether the lines differed.
    mixed = false;
}

// Tab alignments as words: "left", "center", "right" ("justify" for a stored 3); a line without
// its own list reads empty, as it does without its own stops.
struct Alignments {
    std::vector<uint32_t> codes;
    // Separates an own list that is empty from no list at all. The two compare as different, so a
    // range holding both is mixed, though either alone reads as an empty string.
    bool present = false;
    bool operator==(const Alignments&) const = default;
};

Alignments AlignmentsOf(const ZRParagraph& p)
{
    const ZRParagraphAttrs* attrs = AttrsOf(p);
    if (attrs == nullptr || !attrs->Has(kZRParagraphAttrTabAlign))
        return {};
    return Alignments{attrs->tabAlignments, true};
}

// Marked present for every paragraph, so the codes alone decide whether lines differ.
Alignments EffectiveAlignmentsOf(const ZRParagraph& p)
{
    return Alignments{p.GetTabAlignments(), true};
}

template <Alignments (*Read)(const ZRParagraph&)>
void GetTabAlign(Context context, Target target, bool& mixed, ZRStringRef& out)
{
    Alignments first;
    bool ok;
    try {
        ok = Common(context, target, mixed, first, Read);
    } catch (const std::bad_alloc&) {
        FailMemory(context);
        return;
    }
    if (!ok || mixed)
        return;
    std::string names;
    // Building the text can run out of memory too, so it needs a guard of its own after the one
    // around the read.
    try {
        for (size_t i = 0; i < first.codes.size(); ++i) {
            const char* name = ZRTabAlignName(first.codes[i]);
            // The comma goes before each word but the first: two codes for left and center give
            // "left,center", and no codes give an empty string.
            names += i > 0 ? "," : "";
            // A code ZRTabAlignName has no word for is shown as "left".
            names += name != nullptr ? name : "left";
        }
    } catch (const std::bad_alloc&) {
        FailMemory(context);
        return;
    }
    if (!ZRStringCreateWithCString(names.c_str(), &out))
        FailMemory(context);
}

// --- Setters.

// A paragraph setter's result: false only when memory ran out.
bool Stored(Context context, bool done)
{
    // FailMemory runs only when done is false. Its false then becomes the change's answer and
    // makes Apply stop.
    return done || FailMemory(context);
}

void SetListStyle(Context context, Target target, uint32_t style)
{
    Apply(context, target, true, [&](ZRParagraph& p) {
        // Codes above kZRListStyleSkip are lowered to it before the cast, so no larger value
        // reaches the paragraph.
        return Stored(context, p.SetListStyle(ZRListStyle(std::min<uint32_t>(style, kZRListStyleSkip))));
    });
}

void SetListDepth(Context context, Target target, const uint32_t* depth)
{
    // An empty depth changes nothing, unlike an empty list index, which is applied as 0.
    if (depth == nullptr)
        return;
    // Refused before any paragraph is touched, rather than clamped as the list index is. Depths
    // count from 1 here.
    if (*depth < 1 || *depth > kZRListDepthMax) {
        context.SetStatus(kZRExecStatusError);
        ZRFieldFinishRangeEdit(FieldOf(target), true);
        return;
    }
    Apply(context, target, true, [&](ZRParagraph& p) { return Stored(context, p.SetListDepth(*depth)); });
}

void SetListIndex(Context context, Target target, const uint32_t* index)
{
    // Empty is passed on as 0, and a given number is held to 1 to 65535, so 0 can only mean empty:
    // a script's 0 becomes 1, and 70000 becomes 65535.
    const uint16_t value = index == nullptr ? 0 : uint16_t(std::clamp<uint32_t>(*index, 1, 65535));
    Apply(context, target, true, [&](ZRParagraph& p) { return Stored(context, p.SetListIndex(value)); });
}

template <bool (ZRParagraph::*Setter)(const int16_t*)>
void SetInt16(Context context, Target target, const int32_t* value)
{
    // The cast checks nothing, so the number must already fit 16 bits when it arrives. For an
    // empty value the 0 is a mere filler, since the setter below gets null and can tell unset from
    // zero.
    const int16_t narrow = value != nullptr ? int16_t(*value) : 0;
    Apply(context, target, true,
          [&](ZRParagraph& p) { return Stored(context, (p.*Setter)(value != nullptr ? &narrow : nullptr)); });
}

// The 8-bit twin of SetInt16, for border width and padding, with the same handling of empty and
// the same need for a number already in range.
template <bool (ZRParagraph::*Setter)(const uint8_t*)>
void SetUInt8(Context context, Target target, const uint32_t* value)
{
    const uint8_t narrow = value != nullptr ? uint8_t(*value) : 0;
    Apply(context, target, true,
          [&](ZRParagraph& p) { return Stored(context, (p.*Setter)(value != nullptr ? &narrow : nullptr)); });
}

// The pointer goes through as it came; null stands for an empty value.
template <bool (ZRParagraph::*Setter)(const bool*)>
void SetSwitch(Context context, Target target, const bool* value)
{
    Apply(context, target, true, [&](ZRParagraph& p) { return Stored(context, (p.*Setter)(value)); });
}

void SetTextAlign(Context context, Target target, const uint32_t* value)
{
    // Undoes the getters' shift: 1024 >> 9 = 2, and the mask keeps the two bits an alignment
    // takes. Left is only a filler for an empty value, which reaches the paragraph as null.
    const ZRTextAlign align = value != nullptr ? ZRTextAlign((*value >> kTextAlignShift) & 0x3) : kZRTextAlignLeft;
    Apply(context, target, true,
          [&](ZRParagraph& p) { return Stored(context, p.SetTextAlign(value != nullptr ? &align : nullptr)); });
}

// Numbers to stops: widths add up; in stop mode a number smaller than the one before is a width
// from it. A stop beyond 16 bits is refused with 453.
template <bool Widths>
void SetTabs(Context context, Target target, uint32_t count, const int32_t* items)
{
    // The whole list is worked out before Apply, so a refused number leaves every paragraph as it
    // was.
    std::vector<uint16_t> stops;
    try {
        // 64 bits wide, so adding a 32-bit item to the last stop can't overflow before the range
        // test.
        int64_t last = 0;
        for (uint32_t i = 0; i < count; ++i) {
            int64_t stop = items[i];
            // Widths 50, 70, 80 become stops 50, 120, 200. In stop mode 100, 50 becomes 100, 150,
            // while 100, 100 stays as it is because only a smaller number counts as a width.
            if (Widths ? i > 0 : stop < last)
                stop += last;
            // Tested after the addition, so it is the resulting stop that must fit, not the number
            // as given.
            if (stop < 0 || stop > kTabStopMax) {
                context.ThrowError(kZRScriptErrorPropertyNumberRange);
                return;
            }
            stops.push_back(uint16_t(stop));
            last = stop;
        }
    } catch (const std::bad_alloc&) {
        FailMemory(context);
        return;
    }
    // With no numbers the paragraph gets null rather than an empty list. SetTabAlign differs: it
    // passes its list even when empty.
    Apply(context, target, true,
          [&](ZRParagraph& p) { return Stored(context, p.SetTabStops(stops.empty() ? nullptr : &stops)); });
}

template <bool (ZRParagraph::*Setter)(const uint32_t*), bool Relayout>
void SetColor(Context context, Target target, const void* value)
{
    const auto& color = *static_cast<const ZRInterfaceNamedColor*>(value);
    const bool clear = ZRInterfaceNamedColorIsEmpty(color);
    // Keeps the high byte of each 16-bit part and packs them with red on top. The low bytes are
    // lost: 0x12FF is stored as 0x12 and reads back as 0x1212.
    const uint32_t word =
        uint32_t(color.color.red >> 8) << 16 | uint32_t(color.color.green >> 8) << 8 | uint32_t(color.color.blue >> 8);
    Apply(context, target, Relayout,
          [&](ZRParagraph& p) { return Stored(context, (p.*Setter)(clear ? nullptr : &word)); });
}

// A list of "left", "center" and "right" (without regard to case, blanks around each word
// allowed); any other word refuses the whole list. An empty list is kept: it hides the field's.
void SetTabAlign(Context context, Target target, ZRStringRef value)
{
    std::vector<uint32_t> codes;
    // Parsed before Apply, so a bad word or a lack of memory leaves every paragraph unchanged.
    switch (ZRTabAlignListFromText(value, codes)) {
    case ZRTabAlignListStatus::kOk:
        break;
    case ZRTabAlignListStatus::kBadWord:
        context.SetStatus(kZRExecStatusError);
        return;
    case ZRTabAlignListStatus::kNoMemory:
        FailMemory(context);
        return;
    }
    Apply(context, target, true, [&](ZRParagraph& p) { return Stored(context, p.SetTabAlignments(&codes)); });
}

void SetHidden(Context context, Target target, bool hidden)
{
    Apply(context, target, true, [&](ZRParagraph& p) { return Stored(context, p.SetHidden(hidden)); });
}

// Goes through SetHidden, so both properties write the one flag in the same way.
void SetVisible(Context context, Target target, bool visible)
{
    SetHidden(context, target, !visible);
}

void SetMetadata(Context context, Target target, ZRStringRef metadata)
{
    // False for relayout: like the background colour, metadata leaves the line layout as it is.
    Apply(context, target, false, [&](ZRParagraph& p) { return Stored(context, p.SetMetadata(metadata)); });
}

template <bool Effective, bool Formatted = false>
void GetStyledText(Context context, Target target, ZRArrayRef& out)
{
    // 0 to UINT32_MAX stands for the whole text of the part.
    ZRFieldGetStyledText(context, FieldOf(target), target.part, 0, UINT32_MAX, Effective, Formatted, out);
}

template <bool Effective, bool Formatted = false>
void GetStyledTextOfRange(Context context, Target target, ZRArrayRef& out)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRFieldGetStyledText(context, FieldOf(target), range.part, range.start, range.finish, Effective, Formatted, out);
}

void SetStyledText(Context context, Target target, ZRArrayRef array)
{
    ZRFieldSetStyledText(context, FieldOf(target), target.part, array);
}

void SetStyledTextOfRange(Context context, Target target, ZRArrayRef array)
{
    // Hands over the range target itself, where the getter passes only its part, start and finish.
    ZRFieldSetStyledTextOfRange(context, FieldOf(target), RangeOf(target), array);
}

// --- Rows.

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    // For a property with a single row in this table. The seventh member is false here and true in
    // Plain and Effective, whose rows come in pairs under one code.
    return {code, false, type, descriptor, getter, setter, false, false, kZRPropertyChunkScopeParagraph};
}

// The settable half of a pair, reading the paragraph's own value; an Effective row with the same
// code has to go with it.
constexpr ZRPropertyInfo Plain(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter, ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter, true, false, kZRPropertyChunkScopeParagraph};
}

// The read-only half of a pair: the second member marks it as effective, and the setter is left
// empty.
constexpr ZRPropertyInfo Effective(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                                   ZRPropertyDescriptor descriptor = {})
{
    return {code, true, type, descriptor, getter, {}, true, false, kZRPropertyChunkScopeParagraph};
}

using A = ZRParagraphAttrs;
// Goes with GetColor and SetColor, which treat their void pointers as a ZRInterfaceNamedColor; a
// row using them needs this descriptor.
constexpr ZRPropertyDescriptor kNamedColor = &kZRPropertyCustomNamedColor;

// Rows sharing a code are told apart by the effective mark and the chunk scope, so styledText has
// four. The scope must suit the accessors: those that call RangeOf belong only in rows with a text
// or paragraph scope, and those working on the whole field in rows without one. constinit has the
// table built at compile time, so it doesn't depend on start-up order.
constinit const ZRPropertyInfo kRows[] = {
    {kZRPropertyStyledText, false, kZRPropertyTypeArray, {}, GetStyledText<false>, SetStyledText, true},
    {kZRPropertyStyledText, true, kZRPropertyTypeArray, {}, GetStyledText<true>, {}, true},
    {kZRPropertyStyledText,
     false,
     kZRPropertyTypeArray,
     {},
     GetStyledTextOfRange<false>,
     SetStyledTextOfRange,
     true,
     false,
     kZRPropertyChunkScopeText},
    {kZRPropertyStyledText,
     true,
     kZRPropertyTypeArray,
     {},
     GetStyledTextOfRange<true>,
     {},
     true,
     false,
     kZRPropertyChunkScopeText},
    {kZRPropertyFormattedStyledText, false, kZRPropertyTypeArray, {}, GetStyledText<false, true>, SetStyledText, true},
    {kZRPropertyFormattedStyledText, true, kZRPropertyTypeArray, {}, GetStyledText<true, true>, {}, true},
    {kZRPropertyFormattedStyledText,
     false,
     kZRPropertyTypeArray,
     {},
     GetStyledTextOfRange<false, true>,
     {},
     true,
     false,
     kZRPropertyChunkScopeText},
    {kZRPropertyFormattedStyledText,
     true,
     kZRPropertyTypeArray,
     {},
     GetStyledTextOfRange<true, true>,
     {},
     true,
     false,
     kZRPropertyChunkScopeText},
    Row(kZRPropertyListStyle, kZRPropertyTypeMixedEnum, GetUnsigned<ListStyleOf>, SetListStyle,
        &kZRVocabularyListStyle),
    Row(kZRPropertyListDepth, kZRPropertyTypeMixedOptionalUInt16, GetOptionalUnsigned<ListDepth>, SetListDepth),
    Row(kZRPropertyListIndent, kZRPropertyTypeMixedOptionalInt16, GetOptionalInt<ListIndent>,
        SetInt16<&ZRParagraph::SetListIndent>),
    Plain(kZRPropertyListIndex, kZRPropertyTypeMixedOptionalUInt16,
          GetOptionalUnsigned<OwnInt<kZRParagraphAttrListIndex, &A::listIndex>>, SetListIndex),
    Effective(kZRPropertyListIndex, kZRPropertyTypeMixedUInt16,
              GetUnsigned<OwnOrZero<kZRParagraphAttrListIndex, &A::listIndex>>),
    Plain(kZRPropertyFirstIndent, kZRPropertyTypeMixedOptionalInt16, GetOptionalInt<FirstIndent>,
          SetInt16<&ZRParagraph::SetFirstIndent>),
    Effective(kZRPropertyFirstIndent, kZRPropertyTypeMixedInt16, GetInt<EffectiveFirstIndentOf>),
    Plain(kZRPropertyLeftIndent, kZRPropertyTypeMixedOptionalInt16,
          GetOptionalInt<OwnInt<kZRParagraphAttrLeftIndent, &A::leftIndent>>, SetInt16<&ZRParagraph::SetLeftIndent>),
    Effective(kZRPropertyLeftIndent, kZRPropertyTypeMixedInt16,
              GetInt<OwnOrZero<kZRParagraphAttrLeftIndent, &A::leftIndent>>),
    Plain(kZRPropertyRightIndent, kZRPropertyTypeMixedOptionalInt16,
          GetOptionalInt<OwnInt<kZRParagraphAttrRightIndent, &A::rightIndent>>, SetInt16<&ZRParagraph::SetRightIndent>),
    Effective(kZRPropertyRightIndent, kZRPropertyTypeMixedInt16,
              GetInt<OwnOrZero<kZRParagraphAttrRightIndent, &A::rightIndent>>),
    Plain(kZRPropertyTextAlign, kZRPropertyTypeMixedOptionalEnum, GetOptionalUnsigned<TextAlign>, SetTextAlign,
          &kZRVocabularyTextAlign),
    Effective(kZRPropertyTextAlign, kZRPropertyTypeMixedEnum, GetUnsigned<EffectiveTextAlignOf>,
              &kZRVocabularyTextAlign),
    Plain(kZRPropertySpaceAbove, kZRPropertyTypeMixedOptionalInt16,
          GetOptionalInt<OwnInt<kZRParagraphAttrSpaceAbove, &A::spaceAbove>>, SetInt16<&ZRParagraph::SetSpaceAbove>),
    Effective(kZRPropertySpaceAbove, kZRPropertyTypeMixedInt16,
              GetInt<OwnOrZero<kZRParagraphAttrSpaceAbove, &A::spaceAbove>>),
    Plain(kZRPropertySpaceBelow, kZRPropertyTypeMixedOptionalInt16,
          GetOptionalInt<OwnInt<kZRParagraphAttrSpaceBelow, &A::spaceBelow>>, SetInt16<&ZRParagraph::SetSpaceBelow>),
    Effective(kZRPropertySpaceBelow, kZRPropertyTypeMixedInt16,
              GetInt<OwnOrZero<kZRParagraphAttrSpaceBelow, &A::spaceBelow>>),
    Plain(kZRPropertyTabStops, kZRPropertyTypeMixedItemsOfInt, GetTabs<false, false>, SetTabs<false>),
    Effective(kZRPropertyTabStops, kZRPropertyTypeMixedItemsOfInt, GetTabs<true, false>),
    Plain(kZRPropertyTabWidths, kZRPropertyTypeMixedItemsOfInt, GetTabs<false, true>, SetTabs<true>),
    Effective(kZRPropertyTabWidths, kZRPropertyTypeMixedItemsOfInt, GetTabs<true, true>),
    Plain(kZRPropertyTabAlign, kZRPropertyTypeMixedString, GetTabAlign<AlignmentsOf>, SetTabAlign),
    Effective(kZRPropertyTabAlign, kZRPropertyTypeMixedString, GetTabAlign<EffectiveAlignmentsOf>),
    Plain(kZRPropertyBorderWidth, kZRPropertyTypeMixedOptionalUInt8,
          GetOptionalUnsigned<OwnInt<kZRParagraphAttrBorderWidth, &A::borderWidth>>,
          SetUInt8<&ZRParagraph::SetBorderWidth>),
    Effective(kZRPropertyBorderWidth, kZRPropertyTypeMixedUInt16,
              GetUnsigned<OwnOrZero<kZRParagraphAttrBorderWidth, &A::borderWidth>>),
    Plain(kZRPropertyPadding, kZRPropertyTypeMixedOptionalUInt8,
          GetOptionalUnsigned<OwnInt<kZRParagraphAttrPadding, &A::padding>>, SetUInt8<&ZRParagraph::SetPadding>),
    Effective(kZRPropertyPadding, kZRPropertyTypeMixedUInt16,
              GetUnsigned<OwnOrZero<kZRParagraphAttrPadding, &A::padding>>),
    // A background colour changes no line: the field is redrawn, not laid out.
    Row(kZRPropertyBackgroundColor, kZRPropertyTypeMixedCustom,
        GetColor<kZRParagraphAttrBackgroundColor, &A::backgroundColor>,
        SetColor<&ZRParagraph::SetBackgroundColor, false>, kNamedColor),
    Row(kZRPropertyBorderColor, kZRPropertyTypeMixedCustom, GetColor<kZRParagraphAttrBorderColor, &A::borderColor>,
        SetColor<&ZRParagraph::SetBorderColor, true>, kNamedColor),
    Plain(kZRPropertyHGrid, kZRPropertyTypeMixedOptionalBool,
          GetOptionalBool<OwnSwitch<kZRParagraphAttrHGrid, kZRParagraphSwitchHGrid>>,
          SetSwitch<&ZRParagraph::SetHGrid>),
    Effective(kZRPropertyHGrid, kZRPropertyTypeMixedBool, GetBool<EffectiveHGridOf>),
    Plain(kZRPropertyVGrid, kZRPropertyTypeMixedOptionalBool,
          GetOptionalBool<OwnSwitch<kZRParagraphAttrVGrid, kZRParagraphSwitchVGrid>>,
          SetSwitch<&ZRParagraph::SetVGrid>),
    Effective(kZRPropertyVGrid, kZRPropertyTypeMixedBool, GetBool<EffectiveVGridOf>),
    Plain(kZRPropertyDontWrap, kZRPropertyTypeMixedOptionalBool,
          GetOptionalBool<OwnSwitch<kZRParagraphAttrDontWrap, kZRParagraphSwitchDontWrap>>,
          SetSwitch<&ZRParagraph::SetDontWrap>),
    Effective(kZRPropertyDontWrap, kZRPropertyTypeMixedBool, GetBool<EffectiveDontWrapOf>),
    Row(kZRPropertyInvisible, kZRPropertyTypeMixedBool, GetBool<HiddenOf>, SetHidden),
    Row(kZRPropertyVisible, kZRPropertyTypeMixedBool, GetBool<VisibleOf>, SetVisible),
    Row(kZRPropertyMetadata, kZRPropertyTypeMixedString, GetMetadata, SetMetadata),
};

}  // namespace

// The count is taken from the array, so adding a row to kRows needs no other change here.
constinit const ZRPropertyTable kZRFieldStyledTextPropertyTable = {&kZRFieldRunPropertyTable,
                                                                   uint32_t(std::size(kRows)), kRows};
