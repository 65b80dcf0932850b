// The stack's cards: the ring, the first card made from the template card, the navigation
// filters, and the card, background and clip lookups by ordinal, id, number and name. Lookups see
// the real rings: while a group is edited in place, the saved ones. A card the filter rejects is
// never answered.
#include <algorithm>
#include <new>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/number_format.h"
#include "objects/object_name_match.h"
#include "objects/object_visitor.h"
#include "objects/random.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

namespace {

// Keeps a stack's rings of cards, controls and clips, and finds the object in them that a selector
// means. Card lookups have EnsureCard fill an empty ring, then walk RealCards past the filter;
// OrdinalIndex turns an ordinal into a zero-based index for such a walk. Adding or removing a card
// moves m_currentCard along with the ring, and the two have to stay in step. New objects take ids
// from NewId, which counts on the stack's own id. Notices and card changes can run handlers that
// delete objects, so pointers are checked again after them.
bool IsWindowWord(ZRStringRef text)
{
    ZRAutoRef<ZRStringRef> window;
    return text != nullptr && ZRStringCreateWithCString("window", window.Out()) &&
           ZRStringIsEqualTo(text, window.Get(), kZRStringOptionCaseless);
}

// The index an ordinal selector asks for among count items, or -1 (next, previous, this).
int64_t OrdinalIndex(uint32_t selector, uint32_t count)
{
    // These are answered without a look at count, so the index may lie past the end; the walk that
    // uses it then runs out and finds nothing.
    if (selector >= kZRSelectorFirst && selector <= kZRSelectorTenth)
        return selector - kZRSelectorFirst;
    // Without items, last would compute 0 - 1, which wraps to 4294967295 in uint32_t instead of
    // giving -1.
    if (count == 0)
        return -1;
    switch (selector) {
    case kZRSelectorLast:
        return count - 1;
    // The index is zero-based and the half rounds down: five items give 2, the third, and four
    // items give 2, the third as well.
    case kZRSelectorMiddle:
        return count / 2;
    case kZRSelectorAny:
        return ZRRandomInteger(int32_t(count));
    default:
        return -1;
    }
}

// Has to accept the same selectors that OrdinalIndex resolves, because callers count the ring only
// after this says yes.
bool IsOrdinal(uint32_t selector)
{
    return (selector >= kZRSelectorFirst && selector <= kZRSelectorTenth) || selector == kZRSelectorLast ||
           selector == kZRSelectorMiddle || selector == kZRSelectorAny;
}

}  // namespace

// During a group edit m_cards holds just the card shown for it, so walks that count or search
// cards start from this head instead.
ZRCard* ZRStack::RealCards() const
{
    return IsEditingGroup() ? m_savedCards : m_cards;
}

ZRControl* ZRStack::RealControls() const
{
    return IsEditingGroup() ? m_savedControls : m_controls;
}

bool ZRStack::CardPassesFilter(const ZRCard* card) const
{
    return card->MatchesFilter(m_backgroundFilter, GetState(kZRStackStateMarkedFilter));
}

// Fills an empty ring with one card, copied from the template card if there is one, and makes it
// current. When memory runs out the error stays raised, and a caller that goes on regardless has
// to reset it.
bool ZRStack::EnsureCard()
{
    if (m_cards != nullptr)
        return true;
    ZRCard* card = ZRtemplatecard != nullptr ? new (std::nothrow) ZRCard(*ZRtemplatecard) : new (std::nothrow) ZRCard();
    if (card == nullptr)
        return ZRErrorThrowOutOfMemory();
    card->SetId(NewId());
    card->SetParent(this);
    card->AppendTo(m_cards);
    m_currentCard = card;
    return true;
}

// Null comes back only when the ring was empty and no card could be made; the error is then still
// raised for the caller to reset.
ZRCard* ZRStack::EnsureCurrentCard()
{
    if (!EnsureCard())
        return nullptr;
    if (m_currentCard == nullptr)
        m_currentCard = m_cards;
    return m_currentCard;
}

// Takes a snapshot for walks during which scripts may delete or move cards, where following the
// ring itself could step through a card that is gone. The comma expression yields true so that the
// walk goes on to the end.
std::vector<ZRObjectHandle> ZRStack::CardHandlesFrom(ZRCard* first) const
{
    std::vector<ZRObjectHandle> cards;
    ZRRingForEach(first, [&cards](ZRCard* card) { return cards.emplace_back(card), true; });
    return cards;
}

// Being alive is not enough: a card that has moved to another stack still has a valid handle, and
// the parent test rejects it.
ZRCard* ZRStack::LiveCard(const ZRObjectHandle& handle) const
{
    ZRObject* card = handle.Get();
    return card != nullptr && card->GetParent() == this ? static_cast<ZRCard*>(card) : nullptr;
}

// Makes the card current again after work that moved m_currentCard about. If it has gone, the
// ring's first card is shown instead, or a new card is made when the ring is empty.
void ZRStack::RestoreCurrentCard(const ZRObjectHandle& card)
{
    if (ZRCard* live = LiveCard(card)) {
        m_currentCard = live;
        return;
    }
    m_currentCard = nullptr;
    if (!EnsureCard()) {
        ZRErrorReset();
        return;
    }
    // EnsureCard sets the current card only when it makes one, so null here means that the ring
    // already had cards and its first is to be shown.
    if (m_currentCard == nullptr)
        ShowCard(m_cards, false);
}

uint32_t ZRStack::CountPassingCards() const
{
    uint32_t count = 0;
    ZRRingForEach(RealCards(), [&](ZRCard* card) { return count += CardPassesFilter(card) ? 1 : 0, true; });
    return count;
}

// The index is zero-based and counts passing cards only. With cards A, B, C, D, B rejected and
// index 2, A takes it to 1, B leaves it, C takes it to 0 and D is found. Past the end the answer
// is null.
ZRCard* ZRStack::NthPassingCard(uint32_t index) const
{
    ZRCard* found = nullptr;
    ZRRingForEach(RealCards(), [&](ZRCard* card) {
        if (!CardPassesFilter(card))
            return true;
        if (index-- == 0) {
            found = card;
            return false;
        }
        return true;
    });
    return found;
}

ZRCard* ZRStack::GetChildCard(uint32_t selector, ZRStringRef text, ZRObjectType kind)
{
    if (kind != kZRObjectTypeCard || !EnsureCard()) {
        ZRErrorReset();
        return nullptr;
    }
    // The word is caught before the text is tried as a number or name, so an expression of
    // "window" never reaches GetCardByName from here.
    if (selector == kZRSelectorByExpression && IsWindowWord(text))
        selector = kZRSelectorThis;
    if (selector == kZRSelectorThis)
        return m_currentCard != nullptr ? m_currentCard : m_cards;
    if (IsOrdinal(selector)) {
        int64_t index = OrdinalIndex(selector, CountPassingCards());
        return index < 0 ? nullptr : NthPassingCard(uint32_t(index));
    }
    if (selector == kZRSelectorNext || selector == kZRSelectorPrevious) {
        // While a background is edited the card shown stands alone: step from the real one.
        ZRCard* current = IsEditingGroup() ? m_savedCurrentCard : m_currentCard;
        ZRCard* start = current != nullptr ? current : RealCards();
        if (start == nullptr)
            return nullptr;
        ZRCard* card = start;
        // Goes round the ring and tests the starting card last, so a start that passes is its own
        // next when no other card does. Null means that no card passes.
        do {
            card = selector == kZRSelectorNext ? card->Next<ZRCard>() : card->Previous<ZRCard>();
            if (CardPassesFilter(card))
                return card;
        } while (card != start);
        return nullptr;
    }
    if (selector == kZRSelectorById) {
        int32_t id;
        if (text == nullptr || !ZRStringToInteger(text, &id))
            return nullptr;
        return GetCardById(uint32_t(id));
    }
    if (selector == kZRSelectorByExpression) {
        uint16_t number;
        // Text that reads as a number is taken as a one-based position among the passing cards,
        // never as a name: "3" asks for index 2. Zero is refused first, since 0 - 1 would wrap.
        if (text != nullptr && ZRStringToObjectNumber(text, &number))
            return number == 0 ? nullptr : NthPassingCard(number - 1u);
        return GetCardByName(text);
    }
    return nullptr;
}

ZRCard* ZRStack::GetCardById(uint32_t id)
{
    if (!EnsureCard()) {
        ZRErrorReset();
        return nullptr;
    }
    // A shortcut for the commonest card. It is skipped during a group edit, when m_currentCard is
    // the card shown for the edit and not one of the real ring.
    if (!IsEditingGroup() && m_currentCard != nullptr && m_currentCard->MatchesId(id) &&
        CardPassesFilter(m_currentCard))
        return m_currentCard;
    ZRCard* found = nullptr;
    ZRRingForEach(RealCards(), [&](ZRCard* card) {
        if (card->MatchesId(id) && CardPassesFilter(card))
            found = card;
        // Stopping at the first match makes the earliest card in the ring win if several match.
        return found == nullptr;
    });
    return found;
}

ZRCard* ZRStack::GetCardByName(ZRStringRef name)
{
    if (name == nullptr || !EnsureCard()) {
        ZRErrorReset();
        return nullptr;
    }
    ZRCard* found = nullptr;
    ZRRingForEach(RealCards(), [&](ZRCard* card) {
        if (card->MatchesName(name) && CardPassesFilter(card))
            found = card;
        return found == nullptr;
    });
    return found;
}

// A background is here any group in the stack's control ring. Ordinals and numbers count all of
// those groups, while this, next and previous start from the group being edited or the first one
// the current card holds.
ZRControl* ZRStack::GetBackground(uint32_t selector, ZRStringRef text, ZRObjectType kind)
{
    if (kind != kZRObjectTypeGroup)
        return nullptr;
    ZRControl* controls = RealControls();
    auto nthGroup = [controls](uint32_t index) {
        ZRControl* found = nullptr;
        ZRRingForEach(controls, [&](ZRControl* control) {
            // The type test comes first, so the index goes down for groups only and other controls
            // do not use up a position.
            if (control->GetType() == kZRObjectTypeGroup && index-- == 0)
                found = control;
            return found == nullptr;
        });
        return found;
    };
    // The current card's first background (the real card's while a background is edited).
    ZRCard* current = IsEditingGroup() ? m_savedCurrentCard : m_currentCard;
    auto firstBackground = [current, controls]() {
        ZRControl* found = nullptr;
        ZRRingForEach(controls, [&](ZRControl* control) {
            if (control->GetType() == kZRObjectTypeGroup && current != nullptr &&
                current->HoldsGroup(control->GetId()))
                found = control;
            return found == nullptr;
        });
        return found;
    };
    if (selector == kZRSelectorThis)
        return m_editedGroup != nullptr ? m_editedGroup : firstBackground();
    if (IsOrdinal(selector)) {
        uint32_t count = 0;
        ZRRingForEach(controls, [&](ZRControl* control) {
            return count += control->GetType() == kZRObjectTypeGroup ? 1 : 0, true;
        });
        int64_t index = OrdinalIndex(selector, count);
        return index < 0 ? nullptr : nthGroup(uint32_t(index));
    }
    if (selector == kZRSelectorNext || selector == kZRSelectorPrevious) {
        ZRControl* start = firstBackground();
        if (start == nullptr)
            return nullptr;
        // Unlike the walk over cards, this one never answers its start: coming back to it means
        // there is no other group, and the result is null.
        for (ZRControl* control = start;;) {
            control = selector == kZRSelectorNext ? control->Next<ZRControl>() : control->Previous<ZRControl>();
            if (control == start)
                return nullptr;
            if (control->GetType() == kZRObjectTypeGroup)
                return control;
        }
    }
    if (selector == kZRSelectorById) {
        int32_t id;
        if (text == nullptr || !ZRStringToInteger(text, &id))
            return nullptr;
        ZRControl* found = nullptr;
        ZRRingForEach(controls, [&](ZRControl* control) {
            // The match gives null or the control itself, so found is overwritten at each step and
            // the walk ends on the first that is not null.
            found = control->MatchId(kZRObjectTypeGroup, uint32_t(id));
            return found == nullptr;
        });
        return found;
    }
    if (selector == kZRSelectorByExpression && text != nullptr) {
        uint16_t number;
        if (ZRStringToObjectNumber(text, &number))
            return number == 0 ? nullptr : nthGroup(number - 1u);
        ZRControl* found = nullptr;
        ZRRingForEach(controls, [&](ZRControl* control) {
            found = control->MatchName(kZRObjectTypeGroup, text);
            return found == nullptr;
        });
        return found;
    }
    return nullptr;
}

ZRObject* ZRStack::GetClip(uint32_t selector, ZRStringRef text, ZRObjectType kind)
{
    if (kind != kZRObjectTypeAudioClip && kind != kZRObjectTypeVideoClip)
        return nullptr;
    ZRObject* clips = kind == kZRObjectTypeAudioClip ? m_audioClips : m_videoClips;
    if (IsOrdinal(selector)) {
        uint32_t count = 0;
        ZRRingForEach(clips, [&](ZRObject*) { return ++count, true; });
        int64_t index = OrdinalIndex(selector, count);
        ZRObject* found = nullptr;
        // An index of -1 or one past the end never meets 0 during the walk, so found stays null
        // without a separate test.
        ZRRingForEach(clips, [&](ZRObject* clip) {
            if (index-- == 0)
                found = clip;
            return found == nullptr;
        });
        return found;
    }
    if (selector == kZRSelectorById) {
        int32_t id;
        return text != nullptr && ZRStringToInteger(text, &id) ? FindClipById(kind, uint32_t(id)) : nullptr;
    }
    ZRObject* clip = nullptr;
    if (selector == kZRSelectorByExpression && text != nullptr && FindClipByName(kind, text, &clip))
        return clip;
    return nullptr;
}

// Counts the children of a kind up to and including upTo, which gives that object's number; with a
// null upTo the whole ring is counted. The node is counted before it is compared. If upTo is the
// third card and the filter rejects the second, the result is 2.
bool ZRStack::CountChildren(ZRObjectType kind, ZRObject* upTo, uint32_t* count)
{
    *count = 0;
    auto countRing = [&](auto* head, auto counts) {
        ZRRingForEach(head, [&](auto* node) {
            if (counts(node))
                ++*count;
            return node != upTo;
        });
    };
    switch (kind) {
    case kZRObjectTypeStack:
        countRing(m_substacks, [](ZRStack*) { return true; });
        break;
    case kZRObjectTypeAudioClip:
        countRing(m_audioClips, [](ZRObject*) { return true; });
        break;
    case kZRObjectTypeVideoClip:
        countRing(m_videoClips, [](ZRObject*) { return true; });
        break;
    case kZRObjectTypeCard:
        if (!EnsureCard())
            ZRErrorReset();
        // The card shown while a background is edited stands for the real current card.
        if (IsEditingGroup() && upTo == m_cards)
            upTo = m_savedCurrentCard;
        countRing(RealCards(), [this](ZRCard* card) { return CardPassesFilter(card); });
        break;
    case kZRObjectTypeBackground:
        countRing(RealControls(), [](ZRControl* control) { return control->GetType() == kZRObjectTypeGroup; });
        break;
    default:
        // Other kinds live on cards, so the current card does the counting; if none can be made
        // the count stays 0.
        if (ZRCard* card = EnsureCurrentCard())
            card->CountChildren(kind, kZRObjectTypeNone, upTo, count, false);
        else
            ZRErrorReset();
        break;
    }
    return true;
}

void ZRStack::SetCardNumber(ZRCard* card, uint32_t number)
{
    // While a background is edited the real cards wait in the saved ring; the one card shown
    // stays out of it.
    if (IsEditingGroup() && card == m_cards)
        return;
    // A reference to the head pointer itself, because taking out or inserting a card can change
    // which card is the head.
    ZRCard*& cards = IsEditingGroup() ? m_savedCards : m_cards;
    card->RemoveFrom(cards);
    // The count is taken without the card, and number is its one-based place afterwards. Moving A
    // to 3 in A, B, C, D leaves B, C, D; two steps from B reach D, and inserting before it gives
    // B, C, A, D. Moving A to 4 exceeds the count of 3, so it goes last. Zero counts as 1.
    uint32_t count = 0;
    ZRRingForEach(cards, [&](ZRCard*) { return ++count, true; });
    if (cards == nullptr || number <= 1) {
        card->InsertAtHead(cards);
    } else if (number > count) {
        card->AppendTo(cards);
    } else {
        ZRCard* before = cards;
        for (uint32_t i = 1; i < number; ++i)
            before = before->Next<ZRCard>();
        card->InsertBefore(before);
    }
    SetState(true, kZRStackStateTitleDirty);
}

bool ZRStack::CardContainsGroup(uint32_t cardId, uint32_t groupId)
{
    ZRCard* card = FindCardInList(cardId);
    if (card == nullptr && m_currentCard != nullptr && m_currentCard->GetId() == cardId)
        card = m_currentCard;
    return card != nullptr && card->HoldsGroup(groupId);
}

// Places the card after the current one, shows it and sends newCard. False means that a handler
// deleted the card on the way, so the caller must not use the pointer again.
bool ZRStack::AddCard(ZRCard* card)
{
    card->SetParent(this);
    // The handlers of the card change may delete the card, and a wait of theirs free it.
    const ZRObjectHandle made(card);
    if (m_cards == nullptr) {
        card->AppendTo(m_cards);
        m_currentCard = card;
    } else {
        ZRCard* current = m_currentCard != nullptr ? m_currentCard : m_cards;
        // If the current card is last, its next is the head; inserting before that without
        // touching m_cards puts the new card at the end.
        card->InsertBefore(current->Next());
        ShowCard(card, true);
        if (!made.IsValid())
            return false;
    }
    card->SendNotice(ZREngineName<"newCard">());
    return made.IsValid();
}

// Unlike AddCard this shows nothing and sends no notice, and the id is left as the caller set it.
void ZRStack::AppendBuiltCard(ZRCard* card)
{
    card->SetParent(this);
    card->AppendTo(m_cards);
    if (m_currentCard == nullptr)
        m_currentCard = card;
}

void ZRStack::RemoveCard(ZRCard* card)
{
    // A closing stack just moves its current pointer on and closes the card, without the card
    // change that ShowCard would bring.
    if (GetState(kZRStackStateClosing)) {
        if (m_currentCard == card)
            m_currentCard = card->IsAlone() ? nullptr : card->Next<ZRCard>();
        card->Close();
        card->RemoveFrom(m_cards);
        if (m_cards == nullptr && !EnsureCard())
            ZRErrorReset();  // a stack left without its card gets one at the next lookup
    } else {
        if (m_currentCard == card && !card->IsAlone())
            ShowCard(card->Next<ZRCard>(), true);
        // Asked again because the card change above may have run handlers that altered the ring or
        // the current card.
        if (m_currentCard == card && card->IsAlone()) {
            // The only card: a fresh one takes its place before it goes.
            ZRCard* fresh = ZRtemplatecard != nullptr ? new (std::nothrow) ZRCard(*ZRtemplatecard)
                                                      : new (std::nothrow) ZRCard();
            if (fresh != nullptr) {
                fresh->SetId(NewId());
                fresh->SetParent(this);
                fresh->AppendTo(m_cards);
                ShowCard(fresh, true);
            }
        }
        // Still current if the card change did not take or no fresh card could be made. The
        // pointer moves off the card before it leaves the ring, while its neighbour can still be
        // reached.
        if (m_currentCard == card) {
            m_currentCard = card->IsAlone() ? nullptr : card->Next<ZRCard>();
            card->Close();
        }
        card->RemoveFrom(m_cards);
        if (m_cards == nullptr && !EnsureCard())
            ZRErrorReset();
    }
    SetState(true, kZRStackStateTitleDirty);
    // Both histories drop the card too, or going back could lead to a card no longer in the stack.
    if (ZRrecentcards != nullptr)
        ZRrecentcards->RemoveCard(card);
    if (ZRpushedcards != nullptr)
        ZRpushedcards->RemoveCard(card);
}

void ZRStack::AddControl(ZRControl* control)
{
    control->AppendTo(m_controls);
}

void ZRStack::RemoveControl(ZRControl* control)
{
    control->RemoveFrom(m_controls);
}

// The clip is in the list with its id and parent set before the notice goes out, so a handler can
// already look it up.
void ZRStack::AddAudioClip(ZRObject* clip)
{
    clip->AppendTo(m_audioClips);
    clip->SetId(NewId());
    clip->SetParent(this);
    clip->SendNotice(ZREngineName<"newAudioclip">());
}

void ZRStack::RemoveAudioClip(ZRObject* clip)
{
    clip->SendNotice(ZREngineName<"deleteAudioclip">());
    // A handler that deleted the clip itself has queued it for deletion, out of this list.
    if (clip->GetDeletionPool() != nullptr)
        clip->RemoveFrom(m_audioClips);
}

void ZRStack::AddVideoClip(ZRObject* clip)
{
    clip->AppendTo(m_videoClips);
    clip->SetId(NewId());
    clip->SetParent(this);
    clip->SendNotice(ZREngineName<"newVideoclip">());
}

// The notice goes out while the clip is still listed. The pool is looked at afterwards, because
// the handler may already have taken the clip out.
void ZRStack::RemoveVideoClip(ZRObject* clip)
{
    clip->SendNotice(ZREngineName<"deleteVideoclip">());
    if (clip->GetDeletionPool() != nullptr)
        clip->RemoveFrom(m_videoClips);
}

// The stack's own id is the counter, so it changes with each new object: a stack at 1005 gives out
// 1006 and is then at 1006 itself.
uint32_t ZRStack::NewId()
{
    // A counter read from a file may stand at the last id there is: counting on would wrap to 0
    // (no id) and then to ids in use, so the new object takes the lowest id nothing holds.
    if (GetId() == UINT32_MAX) [[unlikely]]
        return LowestFreeId();
    SetId(GetId() + 1);
    return GetId();
}

// Only ever raises the counter, so that NewId cannot give out an id already held. With the counter
// at 1010 and a child at 1042 it becomes 1042, and the next object gets 1043.
void ZRStack::RaiseIdCounterToIdsInUse()
{
    struct Highest : ZRObjectVisitor {
        uint32_t id = 0;
        bool OnObject(ZRObject* object) override
        {
            id = std::max(id, object->GetId());
            return true;
        }
    } highest;
    Traverse(kZRObjectTraverseChildren, 0, highest);
    for (ZRObject* clips : {m_audioClips, m_videoClips})
        ZRRingForEach(clips, [&](ZRObject* clip) { return highest.OnObject(clip); });
    if (highest.id > GetId())
        SetId(highest.id);
}

// Starts at 1 because 0 means no id. Every candidate is searched for among controls, cards and
// both clip lists, so the cost grows with the ids in use.
uint32_t ZRStack::LowestFreeId()
{
    uint32_t id = 1;
    while (GetObjectById(kZRObjectTypeAnyControl, id, true) != nullptr || FindCardById(id) != nullptr ||
           FindClipById(kZRObjectTypeAudioClip, id) != nullptr || FindClipById(kZRObjectTypeVideoClip, id) != nullptr)
        ++id;
    return id;
}
