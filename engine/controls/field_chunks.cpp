// What scripts ask a field about a range of its text: the chunk descriptions ("char 4 to 9 of field
// 2", "line 3 of field 2") of the find hilite and of the selection, their text, and selecting a
// range. Ranges are code units of the current card's text; char chunks count characters. A closed
// field has no layout, so no location of a character: the loc functions answer empty.
#include <algorithm>
#include <cinttypes>
#include <new>
#include <string>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "syntax/property_code.h"

namespace {

constexpr uint32_t kFlagTraversalOn = 0x2000;
constexpr ZRCharChunkType kCharacters = 2;

}  // namespace

bool ZRField::DescribeChunk(ZRExecContext& context, bool line, uint32_t start, uint32_t end, ZRStringRef* out)
{
    uint32_t number = 0;
    if (!GetUnsignedProp(context, 0, kZRPropertyNumber, false, &number)) {
        ZRErrorReset();
        number = 0;
    }
    // A card field of a stack that addresses as cards did is named as one.
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    const char* kind = GetParent() != nullptr && GetParent()->GetType() == kZRObjectTypeCard && stack != nullptr &&
                               stack->IsHCAddressing()
                           ? "card field"
                           : "field";
    if (!line) {
        ZRAutoRef<ZRStringRef> text;
        if (!CopyText(0, text.Out()))
            return false;
        const uint32_t length = ZRStringGetLength(text.Get());
        start = std::min(start, length);
        end = std::clamp(end, start, length);
        ZRRange chars;
        if (!ZRStringUnmapIndices(text.Get(), kCharacters, ZRRange{start, end - start}, &chars))
            chars = ZRRange{start, end - start};
        return ZRStringFormat(out, "char %u to %u of %s %u", chars.offset + 1, chars.offset + chars.length, kind,
                              number);
    }
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr)
        return false;
    // The line holding start, and the line where the text up to end ends.
    uint64_t sum = 0;
    uint32_t first = 0, last = 0;
    for (uint32_t n = 1; n <= paragraphs->size(); ++n) {
        sum += uint64_t((*paragraphs)[n - 1]->GetLength()) + 1;
        if (first == 0 && sum > start)
            first = n;
        if (first != 0 && (sum >= end || n == paragraphs->size())) {
            last = n;
            break;
        }
    }
    if (first == 0)
        first = last = uint32_t(paragraphs->size());
    if (last <= first)
        return ZRStringFormat(out, "line %u of %s %u", first, kind, number);
    return ZRStringFormat(out, "line %u to %u of %s %u", first, last, kind, number);
}

void ZRField::SelectRange(uint32_t start, uint32_t end)
{
    // A field that is not on screen, or that the user cannot enter, takes no selection.
    if (GetOpenCount() == 0 || !GetFlag(kFlagTraversalOn))
        return;
    if (auto* other = dynamic_cast<ZRField*>(ZRactivefield.Get()); other != nullptr && other != this)
        other->ClearSelectedRange();
    SetSelectedRange(start, std::min(end, CountTextLength(0) - 1));
    ZRactivefield = ZRObjectHandle(this);
    ScrollToInsertion();
}

bool ZRField::DescribeRange(ZRExecContext& context, ZRFieldRangePart part, uint32_t start, uint32_t end,
                            ZRStringRef* out)
{
    switch (part) {
    case kZRFieldRangeChunk:
        return DescribeChunk(context, false, start, end, out);
    case kZRFieldRangeLine:
        return DescribeChunk(context, true, start, end, out);
    case kZRFieldRangeText: {
        ZRAutoRef<ZRStringRef> text;
        if (!CopyText(0, text.Out()))
            return false;
        const uint32_t length = ZRStringGetLength(text.Get());
        start = std::min(start, length);
        end = std::clamp(end, start, length);
        return ZRStringCopySubstring(text.Get(), ZRRange{start, end - start}, out);
    }
    case kZRFieldRangeLoc:
        return CopyLocation(start, out);
    }
    *out = ZRRetain(kZREmptyString);
    return true;
}

namespace {

// The found field's description of its find hilite, or empty without one.
template <ZRFieldRangePart Part> void FoundDescription(ZRExecContext& context, ZRStringRef& r)
{
    r = nullptr;
    auto* field = dynamic_cast<ZRField*>(ZRfoundfield.Get());
    uint32_t start, end;
    if (field != nullptr && field->GetFoundRange(&start, &end) && field->DescribeRange(context, Part, start, end, &r))
        return;
    ZRErrorReset();
    r = ZRRetain(kZREmptyString);
}

}  // namespace

void ZRFieldEvalFoundChunk(ZRExecContext& context, ZRStringRef& r)
{
    FoundDescription<kZRFieldRangeChunk>(context, r);
}

void ZRFieldEvalFoundLine(ZRExecContext& context, ZRStringRef& r)
{
    FoundDescription<kZRFieldRangeLine>(context, r);
}

void ZRFieldEvalFoundLoc(ZRExecContext& context, ZRStringRef& r)
{
    FoundDescription<kZRFieldRangeLoc>(context, r);
}

void ZRFieldEvalFoundText(ZRExecContext& context, ZRStringRef& r)
{
    FoundDescription<kZRFieldRangeText>(context, r);
}

namespace {

// A list field's selection is its hilited lines: their text joined by line ends, and for the chunk,
// line and location the first run of lines hilited one after another, without its last line end.
bool DescribeHilitedLines(ZRExecContext& context, ZRField& field, ZRFieldRangePart part, ZRStringRef* out)
{
    const std::vector<uint32_t>& lines = field.GetHilitedLines();
    ZRParagraphList* paragraphs = field.GetParagraphs(0);
    if (paragraphs == nullptr)
        return false;
    if (lines.empty() || lines.back() > paragraphs->size()) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    if (part == kZRFieldRangeText) {
        std::u16string text;
        try {
            for (uint32_t line : lines) {
                if (line != lines.front())
                    text += u'\n';
                text += (*paragraphs)[line - 1]->GetText();
            }
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        return ZRStringCreateWithChars(text.data(), uint32_t(text.size()), out);
    }
    size_t last = 0;
    while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1)
        ++last;
    uint32_t start = 0;
    for (uint32_t n = 1; n < lines.front(); ++n)
        start += uint32_t((*paragraphs)[n - 1]->GetLength()) + 1;
    uint32_t end = start;
    for (uint32_t n = lines.front(); n <= lines[last]; ++n)
        end += uint32_t((*paragraphs)[n - 1]->GetLength()) + (n < lines[last] ? 1 : 0);
    return field.DescribeRange(context, part, start, end, out);
}

}  // namespace

bool ZRFieldDescribeSelection(ZRExecContext& context, ZRFieldRangePart part, ZRObject* object, ZRStringRef* out)
{
    auto* field = dynamic_cast<ZRField*>(object != nullptr ? object : ZRactivefield.Get());
    if (field != nullptr && field->GetFlag(kZRFieldFlagListBehavior))
        return DescribeHilitedLines(context, *field, part, out);
    uint32_t start, end;
    if (field == nullptr || !ZRactivefield.Refers(field) || !field->GetSelectedRange(&start, &end)) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    return field->DescribeRange(context, part, start, end, out);
}
