// The find and mark commands over a stack's cards: find looks for words on each card in ring
// order from the current one and goes to the first card that has them all; marking sets the
// marked flag of every card, of the cards where find succeeds, or of those where an expression is
// true. The current card changes only when find succeeds on another card.
#include <utility>
#include <vector>

#include "controls/field.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "objects/card.h"
#include "objects/stack.h"

namespace {

// Script error of an expression that does not evaluate; never recorded while marking.
constexpr ZRScriptErrorCode kErrorMarkWhere = 298;

bool IsSpaceAt(ZRStringRef text, uint32_t index)
{
    return ZRUnicodeIsWhitespace(ZRStringGetCodepointAtIndex(text, index));
}

}  // namespace

bool ZRStack::SplitFindString(ZRStringRef text, ZRFindMode mode, std::vector<ZRAutoRef<ZRStringRef>>* words)
{
    words->clear();
    if (mode == kZRFindModeNormal || mode == kZRFindModeWords || mode == kZRFindModeCharacters) {
        uint32_t length = ZRStringGetLength(text);
        for (uint32_t index = 0; index < length;) {
            while (index < length && IsSpaceAt(text, index))
                ++index;
            uint32_t start = index;
            while (index < length && !IsSpaceAt(text, index))
                ++index;
            if (index == start)
                break;
            ZRAutoRef<ZRStringRef> word;
            if (!ZRStringCopySubstring(text, ZRRange{start, index - start}, word.Out()))
                return false;
            words->push_back(std::move(word));
        }
        if (!words->empty())
            return true;
    }
    words->push_back(ZRAutoRetain(text));
    return true;
}

bool ZRStack::FindOnCurrentCard(ZRExecContext& ctxt, ZRFindMode mode, const std::vector<ZRAutoRef<ZRStringRef>>& words,
                                ZRChunk* fieldExpression, bool continueFind)
{
    ZRCard* card = m_currentCard;
    if (card == nullptr || words.empty())
        return false;
    // Only the first word goes on from the last hit: the others may stand anywhere on the card.
    if (fieldExpression == nullptr) {
        for (size_t i = 0; i < words.size(); ++i)
            if (!card->Find(ctxt, mode, words[i].Get(), continueFind && i == 0, i == 0))
                return false;
        return true;
    }
    ZRObject* object = nullptr;
    uint32_t part = 0;
    // The expression may run a script that deletes the card.
    const ZRObjectHandle held(card);
    {
        ZRErrorSuppression suppressed;
        if (!fieldExpression->GetObject(ctxt, &object, &part, false)) {
            ctxt.SetStatus(kZRExecStatusNormal);
            return false;
        }
    }
    auto* field = dynamic_cast<ZRField*>(object);
    if (field == nullptr || !held.IsValid() || (part != 0 && part != card->GetId()))
        return false;
    for (size_t i = 0; i < words.size(); ++i)
        if (!field->Find(ctxt, card->GetId(), mode, words[i].Get(), continueFind && i == 0, i == 0))
            return false;
    return true;
}

void ZRStack::FindText(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* fieldExpression)
{
    std::vector<ZRAutoRef<ZRStringRef>> words;
    if (!SplitFindString(text, mode, &words)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRCard* start = EnsureCurrentCard();
    if (start == nullptr) {
        ZRErrorReset();
        return;
    }
    ZRObjectHandle previous = ZRfoundfield;
    // Only the same search goes on from the last hit; a new one starts at the top of the card.
    bool continueFind = previous.IsValid() && m_findText != nullptr && mode == m_findMode &&
                        ZRStringIsEqualTo(text, m_findText, ctxt.GetStringOptions());
    ZRValueRelease(std::exchange(m_findText, ZRRetain(text)));
    m_findMode = mode;
    // A field expression may run a script that deletes cards: the walk follows the cards as they
    // were and passes over the ones gone. One that deletes the stack ends it.
    const ZRObjectHandle self(this);
    ZRObjectHandle startHandle(start);
    for (const ZRObjectHandle& handle : CardHandlesFrom(start)) {
        ZRCard* card = LiveCard(handle);
        if (card == nullptr)
            continue;
        m_currentCard = card;
        const bool found = FindOnCurrentCard(ctxt, mode, words, fieldExpression, continueFind);
        if (!self.IsValid()) {
            ctxt.SetResultToCString("not found");
            return;
        }
        if (found && LiveCard(handle) != nullptr) {
            if (card != LiveCard(startHandle)) {
                ZRObjectHandle found = ZRfoundfield;
                m_currentCard = LiveCard(startHandle);  // none when the search deleted it
                ZRfoundfield.Clear();
                ShowCard(card, true);
                ZRfoundfield = found;
            }
            ctxt.SetResultToCString("");
            return;
        }
        ZRFieldClearFound();
        if (auto* field = static_cast<ZRField*>(previous.Get()))
            field->ClearFound();
        continueFind = false;
    }
    RestoreCurrentCard(startHandle);
    ctxt.SetResultToCString("not found");
}

void ZRStack::MarkCardsByFind(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* fieldExpression,
                              bool mark)
{
    ZRFieldClearFound();
    std::vector<ZRAutoRef<ZRStringRef>> words;
    ZRCard* start = EnsureCurrentCard();
    if (start == nullptr || !SplitFindString(text, mode, &words)) {
        ZRErrorReset();
        return;
    }
    const ZRObjectHandle self(this);
    ZRObjectHandle startHandle(start);
    for (const ZRObjectHandle& handle : CardHandlesFrom(start)) {
        ZRCard* card = LiveCard(handle);
        if (card == nullptr)
            continue;
        m_currentCard = card;
        const bool found = FindOnCurrentCard(ctxt, mode, words, fieldExpression, false);
        if (!self.IsValid())
            return;
        if (found && LiveCard(handle) != nullptr) {
            ZRFieldClearFound();
            card->SetMarked(mark);
        }
    }
    RestoreCurrentCard(startHandle);
    ZRFieldClearFound();
}

void ZRStack::MarkCards(ZRExecContext& ctxt, ZRExpression* where, bool mark)
{
    if (EnsureCurrentCard() == nullptr) {
        ZRErrorReset();
        return;
    }
    if (where == nullptr) {
        ZRRingForEach(m_cards, [mark](ZRCard* card) { return card->SetMarked(mark), true; });
        return;
    }
    ZRObjectHandle current(m_currentCard);
    ZRErrorSuppression suppressed;
    // The expression may run a script that deletes cards: the walk follows the cards as they
    // were and passes over the ones gone. One that deletes the stack ends it.
    const ZRObjectHandle self(this);
    for (const ZRObjectHandle& handle : CardHandlesFrom(m_cards)) {
        ZRCard* card = LiveCard(handle);
        if (card == nullptr)
            continue;
        m_currentCard = card;
        bool value = false;
        if (!ctxt.EvalExprAsType(where, kErrorMarkWhere, kZRExecValueTypeBool, &value)) {
            value = false;  // a card where the expression fails is not one where it is true
            ctxt.SetStatus(kZRExecStatusNormal);
        }
        if (!self.IsValid())
            return;
        if (value && LiveCard(handle) != nullptr)
            card->SetMarked(mark);
    }
    RestoreCurrentCard(current);
}
