// Sorting the lines of a field in place: the paragraphs themselves change places, so each line
// keeps its styles and paragraph attributes. A last empty line (the text ends with a line end)
// stays last. The keys are those of the text sort; when a key's script changes the field's text
// while the keys are made, the lines as they were are sorted as plain text instead.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/sorting.h"
#include "objects/object_handle.h"

bool ZRField::SortLines(ZRExecContext& context, uint32_t cardId, uint32_t direction, uint32_t type, ZRExpression* key)
{
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return false;
    }
    std::vector<ZRParagraph*> before;
    std::vector<std::u16string> texts;
    // The lines as values: the sorted values tell where each line goes.
    std::vector<ZRAutoRef<ZRStringRef>> held;
    std::vector<ZRValueRef> lines;
    std::vector<ZRValueRef> sorted;
    try {
        for (const auto& paragraph : *paragraphs) {
            before.push_back(paragraph.get());
            texts.push_back(paragraph->GetText());
        }
        const size_t count = texts.size() > 1 && texts.back().empty() ? texts.size() - 1 : texts.size();
        held.resize(count);
        sorted.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (!ZRStringCreateWithChars(texts[i].data(), uint32_t(texts[i].size()), held[i].Out())) {
                ZRErrorReset();
                return false;
            }
            lines.push_back(held[i].Get());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const ZRObjectHandle self(this);
    if (!ZRStringsSortValues(context, lines.data(), uint32_t(lines.size()), key, type, direction, sorted.data()))
        return false;
    // Equal lines may share one value (the empty text does): each takes the next of their places.
    std::vector<size_t> order(sorted.size());
    try {
        std::unordered_map<ZRValueRef, std::vector<size_t>> placesOf;
        for (size_t i = lines.size(); i-- > 0;)
            placesOf[lines[i]].push_back(i);
        for (size_t i = 0; i < sorted.size(); ++i) {
            std::vector<size_t>& places = placesOf.at(sorted[i]);
            order[i] = places.back();
            places.pop_back();
        }
    } catch (const std::bad_alloc&) {
        order.clear();
    }
    for (ZRValueRef value : sorted)
        ZRValueRelease(value);
    if (order.size() != sorted.size())
        return false;
    if (!self.IsValid())
        return true;
    // A key that changed the text leaves the lines that were read to be put back as text.
    paragraphs = GetParagraphs(cardId);
    bool same = paragraphs != nullptr && paragraphs->size() == before.size();
    for (size_t i = 0; same && i < before.size(); ++i)
        same = (*paragraphs)[i].get() == before[i] && (*paragraphs)[i]->GetText() == texts[i];
    ZRErrorReset();
    if (!same) {
        std::u16string joined;
        try {
            for (size_t i = 0; i < order.size(); ++i)
                joined += (i > 0 ? u"\n" : u"") + texts[order[i]];
            if (texts.size() > order.size())
                joined += u'\n';
        } catch (const std::bad_alloc&) {
            return false;
        }
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringCreateWithChars(joined.data(), uint32_t(joined.size()), text.Out()) ||
            !SetText(cardId, text.Get())) {
            ZRErrorReset();
            return false;
        }
        return true;
    }
    ZRParagraphList reordered;
    try {
        reordered.reserve(paragraphs->size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t index : order)
        reordered.push_back(std::move((*paragraphs)[index]));
    for (size_t i = order.size(); i < paragraphs->size(); ++i)
        reordered.push_back(std::move((*paragraphs)[i]));
    *paragraphs = std::move(reordered);
    // A hilited line stays hilited where its text goes.
    if (std::vector<uint32_t>* hilites = HilitesOfText(cardId); hilites != nullptr && !hilites->empty()) {
        std::vector<uint32_t> moved;
        try {
            for (size_t i = 0; i < order.size(); ++i)
                if (std::binary_search(hilites->begin(), hilites->end(), uint32_t(order[i] + 1)))
                    moved.push_back(uint32_t(i + 1));
            for (uint32_t line : *hilites)
                if (line > order.size())
                    moved.push_back(line);
        } catch (const std::bad_alloc&) {
            moved.clear();
        }
        *hilites = std::move(moved);
    }
    ForgetUndo();
    TextChanged();
    ScrollToTopIfShown(cardId);
    return true;
}
