// Character attributes of a range of a field's text ("the textFont of word 2 of field 1"): the
// values of the runs the range covers. A getter compares every run with the first and answers
// "mixed" at the first difference; in the effective form a run without its own value counts as
// having the field's. A setter splits the runs at the range's edges so that exactly the range
// takes the value; equal neighbours are joined when the next change of the paragraph begins.
#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "field_text_range.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "library/named_color.h"
#include "objects/keyed_object_target.h"
#include "objects/property_custom_types.h"
#include "objects/property_table.h"
#include "objects/text_style.h"

namespace {

using Context = ZRExecContext&;
using Target = const ZRKeyedObjectTarget&;

// GetColor passes one of these to the field's GetColorProperty to pick the colour that stands in
// for runs without their own.
constexpr uint32_t kForegroundSlot = 0;
constexpr uint32_t kBackgroundSlot = 1;

// The cast is unchecked, so these rows may be reached only with a target whose object is a field.
ZRField& FieldOf(Target target)
{
    return *static_cast<ZRField*>(target.GetObject());
}

// Also unchecked: the target must really be a ZRTextRangeTarget. The rows for the whole field meet
// this by building one with WholeText first.
const ZRTextRangeTarget& RangeOf(Target target)
{
    return static_cast<const ZRTextRangeTarget&>(target);
}

// The pending library error is cleared and the failure is reported through the context's status
// instead. Callers return right after it, or stop their walk.
void FailMemory(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

// --- The walk of the getters.

// Compares run values: two absent are equal, two present compare their values; one of each is
// equal only when a default is given and the present value equals it.
template <typename T>
bool Same(const std::optional<T>& a, const std::optional<T>& b, const std::optional<T>& fallback)
{
    // With a default of 12, a run set to 12 equals a run with no size, while a run set to 14 does
    // not. Without a default, a set run and an unset one differ whatever the value.
    if (a.has_value() && b.has_value())
        return *a == *b;
    if (!a.has_value() && !b.has_value())
        return true;
    return fallback.has_value() && (a.has_value() ? *a : *b) == *fallback;
}

// Reads the runs of the range. *value is the first run's own value, else the default; mixed at
// the first run that differs.
template <typename T, typename Read>
bool CommonRun(Context context, Target target, bool skipEmpty, const std::optional<T>& fallback, bool& mixed,
               std::optional<T>& value, Read read)
{
    // False is returned only when the range cannot be found, with the status already set. When the
    // answer is mixed the function returns true but leaves value alone, so callers must test mixed
    // before they use it.
    mixed = false;
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRFieldRange walk;
    if (!ZRFieldFindRange(FieldOf(target), range.part, range.start, range.finish, &walk)) {
        FailMemory(context);
        return false;
    }
    const ZRParagraphList& paragraphs = *walk.paragraphs;
    bool started = false;
    std::optional<T> first;
    // Both positions count from the start of the paragraph at walk.index. They are held in 64 bits
    // because end is lowered paragraph by paragraph and can go below zero.
    int64_t start = walk.start, end = walk.end;
    for (size_t i = walk.index; i < paragraphs.size(); ++i) {
        ZRParagraph& paragraph = *paragraphs[i];
        const std::vector<ZRBlock>& blocks = paragraph.ReadBlocks();
        for (size_t k = paragraph.GetBlockAt(int32_t(start), false); k < blocks.size(); ++k) {
            const ZRBlock& block = blocks[k];
            // The test waits until one run has been read, so an empty range, whose first run may
            // begin right at end, still answers with the run at its place.
            if (started && block.GetIndex() >= end)
                break;
            // A run of no text says nothing about the range, unless it stands alone.
            if (skipEmpty && block.GetSize() == 0 && k + 1 < blocks.size())
                continue;
            std::optional<T> own = read(block);
            if (!started) {
                first = own;
                // Later runs are compared with this first one, not with their neighbour, and the
                // first difference ends the walk early.
                started = true;
            } else if (!Same(first, own, fallback)) {
                mixed = true;
                return true;
            }
        }
        // The line end counts as one position. For a range from 3 to 9 that starts in a paragraph
        // of 5, end becomes 9 - 6 = 3 in the next paragraph, and start becomes 0. A range ending
        // just behind the line end gives 0 and reads nothing of the next paragraph.
        end -= paragraph.GetLength() + 1;
        start = 0;
        if (end <= 0)
            break;
    }
    // (Only values are copied: an empty optional's storage is never read.)
    if (first.has_value())
        value = *first;
    else if (fallback.has_value())
        value = *fallback;
    else
        value.reset();
    return true;
}

// --- The splitting walk of the setters.

// Applies change to exactly the runs of the range, splitting runs at its edges. change answers
// false to stop (the context's status then tells why).
template <typename Change>
bool ApplyToRange(Context context, ZRField& field, uint32_t part, uint32_t first, uint32_t finish, Change change)
{
    // Positions are handled as in CommonRun, but the runs are cut before they are changed. The
    // text must already reach the range, which ApplyToRuns sees to by padding first.
    ZRFieldRange walk;
    if (!ZRFieldFindRange(field, part, first, finish, &walk)) {
        FailMemory(context);
        return false;
    }
    const ZRParagraphList& paragraphs = *walk.paragraphs;
    int64_t start = walk.start, end = walk.end;
    bool stopped = false;
    for (size_t i = walk.index; i < paragraphs.size() && !stopped; ++i) {
        ZRParagraph& paragraph = *paragraphs[i];
        const int32_t length = paragraph.GetLength();
        // The edge within this paragraph: its own end when the range goes on into the next one,
        // else the range's end. An end of 9 in a paragraph of 5 gives 5.
        const int32_t stop = int32_t(std::min<int64_t>(length, end));
        // Merging changes the number and order of the runs, so it has to come before GetBlockAt
        // looks up an index.
        paragraph.MergeBlocks();
        std::vector<ZRBlock>& blocks = paragraph.GetBlocks();
        try {
            for (size_t k = paragraph.GetBlockAt(int32_t(start), false); k < blocks.size(); ++k) {
                // The run under the start is cut in two, and k moves on to the second half. For a
                // range from 3 to 7 in a run from 0 to 10, the run keeps 0 to 3 and the tail takes
                // 3 to 10. The insertion may move the vector's storage, so runs are reached
                // through their index and not through a kept reference.
                if (blocks[k].GetIndex() < start) {
                    ZRBlock tail(blocks[k]);
                    tail.SetRange(int32_t(start), blocks[k].GetEnd() - int32_t(start));
                    blocks[k].SetRange(blocks[k].GetIndex(), int32_t(start) - blocks[k].GetIndex());
                    blocks.insert(blocks.begin() + ptrdiff_t(++k), std::move(tail));
                }
                // The part behind the range is cut off in the same way, but k stays: in the
                // example 3 to 7 is changed and 7 to 10 keeps the old value. An empty range at 4
                // leaves a run of no characters there, and that run takes the change.
                if (blocks[k].GetEnd() > stop) {
                    ZRBlock tail(blocks[k]);
                    tail.SetRange(stop, blocks[k].GetEnd() - stop);
                    blocks[k].SetRange(blocks[k].GetIndex(), stop - blocks[k].GetIndex());
                    blocks.insert(blocks.begin() + ptrdiff_t(k + 1), std::move(tail));
                }
                if (!change(blocks[k])) {
                    stopped = true;
                    break;
                }
                // This run reaches the edge, so the ones behind it lie outside the range. An empty
                // paragraph also ends here, after its single pass.
                if (blocks[k].GetEnd() >= stop)
                    break;
            }
        } catch (const std::bad_alloc&) {
            FailMemory(context);
            stopped = true;
        }
        end -= length + 1;
        start = 0;
        if (end <= 0)
            break;
    }
    // Runs changed before a stop keep their new values; nothing is rolled back.
    return !stopped;
}

// Setters go through here in three steps: pad the text so that the range exists, change the runs,
// then finish the edit. The answer of ApplyToRange is not tested, because after a stop halfway
// some runs have changed already and the finishing step is still needed. The relayout argument is
// passed on to that step.
template <typename Change>
void ApplyToRuns(Context context, Target target, bool relayout, Change change)
{
    ZRField& field = FieldOf(target);
    const ZRTextRangeTarget& range = RangeOf(target);
    if (!ZRFieldPadToRange(field, range)) {
        FailMemory(context);
        return;
    }
    ApplyToRange(context, field, range.part, range.start, range.finish, change);
    ZRFieldFinishRangeEdit(field, relayout);
}

// A run setter's result: false only when memory ran out.
bool Stored(Context context, bool done)
{
    // The answer is handed back to ApplyToRange as the result of the change, so the first run that
    // fails ends the walk with the status set.
    if (!done)
        FailMemory(context);
    return done;
}

// --- What the field gives runs that set nothing.

ZRNameRef FieldFont(Target target)
{
    // GetFontAttributes fills in three values at once; this function and the next two each keep
    // one of them and drop the rest.
    ZRNameRef name = nullptr;
    uint16_t size, style;
    FieldOf(target).GetFontAttributes(&name, &size, &style);
    return name;
}

uint16_t FieldSize(Target target)
{
    ZRNameRef name;
    uint16_t size = 0, style;
    FieldOf(target).GetFontAttributes(&name, &size, &style);
    return size;
}

ZRTextStyle FieldStyle(Target target)
{
    ZRNameRef name;
    uint16_t size, style = 0;
    FieldOf(target).GetFontAttributes(&name, &size, &style);
    // A style of 0 means that none is set, so plain is given instead. HasWord and SetTextStyleWord
    // then start from a real weight and width.
    return style != 0 ? style : kZRTextStylePlain;
}

// --- Values of one run.

// Names are one value when they match without regard to case.
struct Font {
    // The struct neither retains nor releases the name. Getters that hand out its string retain
    // that string themselves.
    ZRNameRef name;
    bool operator==(const Font& other) const { return ZRNameIsEqualToCaseless(name, other.name); }
};

// Here case counts, unlike in Font: two links that differ in one capital letter make the range
// mixed.
struct Text {
    ZRStringRef string;
    bool operator==(const Text& other) const { return ZRStringIsEqualTo(string, other.string, kZRStringOptionExact); }
};

// This reader and those below turn the run's answer into an optional: false becomes no value,
// which Same treats apart from any set value.
std::optional<Font> RunFont(const ZRBlock& block)
{
    ZRNameRef name;
    return block.GetFontName(&name) ? std::optional<Font>(Font{name}) : std::nullopt;
}

// Sizes, shifts and styles are all widened to int32_t, so one form of CommonRun serves the three
// and a negative shift keeps its sign.
std::optional<int32_t> RunSize(const ZRBlock& block)
{
    uint16_t size;
    return block.GetTextSize(&size) ? std::optional<int32_t>(size) : std::nullopt;
}

std::optional<int32_t> RunShift(const ZRBlock& block)
{
    int16_t shift;
    return block.GetTextShift(&shift) ? std::optional<int32_t>(shift) : std::nullopt;
}

// A stored style of 0 counts as no style at all, matching SetTextStyle, which passes 0 on as not
// set.
std::optional<int32_t> RunStyle(const ZRBlock& block)
{
    uint16_t style;
    return block.GetTextStyle(&style) && style != 0 ? std::optional<int32_t>(style) : std::nullopt;
}

// Back picks the background colour, otherwise the text colour is read. SetColor uses the same
// parameter in the same way.
template <bool Back>
std::optional<ZRColor> RunColor(const ZRBlock& block)
{
    ZRColor color;
    return (Back ? block.GetBackColor(&color) : block.GetForeColor(&color)) ? std::optional<ZRColor>(color)
                                                                            : std::nullopt;
}

// --- Getters.

void GetTextFont(Context context, Target target, bool& mixed, ZRStringRef& out)
{
    // When the walk fails or finds a difference, out is left as it was; the status or mixed tells
    // the caller which of the two happened.
    std::optional<Font> value;
    if (!CommonRun<Font>(context, target, true, std::nullopt, mixed, value, RunFont) || mixed)
        return;
    // The string is retained because the caller receives a reference of its own. A range whose
    // runs name no font gives the empty string.
    out = ZRRetain(value ? ZRNameGetString(value->name) : kZREmptyString);
}

void GetEffectiveTextFont(Context context, Target target, bool& mixed, ZRStringRef& out)
{
    std::optional<Font> value;
    if (!CommonRun<Font>(context, target, true, std::nullopt, mixed, value, RunFont) || mixed)
        return;
    // No value here means that none of the runs read names a font, so the field's own font is what
    // they show.
    out = ZRRetain(ZRNameGetString(value ? value->name : FieldFont(target)));
}

template <bool Effective>
void GetTextSize(Context context, Target target, bool& mixed, uint32_t*& out)
{
    std::optional<int32_t> value;
    if (!CommonRun<int32_t>(context, target, true, std::nullopt, mixed, value, RunSize) || mixed)
        return;
    // The caller supplies the storage that out points to. A found size is written into it, while
    // setting the pointer itself to null says that there is no size to report.
    if (value)
        *out = uint32_t(*value);
    else if (Effective)
        *out = FieldSize(target);
    else
        out = nullptr;
}

template <bool Effective>
void GetTextShift(Context context, Target target, bool& mixed, int32_t*& out)
{
    std::optional<int32_t> value;
    // The default shift is 0, not a value asked from the field. In the effective form a run
    // shifted by 0 therefore equals a run without a shift, and the answer is never null.
    const std::optional<int32_t> fallback = Effective ? std::optional<int32_t>(0) : std::nullopt;
    if (!CommonRun<int32_t>(context, target, true, fallback, mixed, value, RunShift) || mixed)
        return;
    if (value)
        *out = *value;
    else
        out = nullptr;
}

template <bool Effective>
void GetTextStyle(Context context, Target target, bool& mixed, void* out)
{
    // The caller hands over raw memory, so a style has to be constructed there on every path. It
    // stays 0 when the walk fails, the runs differ or none has a style.
    auto* style = new (out) ZRTextStyle(0);
    std::optional<int32_t> value;
    const std::optional<int32_t> fallback = Effective ? std::optional<int32_t>(FieldStyle(target)) : std::nullopt;
    if (CommonRun<int32_t>(context, target, true, fallback, mixed, value, RunStyle) && !mixed && value)
        *style = ZRTextStyle(*value);
}

// The word a keyed textStyle names, or 0 after raising 346.
ZRTextStyle KeyWord(Context context, Target target)
{
    ZRTextStyle word = 0;
    // Plain is refused although it can be parsed: it has neither a bit nor a weight of its own, so
    // HasWord would end up comparing widths only. Callers take 0 as a sign that the error is
    // already raised and return.
    if (target.key == nullptr || !ZRTextStyleParse(ZRNameGetString(target.key), &word) || word == 0 ||
        ZRStringIsEqualToCString(ZRNameGetString(target.key), "plain", kZRStringOptionCaseless)) {
        context.ThrowError(kZRScriptErrorPropertyTextStyle, target.key);
        return 0;
    }
    return word;
}

// Whether a style has the word: bold is weight 7 exactly, condensed and expanded their width
// exactly, the rest their bit.
bool HasWord(ZRTextStyle style, ZRTextStyle word)
{
    // Weight and width are numbers packed into the style, not single bits, so they are compared as
    // a whole. Tested as bits, a weight of 5 would pass for bold, as 5 & 7 is not 0.
    constexpr ZRTextStyle kIndexes = kZRTextStyleWeightMask | kZRTextStyleWidthMask;
    if ((word & ~kIndexes) != 0)
        return (style & word & ~kIndexes) != 0;
    // A word whose weight differs from plain's is taken as a weight word. What is left after this
    // test can only be a width word, so the order of the three tests matters.
    if ((word & kZRTextStyleWeightMask) != (kZRTextStylePlain & kZRTextStyleWeightMask))
        return (style & kZRTextStyleWeightMask) == (word & kZRTextStyleWeightMask);
    return (style & kZRTextStyleWidthMask) == (word & kZRTextStyleWidthMask);
}

template <bool Effective>
void GetTextStyleWord(Context context, Target target, bool& mixed, bool*& out)
{
    const ZRTextStyle word = KeyWord(context, target);
    if (word == 0)
        return;
    // Runs are compared by whether they have the word, not by their whole style. Bold next to bold
    // italic reads true for the word bold, where GetTextStyle would answer mixed.
    auto read = [word](const ZRBlock& block) {
        const std::optional<int32_t> style = RunStyle(block);
        return style ? std::optional<bool>(HasWord(ZRTextStyle(*style), word)) : std::nullopt;
    };
    // In the effective form a run without a style answers as the field's style does, so a bold run
    // in a bold field does not differ from an unset one.
    const std::optional<bool> fallback =
        Effective ? std::optional<bool>(HasWord(FieldStyle(target), word)) : std::nullopt;
    std::optional<bool> value;
    if (!CommonRun<bool>(context, target, false, fallback, mixed, value, read) || mixed)
        return;
    if (value)
        *out = *value;
    else
        out = nullptr;
}

template <bool Back, bool Effective>
void GetColor(Context context, Target target, bool& mixed, void* out)
{
    // Constructed before anything can fail, since the caller's memory is raw and must hold a valid
    // object on every way out.
    auto& named = *new (out) ZRInterfaceNamedColor();
    std::optional<ZRColor> fallback;
    if (Effective) {
        // The field's colour is copied into the default and the temporary is then cleared, whether
        // or not a colour was found. If the field has none, the default stays empty and set runs
        // differ from unset ones.
        ZRInterfaceNamedColor field;
        FieldOf(target).GetColorProperty(Back ? kBackgroundSlot : kForegroundSlot, true, field);
        if (!ZRInterfaceNamedColorIsEmpty(field))
            fallback = field.color;
        ZRInterfaceNamedColorClear(field);
    }
    std::optional<ZRColor> value;
    if (!CommonRun<ZRColor>(context, target, true, fallback, mixed, value, RunColor<Back>) || mixed)
        return;
    if (value)
        ZRInterfaceNamedColorSet(named, *value, nullptr);
    else
        ZRInterfaceNamedColorSet(named, ZRColor{0, 0, 0}, kZREmptyString);
}

// linkText, metadata and imageSource have no mixed form: runs that differ give empty.
template <ZRStringRef (ZRBlock::*Get)() const>
void GetString(Context context, Target target, bool& mixed, ZRStringRef& out)
{
    // A null string and an empty one both count as no value, so a run with an empty link equals
    // one without a link.
    auto read = [](const ZRBlock& block) {
        ZRStringRef text = (block.*Get)();
        return text != nullptr && !ZRStringIsEmpty(text) ? std::optional<Text>(Text{text}) : std::nullopt;
    };
    std::optional<Text> value;
    if (!CommonRun<Text>(context, target, true, std::nullopt, mixed, value, read))
        return;
    // The difference is turned into the empty string first, and only then is mixed cleared. In the
    // other order the first run's text would be given for the whole range.
    out = ZRRetain(!mixed && value ? value->string : kZREmptyString);
    mixed = false;
}

template <uint32_t Flag>
void GetRunFlag(Context context, Target target, bool& mixed, bool& out)
{
    // Flag bits are either set or not, so this reader gives a value for each run and no default is
    // needed.
    auto read = [](const ZRBlock& block) { return std::optional<bool>((block.GetFlags() & Flag) != 0); };
    std::optional<bool> value;
    if (CommonRun<bool>(context, target, true, std::nullopt, mixed, value, read) && !mixed)
        out = value.value_or(false);
}

// visited has no mixed form: runs that differ read false.
void GetVisited(Context context, Target target, bool& out)
{
    // The row for visited has a plain bool type with no mixed argument, so the result of the walk
    // is kept in a local variable and turned into false.
    bool mixed = false;
    GetRunFlag<kZRBlockFlagLinkVisited>(context, target, mixed, out);
    if (mixed)
        out = false;
}

// --- Setters.

void SetTextFont(Context context, Target target, ZRStringRef font)
{
    // For a null or empty font the name stays null, and that null is what each run is given. The
    // name is made once, before the walk, so a failure here leaves the runs untouched.
    ZRAutoRef<ZRNameRef> name;
    if (font != nullptr && !ZRStringIsEmpty(font) && !ZRNameCreate(font, name.Out())) {
        FailMemory(context);
        return;
    }
    ApplyToRuns(context, target, true, [&](ZRBlock& block) { return Stored(context, block.SetFontName(name.Get())); });
}

void SetTextSize(Context context, Target target, const uint32_t* size)
{
    // The second argument tells whether a size is set. A null size is passed on as 0 and false, so
    // the 0 is not taken for a real size.
    ApplyToRuns(context, target, true, [&](ZRBlock& block) {
        return Stored(context, block.SetTextSize(size != nullptr ? uint16_t(*size) : 0, size != nullptr));
    });
}

void SetTextShift(Context context, Target target, const int32_t* shift)
{
    // A missing shift and a shift of 0 reach the run as the same call.
    ApplyToRuns(context, target, true, [&](ZRBlock& block) {
        return Stored(context, block.SetTextShift(shift != nullptr ? int16_t(*shift) : 0));
    });
}

void SetTextStyle(Context context, Target target, const void* value)
{
    const ZRTextStyle style = *static_cast<const ZRTextStyle*>(value);
    // Style 0 is passed with false for its second argument, so the run has no style of its own, as
    // RunStyle expects.
    ApplyToRuns(context, target, false,
                [&](ZRBlock& block) { return Stored(context, block.SetTextStyle(style, style != 0)); });
}

void SetTextStyleWord(Context context, Target target, const bool* on)
{
    const ZRTextStyle word = KeyWord(context, target);
    if (word == 0 || on == nullptr)
        return;
    // Read once before the walk, as it is the same for all runs. A run that starts from it gets a
    // complete style: in an italic field, setting bold makes the run bold italic, and from then on
    // it no longer follows the field.
    const ZRTextStyle inherited = FieldStyle(target);
    ApplyToRuns(context, target, false, [&](ZRBlock& block) {
        uint16_t style;
        // A run without a style of its own starts from the one it showed.
        if (!block.GetTextStyle(&style) || style == 0)
            style = inherited;
        constexpr ZRTextStyle kIndexes = kZRTextStyleWeightMask | kZRTextStyleWidthMask;
        // The same three cases as in HasWord, in the same order, so that a word set to true also
        // reads back as true.
        if ((word & ~kIndexes) != 0) {
            // Only the word's own bits change. Taking underline off a style that is italic and
            // underlined leaves italic and the weight as they are.
            style = *on ? uint16_t(style | (word & ~kIndexes)) : uint16_t(style & ~(word & ~kIndexes));
        } else if ((word & kZRTextStyleWeightMask) != (kZRTextStylePlain & kZRTextStyleWeightMask)) {
            // A weight replaces the one before it. Turning it off goes back to plain's weight,
            // whatever weight the run had, and leaves the width and the other bits alone.
            const ZRTextStyle weight =
                *on ? (word & kZRTextStyleWeightMask) : (kZRTextStylePlain & kZRTextStyleWeightMask);
            style = uint16_t((style & ~kZRTextStyleWeightMask) | weight);
        } else {
            const ZRTextStyle width =
                *on ? (word & kZRTextStyleWidthMask) : (kZRTextStylePlain & kZRTextStyleWidthMask);
            style = uint16_t((style & ~kZRTextStyleWidthMask) | width);
        }
        return Stored(context, block.SetTextStyle(style));
    });
}

template <bool Back>
void SetColor(Context context, Target target, const void* value)
{
    const auto& named = *static_cast<const ZRInterfaceNamedColor*>(value);
    // An empty colour becomes a null pointer for each run, which is how this setter tells the run
    // to have no colour of its own.
    const bool clear = ZRInterfaceNamedColorIsEmpty(named);
    ApplyToRuns(context, target, false, [&](ZRBlock& block) {
        const ZRColor* color = clear ? nullptr : &named.color;
        return Stored(context, Back ? block.SetBackColor(color) : block.SetForeColor(color));
    });
}

template <bool (ZRBlock::*Set)(ZRStringRef), bool Relayout>
void SetString(Context context, Target target, ZRStringRef text)
{
    // Empty text is passed on as null, in keeping with GetString, which reads the two alike.
    ZRStringRef value = text != nullptr && !ZRStringIsEmpty(text) ? text : nullptr;
    ApplyToRuns(context, target, Relayout, [&](ZRBlock& block) { return Stored(context, (block.*Set)(value)); });
}

void SetImageSource(Context context, Target target, ZRStringRef source)
{
    // An image stands for a character: a range without one shows none.
    const ZRTextRangeTarget& range = RangeOf(target);
    // Going on would pad the text and leave a run of no characters with the image set on it, as
    // ApplyToRange does for empty ranges.
    if (range.start == range.finish)
        return;
    SetString<&ZRBlock::SetImageSource, true>(context, target, source);
}

void SetFlagged(Context context, Target target, bool flagged)
{
    // The call on the run reports no failure, so the change answers true and only a failed split
    // can stop the walk.
    ApplyToRuns(context, target, false, [&](ZRBlock& block) {
        block.SetFlagged(flagged);
        return true;
    });
}

void SetVisited(Context context, Target target, bool visited)
{
    ApplyToRuns(context, target, false, [&](ZRBlock& block) {
        block.SetVisited(visited);
        return true;
    });
}

// Tells the string library which unit to count in. CharactersIn and SetFlaggedRanges convert in
// opposite directions and must use the same unit, or a value read and written back would move.
constexpr ZRCharChunkType kCharacters = 2;

// The characters of the card's text that begin in the code units [from, to).
uint32_t CharactersIn(ZRStringRef text, uint32_t from, uint32_t to)
{
    const uint32_t length = ZRStringGetLength(text);
    // The start is limited first and the end is then held between it and the length, so the size
    // cannot go below zero. In a text of 10, asking for 8 to 20 looks at 8 to 10. If the
    // conversion fails, each code unit counts as one character.
    from = std::min(from, length);
    to = std::clamp(to, from, length);
    ZRRange characters;
    return ZRStringUnmapIndices(text, kCharacters, ZRRange{from, to - from}, &characters) ? characters.length
                                                                                          : to - from;
}

// The flagged stretches of the range, one "first,last" line each: character positions counted
// from 1 at the range's start, neighbouring flagged runs joined. The setter takes the same form,
// so a value read and written back flags the same characters.
void GetFlaggedRanges(Context context, Target target, ZRStringRef& out)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRFieldRange walk;
    ZRAutoRef<ZRStringRef> whole;
    // The whole text is needed next to the runs, because runs are placed by code units while the
    // answer counts characters.
    if (!ZRFieldFindRange(FieldOf(target), range.part, range.start, range.finish, &walk) ||
        !FieldOf(target).CopyText(range.part, whole.Out())) {
        FailMemory(context);
        return;
    }
    std::string text;
    try {
        const ZRParagraphList& paragraphs = *walk.paragraphs;
        // Where the paragraph starts, counted from the range's start.
        int64_t base = -walk.start;
        // Base and length use the range's start as zero. With walk.start at 3, base is -3, and a
        // first run from 0 to 5 covers 0 to 2 of the range after the part before it is cut away.
        const int64_t length = int64_t(range.finish) - range.start;
        // The flagged stretch being collected, counted from the range's start; an open of -1 means
        // that there is none.
        int64_t open = -1, close = -1;
        // Characters are counted on from the last stretch, which lies before the next.
        uint32_t counted = range.start, characters = 0;
        // Writes the open stretch and forgets it; without one it does nothing. With one unit a
        // character, stretches 2 to 5 and 8 to 9 give "3,5" and "9,9": 2 characters lie before the
        // first, 3 inside it, 3 between the two and 1 in the second. Counting on from the last
        // stretch avoids starting over at the range's start each time.
        auto flush = [&]() {
            if (open >= 0) {
                const uint32_t from = uint32_t(range.start + open), to = uint32_t(range.start + close);
                characters += CharactersIn(whole.Get(), counted, from);
                const uint32_t first = characters + 1;
                characters += CharactersIn(whole.Get(), from, to);
                counted = to;
                if (!text.empty())
                    text += '\n';
                text += std::to_string(first) + "," + std::to_string(characters);
            }
            open = close = -1;
        };
        for (size_t i = walk.index; i < paragraphs.size() && base < length; ++i) {
            ZRParagraph& paragraph = *paragraphs[i];
            for (const ZRBlock& block : paragraph.ReadBlocks()) {
                const int64_t from = std::max<int64_t>(base + block.GetIndex(), 0);
                const int64_t to = std::min<int64_t>(base + block.GetEnd(), length);
                // Runs outside the range and runs of no text are passed over before their flag is
                // looked at, so an empty unflagged run does not part two flagged neighbours.
                if (to <= from)
                    continue;
                if (!(block.GetFlags() & kZRBlockFlagFlagged)) {
                    flush();
                    continue;
                }
                // A flagged run opens a stretch or lengthens the open one, which joins
                // neighbouring runs into one line.
                if (open < 0)
                    open = from;
                close = to;
            }
            // A line end between two flagged stretches parts them.
            flush();
            // The next paragraph starts behind this one's text and its line end, which takes one
            // position.
            base += paragraph.GetLength() + 1;
        }
    } catch (const std::bad_alloc&) {
        FailMemory(context);
        return;
    }
    if (!ZRStringCreateWithCString(text.c_str(), &out))
        FailMemory(context);
}

void SetFlaggedRanges(Context context, Target target, ZRStringRef value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    // All lines are parsed before any run is touched, so a malformed one leaves the flags as they
    // were.
    try {
        const char* chars = ZRStringGetCString(value);
        if (chars == nullptr) {
            FailMemory(context);
            return;
        }
        const std::string text = chars;
        size_t at = 0;
        // Going past the size ends the loop: for "1,3" the line feed is taken to be at 3 and at
        // becomes 4. Empty text gives no pairs, and the setter then just clears the range.
        while (at <= text.size()) {
            size_t feed = text.find('\n', at);
            if (feed == std::string::npos)
                feed = text.size();
            const std::string line = text.substr(at, feed - at);
            at = feed + 1;
            if (line.empty())
                continue;
            long long first, last;
            char extra;
            // The extra character catches anything behind the second number. "1,3" gives 2 and is
            // taken, "1,3x" gives 3, "1" gives 1, and both of these are refused.
            if (std::sscanf(line.c_str(), "%lld,%lld%c", &first, &last, &extra) != 2) {
                context.SetStatus(kZRExecStatusError);
                return;
            }
            pairs.emplace_back(first, last);
        }
    } catch (const std::bad_alloc&) {
        FailMemory(context);
        return;
    }
    ZRField& field = FieldOf(target);
    ZRAutoRef<ZRStringRef> whole;
    if (!field.CopyText(range.part, whole.Out())) {
        FailMemory(context);
        return;
    }
    // Makes the change for ApplyToRange, once to clear and once to set. It keeps the bool by
    // value, so it does not depend on the call that made it.
    auto flag = [](bool on) {
        return [on](ZRBlock& block) {
            block.SetFlagged(on);
            return true;
        };
    };
    // The old flags of the range are cleared first, so that afterwards just the listed characters
    // are flagged. Flags outside the range are not touched.
    if (!ApplyToRange(context, field, range.part, range.start, range.finish, flag(false)))
        return;
    // The pairs count characters from the range's start; the runs are cut at code units.
    const uint32_t textLength = ZRStringGetLength(whole.Get());
    // The range may reach past the text, as WholeText's does, so both ends are limited to its
    // length before characters are counted.
    const uint32_t start = std::min(range.start, textLength);
    const uint32_t finish = std::clamp(range.finish, start, textLength);
    const uint32_t before = CharactersIn(whole.Get(), 0, start);
    const int64_t length = CharactersIn(whole.Get(), start, finish);
    for (const auto& [first, last] : pairs) {
        // Only what lies inside the range; the first is brought in before 1 is taken off it, as the
        // scan gives the largest numbers 64 bits hold to numbers past them.
        const int64_t from = std::clamp<int64_t>(first, 1, length + 1) - 1;
        // With 10 characters in the range, "3,5" gives 2 to 5. "0,4" is brought in to 0 to 4,
        // while "5,3" gives 4 to 4 and "12,15" gives 10 to 10, and both of those are skipped as
        // empty.
        const int64_t to = std::clamp<int64_t>(last, from, length);
        if (to <= from)
            continue;
        ZRRange units;
        // The pair counts from the range's start but the text is mapped from its beginning, so the
        // characters before the range are added. If the mapping fails, one code unit is taken for
        // each character.
        if (!ZRStringMapIndices(whole.Get(), kCharacters, ZRRange{uint32_t(before + from), uint32_t(to - from)},
                                &units))
            units = ZRRange{uint32_t(start + from), uint32_t(to - from)};
        // The mapped units are held inside the range once more, so no flag is set outside it, not
        // even after the fallback above.
        const uint32_t unitFrom = std::clamp(units.offset, start, finish);
        const uint32_t unitTo = std::clamp(units.offset + units.length, unitFrom, finish);
        // Each pair is a walk of its own that finds its paragraph again, so pairs may overlap or
        // come in any order. A failure leaves the flags of the earlier pairs set.
        if (unitTo > unitFrom && !ApplyToRange(context, field, range.part, unitFrom, unitTo, flag(true)))
            return;
    }
}

// The flagged ranges of the field's whole text on the card.
ZRTextRangeTarget WholeText(Target target)
{
    ZRTextRangeTarget whole(target.GetObject(), target.part, nullptr);
    // Stands for the end of the text without measuring it: GetFlaggedRanges runs out of paragraphs
    // first, and SetFlaggedRanges limits it to the text's length.
    whole.finish = INT32_MAX;
    return whole;
}

void GetFieldFlaggedRanges(Context context, Target target, ZRStringRef& out)
{
    // The temporary target lives until the call returns, which is long enough, as the getter keeps
    // no reference to it.
    GetFlaggedRanges(context, WholeText(target), out);
}

void SetFieldFlaggedRanges(Context context, Target target, ZRStringRef value)
{
    SetFlaggedRanges(context, WholeText(target), value);
}

// --- Rows.

constexpr ZRPropertyInfo Plain(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter, ZRPropertyDescriptor descriptor = {}, bool keyed = false)
{
    // For properties that come in both forms; each of these rows needs a partner made with
    // Effective. The two differ in the second value, which is false here and true there.
    return {code, false, type, descriptor, getter, setter, true, keyed, kZRPropertyChunkScopeText};
}

constexpr ZRPropertyInfo Effective(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                                   ZRPropertyDescriptor descriptor = {}, bool keyed = false)
{
    // The setter is left empty, because an effective value is worked out from the run and the
    // field; writing goes through the plain row.
    return {code, true, type, descriptor, getter, {}, true, keyed, kZRPropertyChunkScopeText};
}

// For properties of the run alone, with no value from the field to fall back on and so no
// effective partner.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter, false, false, kZRPropertyChunkScopeText};
}

constexpr ZRPropertyDescriptor kNamedColor = &kZRPropertyCustomNamedColor;
constexpr ZRPropertyDescriptor kTextStyle = &kZRPropertyCustomTextStyle;

// The type of a row must fit its getter: the mixed types take a mixed argument, the optional ones
// a pointer that can be set to null, the custom ones raw memory. textStyle has four rows, plain
// and effective, each with and without a key. flaggedRanges has two, and the last leaves out the
// text scope, so it serves the field as a whole.
constinit const ZRPropertyInfo kRows[] = {
    Plain(kZRPropertyTextFont, kZRPropertyTypeMixedString, GetTextFont, SetTextFont),
    Effective(kZRPropertyTextFont, kZRPropertyTypeMixedString, GetEffectiveTextFont),
    Plain(kZRPropertyTextSize, kZRPropertyTypeMixedOptionalUInt16, GetTextSize<false>, SetTextSize),
    Effective(kZRPropertyTextSize, kZRPropertyTypeMixedOptionalUInt16, GetTextSize<true>),
    Plain(kZRPropertyTextStyle, kZRPropertyTypeMixedCustom, GetTextStyle<false>, SetTextStyle, kTextStyle),
    Effective(kZRPropertyTextStyle, kZRPropertyTypeMixedCustom, GetTextStyle<true>, kTextStyle),
    Plain(kZRPropertyTextStyle, kZRPropertyTypeMixedOptionalBool, GetTextStyleWord<false>, SetTextStyleWord, {}, true),
    Effective(kZRPropertyTextStyle, kZRPropertyTypeMixedOptionalBool, GetTextStyleWord<true>, {}, true),
    Plain(kZRPropertyTextShift, kZRPropertyTypeMixedOptionalInt16, GetTextShift<false>, SetTextShift),
    Effective(kZRPropertyTextShift, kZRPropertyTypeMixedOptionalInt16, GetTextShift<true>),
    Plain(kZRPropertyForegroundColor, kZRPropertyTypeMixedCustom, GetColor<false, false>, SetColor<false>, kNamedColor),
    Effective(kZRPropertyForegroundColor, kZRPropertyTypeMixedCustom, GetColor<false, true>, kNamedColor),
    Plain(kZRPropertyBackgroundColor, kZRPropertyTypeMixedCustom, GetColor<true, false>, SetColor<true>, kNamedColor),
    Effective(kZRPropertyBackgroundColor, kZRPropertyTypeMixedCustom, GetColor<true, true>, kNamedColor),
    Row(kZRPropertyLinkText, kZRPropertyTypeMixedString, GetString<&ZRBlock::GetLinkText>,
        SetString<&ZRBlock::SetLinkText, false>),
    Row(kZRPropertyMetadata, kZRPropertyTypeMixedString, GetString<&ZRBlock::GetMetadata>,
        SetString<&ZRBlock::SetMetadata, false>),
    Row(kZRPropertyImageSource, kZRPropertyTypeMixedString, GetString<&ZRBlock::GetImageSource>, SetImageSource),
    Row(kZRPropertyFlagged, kZRPropertyTypeMixedBool, GetRunFlag<kZRBlockFlagFlagged>, SetFlagged),
    Row(kZRPropertyVisited, kZRPropertyTypeBool, GetVisited, SetVisited),
    Row(kZRPropertyFlaggedRanges, kZRPropertyTypeString, GetFlaggedRanges, SetFlaggedRanges),
    {kZRPropertyFlaggedRanges, false, kZRPropertyTypeString, {}, GetFieldFlaggedRanges, SetFieldFlaggedRanges},
};

}  // namespace

// The count is taken from the array, so a new row needs no change here. The first member links
// this table to the one for controls.
constinit const ZRPropertyTable kZRFieldRunPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)),
                                                            kRows};
