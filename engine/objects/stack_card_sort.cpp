// Sorting a stack's cards by a key expression evaluated on each card in turn. With marked cards
// only, unmarked cards take the lowest key of the sort type, so that they come first ascending
// and last descending, keeping their order. Errors while the keys are computed are not recorded.
#include <cfloat>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/sorting.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"

namespace {

// The key of a card left out of the sort: the lowest of its type.
ZRValueRef LowestKey(uint32_t type)
{
    if (type == kZRSortNumeric || type == kZRSortDateTime) {
        ZRNumberRef number;
        if (ZRNumberCreateWithReal(-DBL_MAX, &number))
            return number;
    } else if (type == kZRSortBinary) {
        return ZRRetain<ZRValueRef>(kZREmptyData);
    }
    ZRErrorReset();
    return ZRRetain<ZRValueRef>(kZREmptyString);
}

}  // namespace

bool ZRStack::SortCards(ZRExecContext& ctxt, uint32_t direction, uint32_t type, ZRExpression* key, bool markedOnly)
{
    if (key == nullptr)
        return false;
    StopEditingGroup();
    ZRCard* current = EnsureCurrentCard();
    if (current == nullptr) {
        ZRErrorReset();
        return false;
    }
    ZRObjectHandle oldDefault = ZRdefaultstack;
    ZRdefaultstack.Assign(this);

    // A key may run a script that deletes cards, this one or others: the walk follows the cards
    // as they were, from the first so that cards of equal keys keep their order in the stack.
    ZRObjectHandle self(this), currentHandle(current);
    std::vector<ZRObjectHandle> cards = CardHandlesFrom(m_cards);
    std::vector<ZRSortEntry> entries;
    std::vector<const ZRObjectHandle*> keyed;  // the handle of each entry's card
    entries.reserve(cards.size());
    uint32_t count = 0;
    ++ZRsuppresserrors;
    for (const ZRObjectHandle& handle : cards) {
        ZRCard* card = LiveCard(handle);
        if (card == nullptr)
            continue;
        entries.resize(count + 1);
        m_currentCard = card;
        if (!markedOnly || card->IsMarked()) {
            ZRStringsComputeSortKey(ctxt, entries.data(), count, type, kZREmptyString, key);
            ctxt.SetStatus(kZRExecStatusNormal);
        } else {
            entries[count++].key = LowestKey(type);
        }
        entries[count - 1].payload = card;
        keyed.push_back(&handle);
        if (!self.IsValid())
            break;
    }
    --ZRsuppresserrors;
    // Cards deleted after their key was made are left out.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (self.IsValid() && LiveCard(*keyed[i]) != nullptr)
            entries[kept++] = entries[i];
        else
            ZRValueRelease(entries[i].key);
    }
    entries.resize(kept);
    count = kept;
    // A key that deleted the old default stack leaves the fallback its deletion chose.
    if (!self.IsValid()) {
        if (oldDefault.IsValid())
            ZRdefaultstack = oldDefault;
        ctxt.SetStatus(kZRExecStatusNormal);
        return true;
    }
    if (count > 1)
        ZRStringsSortEntries(entries.data(), count, direction, type, ctxt.GetStringOptions());

    // The ring in sorted order; cards a key made stay in front. The first card becomes current
    // with its messages.
    for (ZRSortEntry& entry : entries) {
        auto* sorted = static_cast<ZRCard*>(entry.payload);
        sorted->RemoveFrom(m_cards);
        ZRValueRelease(entry.key);
    }
    for (ZRSortEntry& entry : entries)
        static_cast<ZRCard*>(entry.payload)->AppendTo(m_cards);
    RestoreCurrentCard(currentHandle);
    if (m_cards != nullptr)
        ShowCard(m_cards, true);
    SetState(true, kZRStackStateTitleDirty);

    if (oldDefault.IsValid())
        ZRdefaultstack = oldDefault;
    ctxt.SetStatus(kZRExecStatusNormal);
    return true;
}
