// Styled-text arrays both ways. Export walks the paragraphs of a range, joining neighbouring runs
// of one style as the other text exporters do; import converts every value through a private
// execution context, so that a bad value is skipped and never raises a script error.
#include "fields/styled_text_array.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "fields/line.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/named_color.h"
#include "objects/text_style.h"
#include "runtime/ui_context.h"

namespace {

// Turns paragraphs into a numbered array of elements, each with "runs" and, where there is
// something to tell, "style" and "metadata", and builds paragraphs back from such arrays. On the
// way out, ZRStyledTextExport cuts the range per paragraph, ExportRuns cuts it into pieces, and
// Builder stores the keys. On the way in, Importer flattens nested lists and appends to the
// caller's paragraph list, where the last paragraph is the one receiving runs. It also accepts
// elements without "runs", which join the current paragraph. Most failures to convert a value are
// dropped, while memory failures are remembered and fail the import as a whole.
constexpr uint32_t kTextAlignShift = 9;
constexpr uint32_t kBorderColorSlot = 3;
constexpr uint32_t kForegroundColorSlot = 0;

// --- Export.

class Builder {
public:
    explicit Builder(ZRArrayRef array) : m_array(array) {}
    bool Put(const char* key, ZRValueRef value)
    {
        // A null value counts as a failure, so callers can chain puts with && and stop at the
        // first one that has nothing to store.
        return value != nullptr && ZRArrayStoreValue(m_array, false, ZRNAME(key), value);
    }
    bool PutAndRelease(const char* key, ZRValueRef value)
    {
        // Takes over the caller's reference, so the value is released whether or not the store
        // succeeds.
        ZRAutoRef<ZRValueRef> held(value);
        return Put(key, value);
    }
    bool PutText(const char* key, const char* text)
    {
        ZRStringRef string;
        return ZRStringCreateWithCString(text, &string) && PutAndRelease(key, string);
    }
    bool PutInt(const char* key, int64_t number)
    {
        ZRNumberRef value;
        return ZRNumberCreateWithInteger(int32_t(number), &value) && PutAndRelease(key, value);
    }
    bool PutBool(const char* key, bool flag) { return Put(key, flag ? kZRTrue : kZRFalse); }
    bool PutColor(const char* key, uint32_t red, uint32_t green, uint32_t blue)
    {
        ZRStringRef text;
        return ZRStringFormat(&text, "%u,%u,%u", red, green, blue) && PutAndRelease(key, text);
    }
    bool PutWord(const char* key, uint32_t word)
    {
        // Red lies in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: the word 0xFF8000
        // becomes "255,128,0".
        return PutColor(key, (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
    }

private:
    ZRArrayRef m_array;
};

// The comma-separated numbers of a list.
template <typename T>
bool JoinNumbers(const T* items, size_t count, ZRStringRef* out)
{
    // The comma goes before every item but the first, so 10 and 20 give "10,20" and a count of
    // zero gives an empty string.
    std::string text;
    try {
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += ',';
            text += std::to_string(items[i]);
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return ZRStringCreateWithCString(text.c_str(), out);
}

// The field's own paragraph settings, as an effective export starts from them.
void FieldParagraphStyle(const ZRField* field, ZRParagraphStyleRecord& record, ZRInterfaceNamedColor& border)
{
    // The caller's cast yields null when the paragraph has no owner or its owner is not a field;
    // the record then keeps its defaults.
    if (field == nullptr)
        return;
    record.presenceA |= kZRParagraphStyleTextAlign | kZRParagraphStyleFirstIndent | kZRParagraphStyleTabStops;
    record.presenceB |=
        kZRParagraphStyleTabAlign | kZRParagraphStyleHGrid | kZRParagraphStyleVGrid | kZRParagraphStyleDontWrap;
    // The alignment is kept inside the object's flag word, so it is masked out and shifted down
    // before it can serve as an enum value.
    record.SetPacked(ZRTextAlign((field->GetFlags() & kZRObjectFlagTextAlignMask) >> kTextAlignShift), kZRListStyleNone,
                     0);
    if (field->GetFlag(kZRFieldFlagVGrid))
        record.switches |= kZRParagraphSwitchVGrid;
    if (field->GetFlag(kZRFieldFlagHGrid))
        record.switches |= kZRParagraphSwitchHGrid;
    if (field->GetFlag(kZRFieldFlagDontWrap))
        record.switches |= kZRParagraphSwitchDontWrap;
    record.firstIndent = field->GetFirstIndent();
    record.tabStopCount = uint16_t(field->GetTabStops().size());
    // The record takes a pointer and a count, not a copy, so the field's tab lists must stay
    // unchanged until the export has read the record.
    record.tabStops = field->GetTabStops().data();
    record.tabAlignmentCount = uint32_t(field->GetTabAlignments().size());
    record.tabAlignments = field->GetTabAlignments().data();
    field->GetColorProperty(kBorderColorSlot, true, border);
    // A null name still counts as a border colour; a name that is present but empty does not. The
    // 16-bit channels are cut to their upper bytes, so red 0xFFFF, green 0x8000 and blue 0 pack
    // into 0xFF8000.
    if (border.name == nullptr || !ZRStringIsEmpty(border.name)) {
        record.presenceB |= kZRParagraphStyleBorderColor;
        record.borderColor = uint32_t(border.color.red >> 8) << 16 | uint32_t(border.color.green >> 8) << 8 |
                             uint32_t(border.color.blue >> 8);
    }
}

// Collects the attributes in one record before writing any key. For an effective export the
// field's settings go in first and the paragraph's own follow through ExportAttributes, an order
// that must hold for the paragraph to win. The array reaches the caller only when every key was
// stored.
bool ExportParagraphStyle(const ZRParagraph& paragraph, bool effective, ZRArrayRef* out)
{
    ZRParagraphStyleRecord record;
    ZRInterfaceNamedColor border;
    if (effective)
        FieldParagraphStyle(dynamic_cast<const ZRField*>(paragraph.GetOwner()), record, border);
    // The border colour has been copied into the record by now, so the named colour can be let go.
    ZRInterfaceNamedColorClear(border);
    paragraph.ExportAttributes(record);
    ZRAutoRef<ZRArrayRef> style;
    if (!ZRArrayCreateMutable(style.Out()))
        return false;
    Builder put(style.Get());
    // An effective export writes these attributes whether or not their bit is set, falling back on
    // what the record holds. Attributes tested without this helper, such as backgroundColor and
    // listIndex, need their own bit even then.
    auto wanted = [&](uint8_t presence, uint8_t bit) { return effective || (presence & bit) != 0; };
    const bool list = (record.presenceA & kZRParagraphStyleListStyle) && record.GetListStyle() != kZRListStyleNone;
    const bool listIndent = (record.presenceB & kZRParagraphStyleListIndent) != 0;
    bool ok = true;
    if (wanted(record.presenceA, kZRParagraphStyleTextAlign))
        ok = put.PutText("textAlign", ZRTextAlignName(record.GetTextAlign()));
    // Depth is kept from 0 in the record but written from 1, so stored bits of 0 appear as a
    // listDepth of 1. Import expects the same counting.
    if (ok && list)
        ok = put.PutText("listStyle", ZRListStyleName(record.GetListStyle())) &&
             put.PutInt("listDepth", record.GetListDepthBits() + 1);
    if (ok && list && listIndent)
        ok = put.PutInt("listIndent", record.listIndent);
    // A list indent displaces the first indent: once its bit is set, firstIndent is left out, even
    // from an effective export.
    if (ok && !listIndent && wanted(record.presenceA, kZRParagraphStyleFirstIndent))
        ok = put.PutInt("firstIndent", record.firstIndent);
    if (ok && wanted(record.presenceA, kZRParagraphStyleLeftIndent))
        ok = put.PutInt("leftIndent", record.leftIndent);
    if (ok && (record.presenceC & kZRParagraphStyleListIndex))
        ok = put.PutInt("listIndex", record.listIndex);
    if (ok && wanted(record.presenceA, kZRParagraphStyleRightIndent))
        ok = put.PutInt("rightIndent", record.rightIndent);
    if (ok && wanted(record.presenceA, kZRParagraphStyleSpaceAbove))
        ok = put.PutInt("spaceAbove", record.spaceAbove);
    if (ok && wanted(record.presenceA, kZRParagraphStyleSpaceBelow))
        ok = put.PutInt("spaceBelow", record.spaceBelow);
    if (ok && wanted(record.presenceA, kZRParagraphStyleTabStops)) {
        ZRStringRef stops;
        ok = JoinNumbers(record.tabStops, record.tabStopCount, &stops) && put.PutAndRelease("tabStops", stops);
    }
    if (ok && wanted(record.presenceB, kZRParagraphStyleTabAlign)) {
        std::string names;
        try {
            for (uint32_t i = 0; i < record.tabAlignmentCount; ++i) {
                // An alignment without a name is written as "left", which keeps the list as long
                // as the record's and its positions in step with it.
                const char* name = ZRTabAlignName(record.tabAlignments[i]);
                names += i > 0 ? "," : "";
                names += name != nullptr ? name : "left";
            }
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        ok = put.PutText("tabAlign", names.c_str());
    }
    if (ok && (record.presenceB & kZRParagraphStyleBackgroundColor))
        ok = put.PutWord("backgroundColor", record.backgroundColor);
    if (ok && wanted(record.presenceB, kZRParagraphStyleBorderWidth))
        ok = put.PutInt("borderWidth", record.borderWidth);
    if (ok && wanted(record.presenceB, kZRParagraphStyleHGrid))
        ok = put.PutBool("hGrid", (record.switches & kZRParagraphSwitchHGrid) != 0);
    if (ok && wanted(record.presenceB, kZRParagraphStyleVGrid))
        ok = put.PutBool("vGrid", (record.switches & kZRParagraphSwitchVGrid) != 0);
    if (ok && (record.presenceB & kZRParagraphStyleBorderColor))
        ok = put.PutWord("borderColor", record.borderColor);
    if (ok && wanted(record.presenceB, kZRParagraphStyleDontWrap))
        ok = put.PutBool("dontWrap", (record.switches & kZRParagraphSwitchDontWrap) != 0);
    if (ok && wanted(record.presenceC, kZRParagraphStylePadding))
        ok = put.PutInt("padding", record.padding);
    const bool hidden = (record.switches & kZRParagraphSwitchHidden) != 0;
    // Hidden has no presence bit to consult. A plain export mentions it only when it is true, an
    // effective one writes either value.
    if (ok && (hidden || effective))
        ok = put.PutBool("hidden", hidden);
    if (!ok)
        return false;
    *out = style.Take();
    return true;
}

// The run's own style, with the field's font and colour under it when effective; null when there
// is nothing to say.
bool ExportRunStyle(const ZRBlock& block, const ZRObject* owner, bool effective, ZRArrayRef* out)
{
    *out = nullptr;
    ZRAutoRef<ZRArrayRef> style;
    if (!ZRArrayCreateMutable(style.Out()))
        return false;
    Builder put(style.Get());
    ZRNameRef font = nullptr;
    uint16_t size = 0, textStyle = 0;
    ZRColor color{};
    // The block's own colour is asked for first, and the owner's is fetched only if the block has
    // none.
    bool hasColor = block.GetForeColor(&color);
    if (effective && owner != nullptr) {
        // The owner's font, size and style are loaded before the block's getters run on the same
        // variables below, so what the block sets replaces what the owner gave. Swapping the two
        // would let the field override its runs.
        owner->GetFontAttributes(&font, &size, &textStyle);
        if (!hasColor) {
            ZRInterfaceNamedColor named;
            owner->GetColorProperty(kForegroundColorSlot, true, named);
            color = named.color;
            hasColor = true;
            ZRInterfaceNamedColorClear(named);
        }
    }
    // These results tell the block's own attributes from inherited ones; a plain export writes
    // only the former.
    const bool ownFont = block.GetFontName(&font), ownSize = block.GetTextSize(&size);
    const bool ownStyle = block.GetTextStyle(&textStyle);
    bool ok = true;
    if (hasColor)
        ok = put.PutColor("textColor", color.red >> 8, color.green >> 8, color.blue >> 8);
    // The variable color is reused for the background here, so the text colour must have been
    // written before this point.
    if (ok && block.GetBackColor(&color))
        ok = put.PutColor("backgroundColor", color.red >> 8, color.green >> 8, color.blue >> 8);
    if (ok && block.GetLinkText() != nullptr)
        ok = put.Put("linkText", block.GetLinkText());
    if (ok && block.GetImageSource() != nullptr)
        ok = put.Put("imageSource", block.GetImageSource());
    if (ok && font != nullptr && (ownFont || effective))
        ok = put.Put("textFont", ZRNameGetString(font));
    // A style of zero is spelled out as the plain style, so the key still says something when no
    // style bit is set.
    if (ok && (ownStyle || effective)) {
        ZRStringRef words;
        ok = ZRTextStyleFormat(textStyle == 0 ? kZRTextStylePlain : textStyle, &words) &&
             put.PutAndRelease("textStyle", words);
    }
    if (ok && (ownSize || effective))
        ok = put.PutInt("textSize", size);
    int16_t shift;
    if (ok && block.GetTextShift(&shift))
        ok = put.PutInt("textShift", shift);
    if (!ok)
        return false;
    // An array without keys is dropped and the caller gets null, which makes ExportRun leave out
    // "style" altogether.
    if (!ZRArrayIsEmpty(style.Get()))
        *out = style.Take();
    return true;
}

// One run of the array: the text [start, end) of the paragraph, a vertical tab after it when it
// ends a laid-out line, and the block's style and metadata.
bool ExportRun(ZRParagraph& paragraph, const ZRBlock& block, int32_t start, int32_t end, bool lineEnd, bool effective,
               ZRArrayRef runs, int32_t number)
{
    std::u16string piece;
    try {
        // The positions count UTF-16 units of the paragraph's text, with end exclusive: start 4
        // and end 7 copy three units.
        piece.assign(paragraph.GetText(), size_t(start), size_t(end - start));
        if (lineEnd)
            piece.push_back(11);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    ZRAutoRef<ZRArrayRef> run;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRArrayCreateMutable(run.Out()) || !ZRStringCreateWithChars(piece.data(), uint32_t(piece.size()), text.Out()))
        return false;
    Builder put(run.Get());
    ZRAutoRef<ZRArrayRef> style;
    if (!put.Put("text", text.Get()) || !ExportRunStyle(block, paragraph.GetOwner(), effective, style.Out()))
        return false;
    if (ZRStringRef metadata = block.GetMetadata(); !ZRStringIsEmpty(metadata) && !put.Put("metadata", metadata))
        return false;
    if (style && !put.Put("style", style.Get()))
        return false;
    return ZRArrayStoreValueAtIndex(runs, number, run.Get());
}

// The runs of [from, to) of the paragraph: neighbouring blocks of one export style form one run.
// Formatted, a run also ends where a laid-out line does, and when more of the range follows, a
// vertical tab marks that line end (a line that ends with one of its own keeps just that one).
bool ExportRuns(ZRParagraph& paragraph, int32_t from, int32_t to, bool effective, bool formatted, ZRArrayRef runs)
{
    const std::vector<ZRBlock>& blocks = paragraph.ReadBlocks();
    const std::u16string& units = paragraph.GetText();
    std::vector<int32_t> lineEnds;
    if (formatted) {
        const std::vector<ZRLine>& lines = paragraph.GetLines();
        // The last line is left out because its end is the paragraph's end, not a break inside it.
        // Lines of 5 and 4 units starting at 0 and 5 give the single entry 5.
        for (size_t l = 0; l + 1 < lines.size(); ++l)
            lineEnds.push_back(lines[l].start + lines[l].length);
    }
    int32_t number = 0;
    for (size_t i = 0; i < blocks.size();) {
        const ZRBlock& block = blocks[i];
        // Cuts the block to the range: for [4, 8), a block over [0, 10) gives 4 to 8, while one
        // over [0, 3) gives 4 to 3, which the loop below treats as nothing to write.
        int32_t start = std::max(block.GetIndex(), from), end = std::min(block.GetEnd(), to);
        size_t next = i + 1;
        // Each following block is compared with the first of the group, and its end takes over as
        // the end of the run. The start needs no change, since the blocks follow one another; a
        // first block before the range is made up for by a later one that reaches into it.
        while (next < blocks.size() && blocks[next].SameStyle(block, true)) {
            end = std::min(blocks[next].GetEnd(), to);
            ++next;
        }
        i = next;
        while (start < end) {
            int32_t pieceEnd = end;
            bool lineEnd = false;
            // Finds the first line end strictly after start, so a piece that begins on a line end
            // runs on to the next and the loop keeps advancing. With line ends {5} and a run of
            // [0, 9), the pieces are [0, 5) and [5, 9).
            const auto line = std::upper_bound(lineEnds.begin(), lineEnds.end(), start);
            if (line != lineEnds.end() && *line <= end) {
                pieceEnd = *line;
                // The line end lies after start, so pieceEnd is at least 1 and the look at the
                // preceding unit stays inside the text.
                lineEnd = pieceEnd < to && units[size_t(pieceEnd - 1)] != 11;
            }
            // Numbers rise only when a run is written, so the runs form a list from 1 without
            // gaps, which is what IsSequence asks for on import.
            if (!ExportRun(paragraph, block, start, pieceEnd, lineEnd, effective, runs, ++number))
                return false;
            start = pieceEnd;
        }
    }
    return true;
}

// --- Import.

class Importer {
public:
    Importer(ZRObject* owner, ZRParagraphList* out) : m_owner(owner), m_out(out) {}

    bool Walk(ZRArrayRef array, bool* newParagraph);
    // Whether a value was dropped for want of memory.
    bool RanOutOfMemory() const { return m_outOfMemory; }

private:
    bool ImportElement(ZRArrayRef element, bool* newParagraph);
    bool ImportRun(ZRArrayRef run);
    bool AddPiece(const char16_t* chars, uint32_t count, ZRArrayRef style, ZRStringRef metadata);
    bool NewParagraph(const ZRParagraph* copyFrom);
    // Applies a paragraph's "style" array key by key; a value that does not convert is skipped.
    bool SetAttributesFromArray(ZRParagraph& paragraph, ZRArrayRef style);
    // The value under key (borrowed); false when absent. A key that cannot be made marks the
    // import failed, as a dropped value does.
    bool Fetch(ZRArrayRef array, const char* key, ZRValueRef* out);
    bool Integer(ZRArrayRef array, const char* key, int32_t* out);
    bool Flag(ZRArrayRef array, const char* key, bool* out);
    bool ColorOf(ZRStringRef text, ZRColor* color);
    // Needs a paragraph in the list. ImportElement sees to that by starting one before the first
    // run arrives.
    ZRParagraph& Last() { return *m_out->back(); }
    // The value under key converted to a string; null when absent or when it does not convert.
    ZRStringRef Text(ZRArrayRef array, const char* key);

    ZRObject* m_owner;
    ZRParagraphList* m_out;
    ZRExecContext m_context;
    // Owns the string that Text returned last. The next call to Text may replace it, so a caller
    // that needs a string for longer must retain it.
    ZRAutoRef<ZRStringRef> m_text;
    bool m_outOfMemory = false;
};

// With count entries and every index from 1 to count present, there is no room for other keys.
// Keys 1 and 3 make a count of 2, and the missing index 2 gives false. An empty array passes, so
// callers that need elements check the count as well.
bool IsSequence(ZRArrayRef array)
{
    const uint32_t count = ZRArrayGetCount(array);
    ZRValueRef value;
    for (uint32_t i = 1; i <= count; ++i)
        if (!ZRArrayFetchValueAtIndex(array, int32_t(i), &value))
            return false;
    return true;
}

// The empty value: nothing, or text without characters.
bool IsEmptyValue(ZRValueRef value)
{
    const ZRValueTypeCode type = ZRValueGetTypeCode(value);
    return type == kZRValueTypeCodeNull ||
           (type == kZRValueTypeCodeString && ZRStringIsEmpty(static_cast<ZRStringRef>(value))) ||
           (type == kZRValueTypeCodeName && ZRNameIsEmpty(static_cast<ZRNameRef>(value)));
}

ZRArrayRef AsArray(ZRValueRef value)
{
    // Accepts null and answers null for anything but an array, so a fetched value can be tested
    // and cast in one step.
    return value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeArray ? static_cast<ZRArrayRef>(value)
                                                                                  : nullptr;
}

bool Importer::Fetch(ZRArrayRef array, const char* key, ZRValueRef* out)
{
    ZRNameRef name = ZRNAME(key);
    // The error is cleared and noted in the flag, so the walk carries on and ZRStyledTextImport
    // reports the failure at the end.
    if (name == nullptr) [[unlikely]] {
        ZRErrorReset();
        m_outOfMemory = true;
        return false;
    }
    return ZRArrayFetchValue(array, false, name, out);
}

ZRStringRef Importer::Text(ZRArrayRef array, const char* key)
{
    ZRValueRef value;
    // A null array is allowed here but not in Fetch, Integer or Flag. AddPiece relies on this to
    // ask for texts without testing its style first.
    if (array == nullptr || !Fetch(array, key, &value))
        return nullptr;
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeString:
        // The fetched value is borrowed from the array, so a reference of its own is taken for
        // m_text to hold.
        m_text.Reset(ZRRetain(static_cast<ZRStringRef>(value)));
        return m_text.Get();
    case kZRValueTypeCodeName:
        m_text.Reset(ZRRetain(ZRNameGetString(static_cast<ZRNameRef>(value))));
        return m_text.Get();
    default:
        break;
    }
    if (!m_context.ConvertToString(value, m_text.Out())) {
        ZRErrorReset();
        // Numbers, booleans and data always have a text: failing, they ran out of memory, and
        // going on would lose the value.
        const ZRValueTypeCode type = ZRValueGetTypeCode(value);
        if (type == kZRValueTypeCodeNumber || type == kZRValueTypeCodeBoolean || type == kZRValueTypeCodeData)
            m_outOfMemory = true;
        return nullptr;
    }
    return m_text.Get();
}

bool Importer::Integer(ZRArrayRef array, const char* key, int32_t* out)
{
    ZRValueRef value;
    if (!Fetch(array, key, &value))
        return false;
    // The reset comes after either outcome, so a failed conversion leaves no error pending for the
    // calls that follow.
    const bool converted = m_context.ConvertToInteger(value, out);
    ZRErrorReset();
    return converted;
}

// True exactly for the boolean true (or its text).
bool Importer::Flag(ZRArrayRef array, const char* key, bool* out)
{
    ZRValueRef value;
    if (!Fetch(array, key, &value))
        return false;
    bool flag = false;
    // Unlike Integer, a value that is present but does not convert still counts: it yields false
    // and the setter is called with it.
    if (!m_context.ConvertToBool(value, &flag))
        flag = false;
    ZRErrorReset();
    *out = flag;
    return true;
}

// Whether the text names a colour. Running out of memory on the way marks the import failed
// rather than dropping the colour.
bool Importer::ColorOf(ZRStringRef text, ZRColor* color)
{
    // Null text is taken as no colour, so the result of Text can be passed in directly. Without a
    // screen there is nothing to look a name up with.
    if (text == nullptr || ZRscreen == nullptr)
        return false;
    if (ZRscreen->LookupColor(text, color))
        return true;
    if (ZRErrorIsPending()) {
        ZRErrorReset();
        m_outOfMemory = true;
    }
    return false;
}

bool Importer::SetAttributesFromArray(ZRParagraph& paragraph, ZRArrayRef style)
{
    ZRStringRef text;
    int32_t number;
    // Two kinds of failure are kept apart throughout this method: an unknown word leaves the
    // attribute alone, while a setter that refuses ends the import. Every text is used up before
    // the next call to Text replaces it.
    if ((text = Text(style, "textAlign")) != nullptr) {
        ZRTextAlign align;
        if (ZRTextAlignFromName(text, &align) && !paragraph.SetTextAlign(&align))
            return false;
    }
    if ((text = Text(style, "listStyle")) != nullptr) {
        ZRListStyle list;
        if (ZRListStyleFromName(text, &list) && !paragraph.SetListStyle(list))
            return false;
    }
    // A depth outside 1 to kZRListDepthMax is ignored, not brought into range as the indents below
    // are.
    if (Integer(style, "listDepth", &number) && number >= 1 && number <= int32_t(kZRListDepthMax) &&
        !paragraph.SetListDepth(uint32_t(number)))
        return false;
    const std::pair<const char*, bool (ZRParagraph::*)(const int16_t*)> indents[] = {
        {"listIndent", &ZRParagraph::SetListIndent}, {"firstIndent", &ZRParagraph::SetFirstIndent},
        {"leftIndent", &ZRParagraph::SetLeftIndent}, {"rightIndent", &ZRParagraph::SetRightIndent},
        {"spaceAbove", &ZRParagraph::SetSpaceAbove}, {"spaceBelow", &ZRParagraph::SetSpaceBelow},
    };
    // The keys share one path through a table of setters. Numbers are clamped to 16 bits before
    // the cast, which would otherwise wrap: 40000 is set as 32767.
    for (const auto& [key, set] : indents) {
        if (!Integer(style, key, &number))
            continue;
        const int16_t value = int16_t(std::clamp(number, int32_t(INT16_MIN), int32_t(INT16_MAX)));
        if (!(paragraph.*set)(&value))
            return false;
    }
    if ((text = Text(style, "tabStops")) != nullptr) {
        // As the field's own list: a number smaller than the one before is a width from it.
        std::vector<uint16_t> stops;
        // One bad item refuses the whole list and leaves the paragraph's tab stops alone. An empty
        // text is valid and hands the setter an empty list.
        bool valid = true;
        int64_t last = 0;
        uint32_t at = 0;
        const uint32_t length = ZRStringGetLength(text);
        try {
            while (valid && at < length) {
                uint32_t comma = at;
                while (comma < length && ZRStringGetCharAtIndex(text, comma) != u',')
                    ++comma;
                ZRAutoRef<ZRStringRef> item;
                if (!ZRStringCopySubstring(text, ZRRange{at, comma - at}, item.Out()))
                    return false;
                int32_t stop = 0;
                valid = m_context.ConvertToInteger(item.Get(), &stop);
                // For "100,50,300" the stops become 100, 150 and 300: 50 is below 100 and so is
                // added to it, while 300 stands as it is. The sum is made in 64 bits and must then
                // fit 0 to 65535.
                int64_t value = stop < last ? last + stop : stop;
                valid = valid && value >= 0 && value <= UINT16_MAX;
                if (valid)
                    stops.push_back(uint16_t(last = value));
                // Steps past the comma. After a trailing one, as in "10,", at equals the length
                // and the loop ends without an empty item.
                at = comma + 1;
            }
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        // An item that failed to convert may have left an error behind, which must not outlast the
        // skipped list.
        ZRErrorReset();
        if (valid && !paragraph.SetTabStops(&stops))
            return false;
    }
    if ((text = Text(style, "tabAlign")) != nullptr) {
        // Any word but the three refuses the whole list.
        std::vector<uint32_t> aligns;
        bool valid = true;
        uint32_t at = 0;
        const uint32_t length = ZRStringGetLength(text);
        try {
            // Splits at commas the same way as the tab stops, and stops at the first word that is
            // not recognised.
            while (valid && at < length) {
                uint32_t comma = at;
                while (comma < length && ZRStringGetCharAtIndex(text, comma) != u',')
                    ++comma;
                ZRAutoRef<ZRStringRef> item;
                if (!ZRStringCopySubstring(text, ZRRange{at, comma - at}, item.Out()))
                    return false;
                uint32_t align = 0;
                valid = ZRTabAlignFromName(item.Get(), &align);
                if (valid)
                    aligns.push_back(align);
                at = comma + 1;
            }
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        ZRErrorReset();
        if (valid && !paragraph.SetTabAlignments(&aligns))
            return false;
    }
    ZRColor color;
    if (ColorOf(Text(style, "backgroundColor"), &color)) {
        // Packs the upper byte of each channel in the layout that Builder::PutWord takes apart on
        // export.
        const uint32_t word = uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | (color.blue >> 8);
        if (!paragraph.SetBackgroundColor(&word))
            return false;
    }
    if (Integer(style, "borderWidth", &number)) {
        // Clamped before narrowing, so a width of 300 becomes 255 and a negative one 0.
        const uint8_t width = uint8_t(std::clamp(number, 0, 255));
        if (!paragraph.SetBorderWidth(&width))
            return false;
    }
    if (ColorOf(Text(style, "borderColor"), &color)) {
        const uint32_t word = uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | (color.blue >> 8);
        if (!paragraph.SetBorderColor(&word))
            return false;
    }
    bool flag;
    if (Flag(style, "hGrid", &flag) && !paragraph.SetHGrid(&flag))
        return false;
    if (Flag(style, "vGrid", &flag) && !paragraph.SetVGrid(&flag))
        return false;
    if (Flag(style, "dontWrap", &flag) && !paragraph.SetDontWrap(&flag))
        return false;
    if (Integer(style, "padding", &number)) {
        const uint8_t padding = uint8_t(std::clamp(number, 0, 255));
        if (!paragraph.SetPadding(&padding))
            return false;
    }
    // Limited to 0 through 65535 before the cast to 16 bits.
    if (Integer(style, "listIndex", &number) &&
        !paragraph.SetListIndex(uint16_t(std::clamp(number, 0, int32_t(UINT16_MAX)))))
        return false;
    if (Flag(style, "hidden", &flag) && !paragraph.SetHidden(flag))
        return false;
    return true;
}

bool Importer::NewParagraph(const ZRParagraph* copyFrom)
{
    std::unique_ptr<ZRParagraph> paragraph(new (std::nothrow) ZRParagraph);
    if (paragraph == nullptr)
        return ZRErrorThrowOutOfMemory();
    // The paragraph is given its owner and attributes before it joins the list, so a failure on
    // the way leaves the list unchanged.
    paragraph->SetOwner(m_owner);
    paragraph->GetBlocks();
    if (copyFrom != nullptr) {
        // A line feed inside a run continues the paragraph's formatting, but not its number.
        if (!paragraph->CopyAttributes(*copyFrom) || !paragraph->SetListIndex(0))
            return false;
    }
    try {
        m_out->push_back(std::move(paragraph));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// Calls visit for each element of the array that is an array but no non-empty list, in order,
// taking nested lists in place of their elements. Arrays nest deeper than the machine stack could
// follow, so the walk keeps a stack of its own. False when visit fails or memory runs out.
template <typename Visit> bool ForEachLeaf(ZRArrayRef array, Visit visit)
{
    // Each entry pairs an array with the index of the element to take next, counted from 1. For
    // [[a, b], c], the inner list is pushed when met, a and b are visited, and the outer entry
    // then resumes at c.
    std::vector<std::pair<ZRArrayRef, uint32_t>> pending;
    try {
        pending.emplace_back(array, 1);
        while (!pending.empty()) {
            ZRArrayRef current = pending.back().first;
            // The index moves on before anything is pushed, because emplace_back may relocate the
            // entries. No reference into the vector is kept for the same reason.
            const uint32_t n = pending.back().second++;
            if (n > ZRArrayGetCount(current)) {
                pending.pop_back();
                continue;
            }
            ZRValueRef value;
            // Missing elements and elements that are not arrays are passed over without failing
            // the walk.
            ZRArrayRef element = ZRArrayFetchValueAtIndex(current, int32_t(n), &value) ? AsArray(value) : nullptr;
            if (element == nullptr)
                continue;
            // An empty array is not descended into but visited as a leaf. In the flat form it can
            // therefore start a paragraph even though it brings no text.
            if (IsSequence(element) && ZRArrayGetCount(element) > 0)
                pending.emplace_back(element, 1);
            else if (!visit(element))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// The flag belongs to the caller and is shared by all nesting levels, so flat runs can join one
// paragraph across the borders of nested lists.
bool Importer::Walk(ZRArrayRef array, bool* newParagraph)
{
    return ForEachLeaf(array, [&](ZRArrayRef element) { return ImportElement(element, newParagraph); });
}

bool Importer::ImportElement(ZRArrayRef element, bool* newParagraph)
{
    ZRValueRef runsValue;
    // Two flat runs in a row share a paragraph. An element with "runs" makes a paragraph of its
    // own and sets the flag, so a flat run after it starts a new one.
    if (!Fetch(element, "runs", &runsValue)) {
        // The flat form: the element is a run of the current paragraph.
        if (*newParagraph && !NewParagraph(nullptr))
            return false;
        *newParagraph = false;
        return ImportRun(element);
    }
    ZRArrayRef runs = AsArray(runsValue);
    // Null, empty text and an empty array all stand for a paragraph without runs, which is still
    // created. Any other value that is not a list drops the element below, before a paragraph has
    // been made for it.
    const bool empty = runs == nullptr ? IsEmptyValue(runsValue) : ZRArrayIsEmpty(runs);
    if (!empty && (runs == nullptr || !IsSequence(runs)))
        return true;
    if (!NewParagraph(nullptr))
        return false;
    ZRValueRef value;
    // The style must be in place before the runs are imported, because a line feed in a run copies
    // the attributes of the paragraph it splits.
    if (ZRArrayRef style = Fetch(element, "style", &value) ? AsArray(value) : nullptr)
        if (!SetAttributesFromArray(Last(), style))
            return false;
    if (ZRStringRef metadata = Text(element, "metadata"); metadata != nullptr && !Last().SetMetadata(metadata))
        return false;
    // The runs may be null here, when "runs" held an empty value, and the loop is then skipped.
    // Entries that are not arrays are ignored.
    for (uint32_t n = 1; runs != nullptr && n <= ZRArrayGetCount(runs); ++n) {
        ZRArrayRef run = ZRArrayFetchValueAtIndex(runs, int32_t(n), &value) ? AsArray(value) : nullptr;
        if (run != nullptr && !ImportRun(run))
            return false;
    }
    *newParagraph = true;
    return true;
}

// ForEachLeaf hands over no non-empty list, so the call from here back into this method goes only
// one level deep, however deeply the runs are nested.
bool Importer::ImportRun(ZRArrayRef run)
{
    // A list of runs is taken run by run.
    if (IsSequence(run) && ZRArrayGetCount(run) > 0)
        return ForEachLeaf(run, [&](ZRArrayRef inner) { return ImportRun(inner); });
    ZRValueRef value;
    ZRArrayRef style = Fetch(run, "style", &value) ? AsArray(value) : nullptr;
    ZRAutoRef<ZRStringRef> metadata;
    // Retained because the calls to Text below reuse m_text, which would release this string while
    // it is still needed.
    if (ZRStringRef text = Text(run, "metadata"); text != nullptr && !ZRStringIsEmpty(text))
        metadata.Reset(ZRRetain(text));
    // "text" when it says something, else "unicodeText".
    ZRAutoRef<ZRStringRef> text;
    if (ZRStringRef plain = Text(run, "text"); plain != nullptr && !ZRStringIsEmpty(plain))
        text.Reset(ZRRetain(plain));
    else if (ZRStringRef unicode = Text(run, "unicodeText"); unicode != nullptr)
        text.Reset(ZRRetain(unicode));
    // A run with neither text adds nothing, and its style and metadata go unused.
    if (!text)
        return true;
    std::u16string chars;
    try {
        chars.resize(ZRStringGetLength(text.Get()));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    ZRStringGetChars(text.Get(), ZRRange{0, uint32_t(chars.size())}, chars.data());
    size_t at = 0;
    for (;;) {
        // Splits the run at line feeds: "ab\ncd" adds "ab" to the current paragraph, starts
        // another and adds "cd" there. A feed at the very end leaves a new paragraph without text.
        // The pieces share the run's style and metadata.
        const size_t feed = chars.find(u'\n', at);
        const size_t end = feed == std::u16string::npos ? chars.size() : feed;
        if (!AddPiece(chars.data() + at, uint32_t(end - at), style, metadata.Get()))
            return false;
        if (feed == std::u16string::npos)
            return true;
        // Once this succeeds, Last() is the new paragraph, so the next piece lands there.
        if (!NewParagraph(&Last()))
            return false;
        at = feed + 1;
    }
}

bool Importer::AddPiece(const char16_t* chars, uint32_t count, ZRArrayRef style, ZRStringRef metadata)
{
    // Nothing between two line feeds, or before the first, makes no block, and its paragraph stays
    // without one from this piece.
    if (count == 0)
        return true;
    ZRBlock* block = Last().AppendBlock(chars, count);
    if (block == nullptr)
        return false;
    ZRStringRef text;
    ZRColor color;
    if ((text = Text(style, "textColor")) != nullptr && !ZRStringIsEmpty(text) && ColorOf(text, &color) &&
        !block->SetForeColor(&color))
        return false;
    if ((text = Text(style, "backgroundColor")) != nullptr && !ZRStringIsEmpty(text) && ColorOf(text, &color) &&
        !block->SetBackColor(&color))
        return false;
    ZRValueRef value;
    int32_t number;
    // A value that does not convert is skipped; a style that cannot be stored fails the import.
    if (style != nullptr && Fetch(style, "textShift", &value)) {
        const bool converted = m_context.ConvertToInteger(value, &number);
        ZRErrorReset();
        if (converted && !block->SetTextShift(int16_t(std::clamp(number, int32_t(INT16_MIN), int32_t(INT16_MAX)))))
            return false;
    }
    // For "Serif,bold" the scan stops at index 5 and the font is "Serif"; without a comma the
    // whole text is the name. No call to Text comes in between, so the text stays valid
    // throughout.
    if ((text = Text(style, "textFont")) != nullptr && !ZRStringIsEmpty(text)) {
        // Only the name: a font's text may carry more after a comma.
        uint32_t comma = 0;
        const uint32_t length = ZRStringGetLength(text);
        while (comma < length && ZRStringGetCharAtIndex(text, comma) != u',')
            ++comma;
        ZRAutoRef<ZRStringRef> name;
        ZRAutoRef<ZRNameRef> font;
        if (!ZRStringCopySubstring(text, ZRRange{0, comma}, name.Out()) || !ZRNameCreate(name.Get(), font.Out()) ||
            !block->SetFontName(font.Get()))
            return false;
    }
    uint32_t size;
    if (style != nullptr && Fetch(style, "textSize", &value)) {
        const bool converted = m_context.ConvertToUnsignedInteger(value, &size);
        ZRErrorReset();
        // Sizes above 65535 are cut to that limit, since the cast alone would wrap 65536 round to
        // 0.
        if (converted && !block->SetTextSize(uint16_t(std::min<uint32_t>(size, UINT16_MAX))))
            return false;
    }
    ZRTextStyle textStyle;
    if ((text = Text(style, "textStyle")) != nullptr && ZRTextStyleParse(text, &textStyle) &&
        !block->SetTextStyle(textStyle, textStyle != 0))
        return false;
    // An empty text is handed to the setter as null, as the image source is below. A missing key
    // makes no call at all.
    if ((text = Text(style, "linkText")) != nullptr && !block->SetLinkText(ZRStringIsEmpty(text) ? nullptr : text))
        return false;
    if ((text = Text(style, "imageSource")) != nullptr &&
        !block->SetImageSource(ZRStringIsEmpty(text) ? nullptr : text))
        return false;
    if (metadata != nullptr && !block->SetMetadata(metadata))
        return false;
    return true;
}

}  // namespace

bool ZRStyledTextExport(const ZRParagraphList& paragraphs, uint32_t start, uint32_t end, bool effective, bool formatted,
                        ZRArrayRef* out)
{
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayCreateMutable(result.Out()))
        return false;
    // Where the current paragraph starts in the positions that start and end use, counting one
    // extra unit after each paragraph. Lengths of 5 and 3 put the second at 6, so a range of 7 to
    // 9 covers its units 1 and 2.
    int64_t offset = 0;
    int32_t number = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        ZRParagraph& paragraph = *paragraphs[i];
        const int64_t length = paragraph.GetLength();
        // Paragraphs before the range, and those after it, give nothing.
        if (offset + length + 1 <= start && i + 1 < paragraphs.size()) {
            // The last paragraph is not skipped even if the range starts beyond it, so a list that
            // is not empty yields at least one element.
            offset += length + 1;
            continue;
        }
        // The test of number lets an empty range through once: start and end both 3 still give one
        // element, with its style and no runs.
        if (number > 0 && offset >= end)
            break;
        const int32_t from = int32_t(std::clamp<int64_t>(int64_t(start) - offset, 0, length));
        // The lower bound is from, so a range that ends before it starts comes out empty instead
        // of negative.
        const int32_t to = int32_t(std::clamp<int64_t>(int64_t(end) - offset, from, length));
        ZRAutoRef<ZRArrayRef> element, runs, style;
        if (!ZRArrayCreateMutable(element.Out()) || !ZRArrayCreateMutable(runs.Out()))
            return false;
        Builder put(element.Get());
        // An effective export writes a style for every paragraph it reaches, a plain one only for
        // those with attributes of their own.
        if ((paragraph.HasAttributes() || effective) &&
            (!ExportParagraphStyle(paragraph, effective, style.Out()) || !put.Put("style", style.Get())))
            return false;
        if (ZRStringRef metadata = paragraph.GetMetadata();
            !ZRStringIsEmpty(metadata) && !put.Put("metadata", metadata))
            return false;
        // The "runs" key is stored even when the list is empty. Without it, import would take the
        // element for the flat form and lose the paragraph's style.
        if (!ExportRuns(paragraph, from, to, effective, formatted, runs.Get()) || !put.Put("runs", runs.Get()) ||
            !ZRArrayStoreValueAtIndex(result.Get(), ++number, element.Get()))
            return false;
        offset += length + 1;
    }
    *out = result.Take();
    return true;
}

bool ZRStyledTextImport(ZRArrayRef array, ZRObject* owner, ZRParagraphList* out)
{
    // The old contents go first, so the caller sees nothing but the new paragraphs or, after a
    // failure, an empty list.
    out->clear();
    // An array that is no list counts as holding no paragraphs, which is a success.
    if (!IsSequence(array))
        return true;
    Importer importer(owner, out);
    bool newParagraph = true;
    // The flag is checked even after a complete walk, since a value lost for want of memory does
    // not stop the walk itself. The paragraphs built so far are then discarded.
    if (!importer.Walk(array, &newParagraph) || importer.RanOutOfMemory()) {
        out->clear();
        return ZRErrorThrowOutOfMemory();
    }
    // Runs on finished paragraphs only: every piece of text was appended as a block of its own,
    // and empty blocks are dealt with before the merging.
    for (const std::unique_ptr<ZRParagraph>& paragraph : *out) {
        paragraph->RemoveEmptyBlocks(0);
        paragraph->MergeBlocks();
    }
    return true;
}
