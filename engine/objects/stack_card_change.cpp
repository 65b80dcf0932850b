// Going from card to card: the close and open messages of the cards and of the groups they hold,
// in the order scripts rely on, and stepping through the cards under the navigation filters.
// Every message may run a script that goes elsewhere, closes or deletes the stack: after each
// one the change goes on only while the stack is still open on the card that step expects.
#include <vector>

#include "controls/field.h"
#include "controls/group.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/script_error.h"
#include "exec/visual_effects.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "foundation/error.h"
#include "render/screen_update.h"
#include "render/visual_effect.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_private.h"

namespace {

// Script error: the user aborted a walk through the cards.
constexpr ZRScriptErrorCode kZRErrorStepAborted = 488;

}  // namespace

std::vector<ZRObjectHandle> ZRStackCardGroups(ZRStack* stack, const ZRCard* card, bool backgrounds)
{
    std::vector<ZRObjectHandle> groups;
    if (card == nullptr)
        return groups;
    for (uint32_t id : card->GetObjectIds()) {
        ZRControl* control = stack->GetObjectById(kZRObjectTypeGroup, id, false);
        if (control == nullptr || control->GetType() != kZRObjectTypeGroup)
            continue;
        auto* group = static_cast<ZRGroup*>(control);
        if (group->IsBackground() == backgrounds)
            groups.emplace_back(group);
    }
    return groups;
}

namespace {

ZRGroup* AsGroup(const ZRObjectHandle& handle)
{
    return static_cast<ZRGroup*>(handle.Get());
}

bool Failed(ZRExecStatus status)
{
    return status == kZRExecStatusError;
}

ZRExecStatus SendWithGroupId(ZRCard* card, ZRNameRef message, const ZRGroup* group)
{
    ZRParameter parameter;
    parameter.SetReal(group->GetId());
    return card->SendMessage(message, &parameter);
}

// The screen locked for a card change, unlocked once: at the point the change shows, or on any
// way out before it.
class ScreenLock {
public:
    ScreenLock() { ZRRedrawLockScreen(); }
    ~ScreenLock() { Unlock(); }
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;
    void Unlock()
    {
        if (m_locked)
            ZRRedrawUnlockScreen();
        m_locked = false;
    }

private:
    bool m_locked = true;
};

// Plays the queued effects over the card, or drops them under a locked screen; whether the user
// cut them short.
bool PlayQueuedEffects(ZRStack* stack, ZRVisualEffectSnapshot& snapshot)
{
    if (ZRVisualEffectQueue().empty())
        return false;
    if (ZRRedrawIsScreenLocked()) {
        ZRVisualEffectQueueClear();
        return false;
    }
    bool aborted = false;
    const ZRRectangle& rect = stack->GetRect();
    ZRVisualEffectsPlay(stack, ZRRectangle{0, 0, rect.width, rect.height}, snapshot.Get(), &aborted);
    return aborted;
}

}  // namespace

bool ZRStack::SetCurrentCard(ZRCard* card, bool addToHistory, bool rememberDynamicPath)
{
    if (GetState(kZRStackStateClosing))
        return true;
    if (IsEditingGroup() && card != m_currentCard)
        StopEditingGroup();
    if (GetOpenCount() == 0) {
        m_currentCard = card;
        return true;
    }
    ZRCard* old = m_currentCard;
    // Queued effects start from the picture the window shows before the change.
    ZRVisualEffectSnapshot snapshot;
    if (!ZRRedrawIsScreenLocked() && !ZRVisualEffectQueue().empty())
        snapshot.TakeCard(this);
    // Nothing of the change shows until the new card is ready to be seen.
    ScreenLock screenLock;
    // Going to the card shown sends nothing, but the effects asked for still play and are used up.
    if (old == card) {
        screenLock.Unlock();
        PlayQueuedEffects(this, snapshot);
        return true;
    }
    // A find repeated on the new card starts afresh there.
    ZRFieldClearFound();

    ZRObjectHandle self(this);
    ZRObjectHandle newHandle(card);
    // The stack is still open on the expected card, and neither it nor the new card is gone.
    auto stillValid = [&](ZRCard* expected) {
        return self.IsValid() && newHandle.IsValid() && GetOpenCount() > 0 && m_currentCard == expected;
    };
    // A failure or an abandoned change: false only when a handler failed and the stack stayed
    // open on the card of that step.
    auto abandon = [&](bool failed, ZRCard* expected) {
        return !(failed && self.IsValid() && GetOpenCount() > 0 && m_currentCard == expected);
    };

    // The pointer and the keyboard focus leave the old card before it closes; the focus comes
    // back on the new card once it is open.
    if (old != nullptr && ZRmousestack.Refers(this)) {
        old->MouseLeave();
        if (!stillValid(old))
            return true;
    }
    const bool refocus = old != nullptr && GetState(kZRStackStateActivated);
    if (refocus) {
        old->FocusOut();
        if (!stillValid(old))
            return true;
    }

    // Closing the old card.
    std::vector<ZRObjectHandle> leaving;
    for (ZRObjectHandle& group : ZRStackCardGroups(this, old, true)) {
        if (!card->HoldsGroup(AsGroup(group)->GetId()))
            leaving.push_back(group);
    }
    if (old != nullptr) {
        for (const ZRObjectHandle& handle : ZRStackCardGroups(this, old, false)) {
            ZRGroup* group = AsGroup(handle);
            bool failed = group != nullptr && Failed(group->SendCloseControl());
            if (failed || !stillValid(old))
                return abandon(failed, old);
        }
        bool failed = Failed(old->SendMessage(ZREngineName<"closeCard">()));
        if (failed || !stillValid(old))
            return abandon(failed, old);
        for (const ZRObjectHandle& handle : leaving) {
            failed = AsGroup(handle) != nullptr && Failed(AsGroup(handle)->SendCloseControl());
            if (!failed && stillValid(old) && AsGroup(handle) != nullptr)
                failed = Failed(SendWithGroupId(old, ZREngineName<"closeBackground">(), AsGroup(handle)));
            if (failed || !stillValid(old))
                return abandon(failed, old);
        }
    }

    // The switch. The card left stops idling; the card shown starts as it opens.
    if (rememberDynamicPath && GetFlag(kZRStackFlagDynamicPaths))
        ZRdynamiccard.Assign(card);
    if (old != nullptr && ZRscreen != nullptr)
        ZRscreen->CancelMessage(old, ZREngineName<"idle">(), nullptr);
    m_currentCard = card;
    card->Open();
    if (old != nullptr)
        old->Close();
    SizeCardLayer();
    RedrawAll();

    // Pre-opening the new card. A handler that fails here leaves the window on it: it is drawn
    // and named as the card shown.
    auto abandonPreOpen = [&](bool failed) {
        if (failed && self.IsValid()) {
            RedrawAll();
            SetState(true, kZRStackStateTitleDirty);
        }
        return abandon(failed, card);
    };
    std::vector<ZRObjectHandle> entering;
    for (ZRObjectHandle& group : ZRStackCardGroups(this, card, true)) {
        if (old == nullptr || !old->HoldsGroup(AsGroup(group)->GetId()))
            entering.push_back(group);
    }
    for (const ZRObjectHandle& handle : entering) {
        bool failed = AsGroup(handle) != nullptr &&
                      Failed(SendWithGroupId(card, ZREngineName<"preOpenBackground">(), AsGroup(handle)));
        if (!failed && stillValid(card) && AsGroup(handle) != nullptr)
            failed = Failed(AsGroup(handle)->SendOpenControl(true));
        if (failed || !stillValid(card))
            return abandonPreOpen(failed);
    }
    bool failed = Failed(card->SendMessage(ZREngineName<"preOpenCard">()));
    if (failed || !stillValid(card))
        return abandonPreOpen(failed);
    for (const ZRObjectHandle& handle : ZRStackCardGroups(this, card, false)) {
        failed = AsGroup(handle) != nullptr && Failed(AsGroup(handle)->SendOpenControl(true));
        if (failed || !stillValid(card))
            return abandonPreOpen(failed);
    }

    if (GetMode() == kZRStackModeToplevelEditable || GetMode() == kZRStackModeToplevel) {
        SetState(true, kZRStackStateTitleDirty);
        if (addToHistory && ZRrecentcards != nullptr && !ZRrecentcards->AddRecent(card))
            ZRErrorReset();
    }

    // Queued effects play once the new card is ready to be seen and before it opens; under a
    // screen the caller keeps locked nothing of the change shows yet, and they go. A quit during
    // them skips the open messages.
    screenLock.Unlock();
    if (!ZRVisualEffectQueue().empty() && (PlayQueuedEffects(this, snapshot) || !stillValid(card)))
        return true;

    // Opening it.
    for (const ZRObjectHandle& handle : entering) {
        failed = AsGroup(handle) != nullptr &&
                 Failed(SendWithGroupId(card, ZREngineName<"openBackground">(), AsGroup(handle)));
        if (!failed && stillValid(card) && AsGroup(handle) != nullptr)
            failed = Failed(AsGroup(handle)->SendOpenControl(false));
        if (failed || !stillValid(card))
            return abandon(failed, card);
    }
    failed = Failed(card->SendMessage(ZREngineName<"openCard">()));
    if (failed || !stillValid(card))
        return abandon(failed, card);
    for (const ZRObjectHandle& handle : ZRStackCardGroups(this, card, false)) {
        failed = AsGroup(handle) != nullptr && Failed(AsGroup(handle)->SendOpenControl(false));
        if (failed || !stillValid(card))
            return abandon(failed, card);
    }
    if (refocus) {
        card->FocusIn();
        if (!stillValid(card))
            return true;
    }
    // Under a pointer that has not moved, what is there now hears of it.
    if (ZRmousestack.Refers(this) && !MouseMove(ZRmousex, ZRmousey) && stillValid(card))
        card->SendNotice(ZREngineName<"mouseEnter">());
    return true;
}

void ZRStack::ShowCard(ZRCard* card, bool addToHistory)
{
    ZRErrorStateSnapshot before;
    // Restored either way: a change abandoned because a handler went elsewhere still answers
    // true after a failed handler.
    SetCurrentCard(card, addToHistory, false);
    before.Restore();
}

void ZRStack::StepCards(uint16_t count)
{
    if (count == 0 || EnsureCurrentCard() == nullptr)
        return;
    bool markedOnly = GetState(kZRStackStateMarkedFilter);
    SetState(false, kZRStackStateMarkedFilter);
    ZRObjectHandle self(this);
    uint32_t steps = 0;
    // Cards looked at since the last one that passed: a whole circuit of them ends the walk.
    uint32_t passedOver = 0;
    ZRCard* card = m_currentCard;
    while (steps < count) {
        if (steps > 0 && ZRscreen != nullptr && ZRscreen->AbortKeyPressed()) {
            ZRexecerrors.AddAtPosition(kZRErrorStepAborted, 0, 0);
            break;
        }
        uint32_t ringSize = 0;
        ZRRingForEach(m_cards, [&ringSize](ZRCard*) { return ++ringSize, true; });
        card = card->Next<ZRCard>();
        if (!card->MatchesFilter(m_backgroundFilter, markedOnly)) {
            if (++passedOver >= ringSize)
                break;
            continue;
        }
        passedOver = 0;
        ++steps;
        if (!SetCurrentCard(card, true, false) || !self.IsValid() || m_currentCard == nullptr)
            break;
        // A handler may have gone elsewhere: the walk goes on from the card now current.
        card = m_currentCard;
    }
    if (self.IsValid() && markedOnly)
        SetMarkedFilter();
}
