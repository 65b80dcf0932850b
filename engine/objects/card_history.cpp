// The card histories. Entries form a ring: an entry's next is older, its previous newer. A new
// entry goes in on the newer side of the position and becomes the position; trimming takes the
// entry on the newer side of the position (the oldest while the position is the newest).
#include "objects/card_history.h"

#include <new>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "syntax/property_code.h"

ZRCardHistory* ZRrecentcards = nullptr;
ZRCardHistory* ZRpushedcards = nullptr;
// While true, AddRecent still trims but records nothing, and reports success.
bool ZRlockrecent = false;

// An entry outlives its card: the handle goes null when the card is deleted, and the entry stays
// until a trim or removal passes over it. A lone entry is its own next and previous.
struct ZRCardHistory::Entry {
    ZRObjectHandle card;
    Entry* next;      // older
    Entry* previous;  // newer
};

namespace {

// Turns a failed string or name step into an error status on the context, and returns false so
// that callers can return the result directly.
bool Fail(ZRExecContext& context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
    return false;
}

// The cast has no type check; it holds because Push, which takes a ZRCard, is what fills entries.
ZRCard* CardOf(const ZRObjectHandle& handle)
{
    return static_cast<ZRCard*>(handle.Get());
}

}  // namespace

ZRCardHistory::~ZRCardHistory()
{
    while (m_position != nullptr)
        Unlink(m_position);
}

// Null means either an empty ring or a current entry whose card is gone.
ZRCard* ZRCardHistory::GetCurrent() const
{
    return m_position != nullptr ? CardOf(m_position->card) : nullptr;
}

void ZRCardHistory::Unlink(Entry* entry)
{
    if (entry->next == entry) {
        m_position = m_start = nullptr;
    } else {
        entry->previous->next = entry->next;
        entry->next->previous = entry->previous;
        // The position falls back to the older neighbour. This must come before the m_start test,
        // which copies the updated position.
        if (m_position == entry)
            m_position = entry->next;
        if (m_start == entry)
            m_start = m_position;
    }
    --m_count;
    delete entry;
}

bool ZRCardHistory::AddRecent(ZRCard* card)
{
    Trim();
    // Only the position is compared, so visiting A, B, A makes three entries. Trimming first
    // matters, as it moves the position off a deleted card.
    if (ZRlockrecent || (m_position != nullptr && m_position->card.Refers(card)))
        return true;
    if (!Push(card))
        return false;
    if (m_count - 1 > kZRCardHistoryLimit)
        Trim();
    return true;
}

void ZRCardHistory::Trim()
{
    // No live card equals null, so this drops just the entries whose card has been deleted.
    RemoveCard(nullptr);
    while (m_count > kZRCardHistoryLimit) {
        Entry* oldest = m_position->previous;
        Unlink(oldest);
    }
}

void ZRCardHistory::RemoveWhere(bool (*remove)(ZRCard* card, const void* data), const void* data)
{
    // A ring has no end to test for, so the count taken beforehand limits the walk to one visit
    // per entry.
    uint16_t remaining = m_count;
    Entry* entry = m_position;
    while (remaining-- > 0 && entry != nullptr) {
        // Read before Unlink frees the entry. For the last entry, next is that same freed entry,
        // hence the check for an empty ring below.
        Entry* next = entry->next;
        ZRCard* card = CardOf(entry->card);
        if (card == nullptr || remove(card, data))
            Unlink(entry);
        entry = m_position == nullptr ? nullptr : next;
    }
}

void ZRCardHistory::RemoveCard(ZRCard* card)
{
    RemoveWhere([](ZRCard* entryCard, const void* data) { return entryCard == data; }, card);
}

void ZRCardHistory::RemoveStack(ZRStack* stack)
{
    RemoveWhere([](ZRCard* entryCard, const void* data) { return entryCard->GetParent() == data; }, stack);
}

bool ZRCardHistory::FormatList(ZRExecContext& context, ZRStack* stack, uint32_t nameProperty, ZRStringRef* out)
{
    Trim();
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return Fail(context);
    // Any property other than the short name lists long ids.
    uint32_t kind = nameProperty == kZRPropertyShortName ? kZRPropertyShortName : kZRPropertyLongId;
    bool first = true;
    Entry* entry = m_position;
    for (uint16_t i = 0; i < m_count; ++i, entry = entry->next) {
        ZRCard* card = CardOf(entry->card);
        if (card == nullptr || (stack != nullptr && card->GetParent() != stack))
            continue;
        ZRAutoRef<ZRStringRef> name;
        // The newline goes before each name but the first, so the list has no trailing one and
        // skipped cards leave no blank line.
        if (!card->GetNameProperty(kind, 0, name.Out()) ||
            (!first && !ZRStringAppendNativeChars(list.Get(), "\n", 1)) || !ZRStringAppend(list.Get(), name.Get()))
            return Fail(context);
        first = false;
    }
    if (!ZRStringCopy(list.Get(), out))
        return Fail(context);
    return true;
}

// Callers have already moved the position, so an early return here leaves it on the new entry
// without showing a card.
void ZRCardHistory::GoTo(Entry* entry)
{
    ZRCard* card = CardOf(entry->card);
    if (card == nullptr)
        return;
    ZRObject* parent = card->GetParent();
    if (parent == nullptr || parent->GetType() != kZRObjectTypeStack)
        return;
    auto* stack = static_cast<ZRStack*>(parent);
    ZRObject* current = ZRdefaultstack.Get();
    if (current != nullptr && current != stack && current->GetOpenCount() > 0) {
        // Closing runs the closing stack's handlers, which may delete the card or its stack.
        ZRObjectHandle keptCard(card), keptStack(stack);
        current->Close();
        if (!keptCard.IsValid() || !keptStack.IsValid() || card->GetParent() != stack)
            return;
    }
    // The card becomes current with its messages, and is not recorded again; then the stack
    // opens in the mode it has (its style's when it was closed on an earlier step), or comes
    // to the front.
    ZRdefaultstack.Assign(stack);
    ZRObjectHandle keptStack(stack);
    stack->ShowCard(card, false);
    if (keptStack.IsValid()) {
        ZRErrorStateSnapshot before;
        stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0);
        before.Restore();
    }
}

// Negative n steps to older entries, positive to newer, and zero shows the current entry again.
// Steps wrap: with three entries, -4 lands where -1 does. Entries of deleted cards count as steps.
void ZRCardHistory::Move(int32_t n)
{
    if (m_position == nullptr)
        return;
    for (int32_t i = n; i < 0; ++i)
        m_position = m_position->next;
    for (int32_t i = 0; i < n; ++i)
        m_position = m_position->previous;
    GoTo(m_position);
}

ZRCard* ZRCardHistory::GetRelative(int32_t n)
{
    Entry* entry = m_position;
    if (entry == nullptr)
        return nullptr;
    for (int32_t i = n; i < 0; ++i)
        entry = entry->next;
    for (int32_t i = 0; i < n; ++i)
        entry = entry->previous;
    return CardOf(entry->card);
}

void ZRCardHistory::GoToEnd(bool first)
{
    if (m_start == nullptr)
        return;
    // After pushing A, B, C in turn, m_start is A and its next wraps round to C, the newest.
    m_position = first ? m_start : m_start->next;
    GoTo(m_position);
}

bool ZRCardHistory::Push(ZRCard* card)
{
    Entry* entry = new (std::nothrow) Entry{ZRObjectHandle(card), nullptr, nullptr};
    if (entry == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (m_position == nullptr) {
        entry->next = entry->previous = entry;
        m_start = entry;
    } else {
        entry->next = m_position;
        entry->previous = m_position->previous;
        // Must precede the next line, which overwrites the link to the newer neighbour used here.
        m_position->previous->next = entry;
        m_position->previous = entry;
    }
    m_position = entry;
    ++m_count;
    return true;
}

// Removes the position, making the next older entry current. The result is null if the popped card
// was deleted; an empty ring gives the current card of the dispatcher's stack instead.
ZRCard* ZRCardHistory::Pop()
{
    if (m_position == nullptr) {
        ZRStack* main = ZRdispatcher != nullptr ? ZRdispatcher->GetStacks() : nullptr;
        return main != nullptr ? main->EnsureCurrentCard() : nullptr;
    }
    ZRCard* card = CardOf(m_position->card);
    Unlink(m_position);
    return card;
}
