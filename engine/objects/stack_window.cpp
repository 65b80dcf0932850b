// Opening and closing a stack in a window: resolving the window mode, placing the window by mode,
// the pre-open, open and close messages in the order scripts rely on, and the modal loop of dialogs
// and sheets. Every message may run a script that goes to another card, closes or deletes the
// stack: after each one the open goes on only while the stack is still open, and with the card
// then current. The window itself is the screen's; without a window system it keeps its state.
#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/group.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "library/tools.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "objects/stack_window_shape.h"
#include "objects/tooltip.h"
#include "render/screen_update.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/ui_context.h"
#include "stack_private.h"
#include "syntax/property_code.h"

namespace {

// Script error: a wait, here the modal loop of a dialog, was aborted.
constexpr ZRScriptErrorCode kErrorModalAborted = 624;
// How long one pass of the modal loop waits when nothing happens.
constexpr double kModalWaitSeconds = 10;
// The distance menus keep from the edges of their display.
constexpr int32_t kMenuMargin = 8;

bool IsMenuMode(uint32_t mode)
{
    return mode == kZRStackModePulldown || mode == kZRStackModePopup || mode == kZRStackModeOption ||
           mode == kZRStackModeCascade || mode == kZRStackModeCombobox;
}

bool IsModalMode(uint32_t mode)
{
    return mode == kZRStackModeModal || mode == kZRStackModeSheet;
}

bool Failed(ZRExecStatus status)
{
    return status == kZRExecStatusError;
}

// The group's background message to the card, carrying the group's id.
ZRExecStatus SendWithGroupId(ZRCard* card, ZRNameRef message, ZRGroup* group)
{
    ZRParameter parameter;
    parameter.SetReal(group->GetId());
    return card->SendMessage(message, &parameter);
}

ZRGroup* AsGroup(const ZRObjectHandle& handle)
{
    return static_cast<ZRGroup*>(handle.Get());
}

// The pre-open (or open) pass over a card that is entered from no other card: each background
// is told with its id and then its own control message, then the card groups. False at the first
// failing send; stopped (true) once proceed answers false.
template <typename Proceed>
bool SendBackgroundsOpen(ZRStack* stack, ZRCard* card, bool pre, Proceed proceed)
{
    ZRNameRef message = pre ? ZREngineName<"preOpenBackground">() : ZREngineName<"openBackground">();
    for (const ZRObjectHandle& handle : ZRStackCardGroups(stack, card, true)) {
        if (AsGroup(handle) == nullptr)
            continue;
        if (Failed(SendWithGroupId(card, message, AsGroup(handle))))
            return false;
        if (!proceed())
            return true;
        if (AsGroup(handle) != nullptr && Failed(AsGroup(handle)->SendOpenControl(pre)))
            return false;
        if (!proceed())
            return true;
    }
    return true;
}

template <typename Proceed>
bool SendGroupsOpen(ZRStack* stack, ZRCard* card, bool pre, Proceed proceed)
{
    for (const ZRObjectHandle& handle : ZRStackCardGroups(stack, card, false)) {
        if (AsGroup(handle) != nullptr && Failed(AsGroup(handle)->SendOpenControl(pre)))
            return false;
        if (!proceed())
            return true;
    }
    return true;
}

// The display holding the point, as its whole rectangle; false when the screen lists none.
bool DisplayAt(int32_t x, int32_t y, ZRRectangle* display)
{
    if (ZRscreen == nullptr)
        return false;
    const ZRDisplayInfo* info = ZRscreen->FindDisplayForRect(ZRRectangleSet(int16_t(x), int16_t(y), 1, 1));
    if (info == nullptr)
        return false;
    *display = ZRscreen->GetDisplayRect(*info);
    return true;
}

int32_t Bottom(const ZRRectangle& r)
{
    return int32_t(r.y) + r.height;
}

int32_t Right(const ZRRectangle& r)
{
    return int32_t(r.x) + r.width;
}

}  // namespace

ZRStackWindowMode ZRStack::GetModeOfStyle() const
{
    switch (GetStyle()) {
    case 1:
        return kZRStackModeModeless;
    case 2:
        return kZRStackModePalette;
    case 3:
        return kZRStackModeModal;
    case 4:
        return kZRStackModeSheet;
    default:
        return kZRStackModeToplevelEditable;
    }
}

bool ZRStack::OpenWithMode(const ZRRectangle& rect, uint32_t mode, ZRStack* parent, uint32_t position,
                           uint32_t alignment)
{
    if (GetState(kZRStackStateBeingDeleted | kZRStackStateClosing | kZRStackStateOpening))
        return true;
    if (ZRtodestroy != nullptr)
        ZRtodestroy->Remove(this);

    // No mode given (0 or 16) is the mode the stack has, or the one of its style.
    if (mode == kZRStackModeClosed || mode == kZRStackModeOwn)
        mode = IsOpenInWindow() ? m_mode : GetModeOfStyle();
    if (mode == kZRStackModeToplevelEditable &&
        !(!IsCantModify() && ZRdispatcher != nullptr && ZRdispatcher->AllowsEditing(true)))
        mode = kZRStackModeToplevel;

    ZRObjectHandle self(this);
    bool restoreLockMessages = false;
    const bool savedLockMessages = ZRlockmessages;
    if (IsOpenInWindow()) {
        if (mode == m_mode && parent == nullptr) {
            if (IsIconified()) {
                if (m_window != nullptr && ZRscreen != nullptr)
                    ZRscreen->UniconifyWindow(m_window);
                SetState(false, kZRStackStateIconified);
                if (ZRiconifiedstackcount > 0)
                    --ZRiconifiedstackcount;
                if (ZRstacks != nullptr)
                    ZRstacks->Restack(this);
                UpdateCursor(true);
            } else {
                if (ZRstacks != nullptr)
                    ZRstacks->Restack(this);
                if (m_window != nullptr && ZRscreen != nullptr) {
                    ZRscreen->RaiseWindow(m_window);
                    if (mode < kZRStackModePulldown && mode != kZRStackModePalette && IsVisible(false) &&
                        !GetState(kZRStackStateActivated))
                        ZRscreen->SetInputFocus(m_window);
                }
            }
            if (GetFlag(kZRStackFlagDynamicPaths))
                ZRdynamiccard.Assign(m_currentCard);
            return true;
        }
        // Another mode: the window is made again, without the scripts seeing a close.
        restoreLockMessages = true;
        ZRlockmessages = true;
        Close();
    }

    const bool borrowed = GetState(kZRStackStateWindowBorrowed);
    if (borrowed)
        m_mode = ZRStackWindowMode(mode);
    if ((mode != m_mode || parent != nullptr) && m_window != nullptr && !borrowed && ZRscreen != nullptr) {
        LayerDetach();
        OnWindowDetached();
        ZRscreen->DestroyWindow(&m_window);
    }
    m_windowPosition = position;
    m_windowAlignment = alignment;
    m_mode = ZRStackWindowMode(mode);
    if (parent != nullptr)
        SetOwnerStack(parent);
    ZRStack* owner = GetOwnerStack();

    if (m_window == nullptr && ZRscreen != nullptr) {
        ZRWindowRef window = nullptr;
        if (ZRscreen->CreateWindow(&window))
            AttachWindow(window);
        else
            ZRErrorReset();  // out of memory: the stack opens without a window
    }
    ZRObject::Open();

    // Placement by mode.
    switch (mode) {
    case kZRStackModeToplevelEditable:
    case kZRStackModeToplevel:
        ZRstaticdefaultstack.Assign(this);
        break;
    case kZRStackModeModal:
    case kZRStackModeSheet:
    case kZRStackModeCentered:
        PositionRelativeTo(rect, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceCenterVertically);
        break;
    case kZRStackModePopup:
        if (position == 1) {
            ZRObject::SetRect(rect);
        } else {
            int16_t x = 0, y = 0;
            ZRObject* mouseStack = nullptr;
            ZRPoint point{0, 0};
            if (ZRscreen != nullptr)
                ZRscreen->GetMouseStackAndPosition(&mouseStack, &point);
            if (mouseStack != nullptr) {
                x = int16_t(mouseStack->GetRect().x + point.x);
                y = int16_t(mouseStack->GetRect().y + point.y);
            } else if (ZRscreen != nullptr) {
                ZRscreen->QueryMouse(&x, &y);
            }
            PositionRelativeTo(ZRRectangleSet(x, y, 1, 1), kZRObjectPlaceAlignLeft, kZRObjectPlaceAlignTop);
        }
        break;
    case kZRStackModeOption:
        if (ZRlookandfeel != 5) {
            PositionRelativeTo(rect, kZRObjectPlaceCenterHorizontally, 0);
            ZRRectangle own = GetRect();
            own.y = int16_t(rect.y + rect.height / 2 - m_menuHighlightY);
            ZRObject::SetRect(own);
            break;
        }
        [[fallthrough]];
    case kZRStackModePulldown:
    case kZRStackModeCombobox:
    case kZRStackModeTooltip: {
        ZRRectangle display;
        bool above = false;
        if (DisplayAt(rect.x + rect.width / 2, rect.y + rect.height / 2, &display))
            above = Bottom(rect) + GetRect().height > Bottom(display) - kMenuMargin &&
                    display.y + kMenuMargin < rect.y - GetRect().height;
        PositionRelativeTo(rect, kZRObjectPlaceAlignLeft, above ? kZRObjectPlaceAbove : kZRObjectPlaceBelow);
        break;
    }
    case kZRStackModeCascade:
        PositionRelativeTo(ZRRectangleOffset(rect, -4, -4), kZRObjectPlaceRightOf, kZRObjectPlaceAlignTop);
        break;
    case kZRStackModeDrawer:
        if (owner != nullptr) {
            ZRRectangle target = rect;
            ZRRectangle own = GetRect();
            switch (position) {
            case kZRWindowPositionRight:
                target.width = uint16_t(target.width + 18);
                own.height = std::min(own.height, owner->GetRect().height);
                ZRObject::SetRect(own);
                PositionRelativeTo(target, kZRObjectPlaceRightOf, kZRObjectPlaceCenterVertically);
                break;
            case kZRWindowPositionTop:
                target.y = int16_t(target.y - 25);
                own.width = std::min(own.width, owner->GetRect().width);
                ZRObject::SetRect(own);
                PositionRelativeTo(target, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceAbove);
                break;
            case kZRWindowPositionBottom:
                target.height = uint16_t(target.height + 25);
                own.width = std::min(own.width, owner->GetRect().width);
                ZRObject::SetRect(own);
                PositionRelativeTo(target, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceBelow);
                break;
            default:
                target.x = int16_t(target.x - 18);
                own.height = std::min(own.height, owner->GetRect().height);
                ZRObject::SetRect(own);
                PositionRelativeTo(target, kZRObjectPlaceLeftOf, kZRObjectPlaceCenterVertically);
                break;
            }
        }
        break;
    default:
        break;
    }

    if (!EnsureCard()) {
        ZRErrorReset();  // out of memory: there is no card to show
        ZRObject::Close();
        m_mode = kZRStackModeClosed;
        if (restoreLockMessages)
            ZRlockmessages = savedLockMessages;
        return false;
    }
    if (m_currentCard == nullptr)
        m_currentCard = m_cards;

    ZRRedrawLockScreen();
    if (ZRstacks != nullptr)
        ZRstacks->Add(this);
    m_currentCard->Open();
    SizeCardLayer();
    ZRRedrawUnlockScreen();

    // A window above toplevel runs apart from the script that opens it. A toplevel open is part of
    // that script: what the open and its handlers set (the dynamic-path card among it) stays set.
    const bool apart = mode > kZRStackModeToplevel;
    ZRInterfaceState savedState;
    if (apart) {
        savedState.Save();
        ZRResetInterfaceState(true);
    }

    if (!GetFlag(kZRStackFlagFormatForPrinting) && !GetState(kZRStackStateMovedByUser) && ZRscreen != nullptr) {
        ZRRectangle own = GetRect();
        bool titled = !GetFlag(kZRStackFlagDecorationsExplicit) || (m_decorations & kZRDecorationTitle) != 0;
        ZRscreen->ConstrainWindowRect(&own, titled, mode);
        ZRObject::SetRect(own);
    }

    SetState(true, kZRStackStateOpening);
    if (GetFlag(kZRStackFlagDynamicPaths))
        ZRdynamiccard.Assign(m_currentCard);
    if (IsMenuMode(mode) && m_menuFullHeight == 0)
        m_menuFullHeight = GetRect().height;

    // The messages of one phase, each to the card current when the phase started; a handler that
    // goes to another card ends the phase (the open goes on there), one that closes or deletes
    // the stack ends the open. Answers false when a send failed with the stack still open on the
    // same card.
    auto sendPhase = [&](bool pre) {
        ZRCard* card = m_currentCard;
        auto proceed = [&]() { return self.IsValid() && IsOpenInWindow() && m_currentCard == card; };
        if (Failed(card->SendMessage(pre ? ZREngineName<"preOpenStack">() : ZREngineName<"openStack">())))
            return !proceed();
        if (!proceed())
            return true;
        if (!SendBackgroundsOpen(this, card, pre, proceed))
            return !proceed();
        if (!proceed())
            return true;
        if (Failed(card->SendMessage(pre ? ZREngineName<"preOpenCard">() : ZREngineName<"openCard">())))
            return !proceed();
        if (!proceed())
            return true;
        if (!SendGroupsOpen(this, card, pre, proceed))
            return !proceed();
        return true;
    };
    auto finish = [&](bool result) {
        if (apart)
            savedState.Restore();
        if (restoreLockMessages)
            ZRlockmessages = savedLockMessages;
        return result;
    };

    ZRCard* openedCard = m_currentCard;
    const bool preOpened = sendPhase(true);
    if (!self.IsValid())
        return finish(true);
    if (!preOpened) {
        SetState(false, kZRStackStateOpening | kZRStackStateActivated);
        SyncWindowRect();
        ZRStackLoadWindowShape(this);
        if (m_window != nullptr && ZRscreen != nullptr && IsVisible(false))
            ZRscreen->OpenWindow(m_window, mode <= kZRStackModeSheet);
        UpdateCursor(true);
        return finish(false);
    }
    if (!IsOpenInWindow()) {
        SetState(false, kZRStackStateOpening);
        return finish(true);
    }

    if (IsMenuMode(mode) && (mode != kZRStackModeOption || ZRlookandfeel != 5))
        KeepMenuOnDisplay(rect, mode);
    SyncWindowRect();

    if (m_currentCard == openedCard) {
        if ((mode == kZRStackModeToplevelEditable || mode == kZRStackModeToplevel) && ZRrecentcards != nullptr &&
            !ZRrecentcards->AddRecent(m_currentCard))
            ZRErrorReset();
        UpdateWindowTitle();
    }

    ZRStackLoadWindowShape(this);
    if (IsVisible(false) && m_window != nullptr && ZRscreen != nullptr)
        ZRscreen->OpenWindow(m_window, mode <= kZRStackModeSheet);
    // A new window shows the server's cursor until told: it gets the stack's choice at once, not
    // at the pointer's next move.
    UpdateCursor(true);
    RedrawAll();
    bool opened = sendPhase(false);
    if (!self.IsValid())
        return finish(true);
    SetState(false, kZRStackStateOpening);
    if (!opened)
        return finish(false);

    bool result = true;
    if (IsModalMode(mode)) {
        // Any event, timer or script may close the dialog meanwhile; the mode is looked at on
        // every pass.
        while (self.IsValid() && IsOpenInWindow() && IsModalMode(m_mode) && !ZRquit && !ZRabortall) {
            ZRResetInterfaceState(true);
            if (ZRdeferredwork != 0)
                ZRProcessDeferredWork(kZRDeferredWorkAll);
            if (ZRstacks != nullptr)
                ZRstacks->ApplyPendingUpdates();
            // Without a user interface nobody can close the dialog: when nothing else could act
            // either, the program ends as the main loop would end it.
            if (ZRscreen == nullptr || ZREngineEndIfNothingLeftToDo())
                break;
            ZRscreen->Wait(kModalWaitSeconds, true, true);
            if (ZRscreen->GetModalClosed())
                ZRscreen->SetModalClosed(false);
        }
        if (self.IsValid() && IsOpenInWindow() && IsModalMode(m_mode)) {
            // The engine quits or aborts with the dialog still up: it goes. A quit is no failure of
            // the open; an abort is.
            const bool aborted = ZRabortall || !ZRquit;
            if (aborted)
                ZRexecerrors.AddAtPosition(kErrorModalAborted, 0, 0);
            Close();
            ScheduleDestroyIfUnused();
            result = !aborted;
        }
        if (ZRquit)
            ZRabortall = false;
    }
    return finish(result);
}

void ZRStack::KeepMenuOnDisplay(const ZRRectangle& button, uint32_t mode)
{
    ZRRectangle own = GetRect();
    ZRRectangle display;
    if (!DisplayAt(own.x + own.width / 2, own.y + own.height / 2, &display))
        return;
    const ZRRectangle placed = own;
    const int32_t top = display.y + kMenuMargin;
    const int32_t bottom = Bottom(display) - kMenuMargin;
    if (own.y < top)
        own.y = int16_t(top);
    bool clipped = false;
    if (Bottom(own) > bottom) {
        clipped = true;
        if (int32_t(display.height) - 2 * kMenuMargin < int32_t(own.height)) {
            own.y = int16_t(top);
            own.height = uint16_t(std::max<int32_t>(0, int32_t(display.height) - 2 * kMenuMargin));
        } else {
            own.y = int16_t(bottom - own.height);
        }
    }
    if (own.x < display.x + kMenuMargin)
        own.x = int16_t(display.x + kMenuMargin);
    if (Right(own) > Right(display) - kMenuMargin)
        own.x = int16_t(Right(display) - kMenuMargin - own.width);
    if (clipped && mode != kZRStackModePopup) {
        // Against the button: below it when it lies in the upper half of the display, else above.
        if (button.y < display.y + display.height / 2) {
            int32_t end = Bottom(own);
            own.y = int16_t(Bottom(button));
            own.height = uint16_t(std::max<int32_t>(0, end - own.y));
        } else {
            own.height = uint16_t(std::max<int32_t>(0, std::min<int32_t>(own.height, button.y - top)));
            own.y = int16_t(std::max<int32_t>(top, button.y - own.height));
        }
    }
    if (mode == kZRStackModeCascade && own.x != placed.x) {
        ZRObject::SetRect(own);
        const int16_t keptTop = own.y;
        PositionRelativeTo(ZRRectangleOffset(button, 4, -4), kZRObjectPlaceLeftOf, kZRObjectPlaceAlignTop);
        own = GetRect();
        own.y =
            clipped ? int16_t(button.y >= display.y + display.height / 2 ? Bottom(button) + 2 : button.y - 2) : keptTop;
    }
    ZRObject::SetRect(own);
    SetSizeLimits(m_minWidth, own.height, m_maxWidth, own.height);
}

void ZRStack::SetRect(const ZRRectangle& rect)
{
    const bool changed = !(rect == GetRect());
    ZRObject::SetRect(rect);
    if (changed && IsOpenInWindow())
        SyncWindowRect(true);
    else if (changed)
        UpdateView(false);
}

void ZRStack::SyncWindowRect(bool deferWhenLocked)
{
    UpdateView(false);
    SetViewRect(m_viewRect, !deferWhenLocked);
    RedrawAll();
}

void ZRStack::Close()
{
    if (!IsOpenInWindow()) {
        // Opened without a window (loading, creating): only counted.
        ZRObject::Close();
        return;
    }
    ZRRedrawLockScreen();
    // A menu opens again with its first item at the top, and stops scrolling as it closes.
    if (m_menuScrollState != 0 && ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
    m_menuScrollState = 0;
    if (m_menuScrollOffset != 0)
        ScrollMenuBy(int16_t(-m_menuScrollOffset), false);
    if (IsMenuMode(m_mode) && m_menuFullHeight != 0 && GetRect().height != m_menuFullHeight) {
        ZRRectangle own = GetRect();
        own.height = m_menuFullHeight;
        ZRObject::SetRect(own);
        SetSizeLimits(m_minWidth, m_menuFullHeight, m_maxWidth, m_menuFullHeight);
    }
    if (GetState(kZRStackStateClosing)) {
        SetState(false, kZRStackStateClosing);
        ZRRedrawUnlockScreen();
        return;
    }
    StopEditingGroup();
    SetState(true, kZRStackStateClosing);

    ZRObjectHandle self(this);
    if (ZRCard* card = m_currentCard) {
        ZRObjectHandle cardHandle(card);
        auto present = [&]() { return self.IsValid() && cardHandle.IsValid(); };
        for (const ZRObjectHandle& handle : ZRStackCardGroups(this, card, false))
            if (AsGroup(handle) != nullptr)
                AsGroup(handle)->SendCloseControl();
        if (present())
            card->SendMessage(ZREngineName<"closeCard">());
        if (present()) {
            for (const ZRObjectHandle& handle : ZRStackCardGroups(this, card, true)) {
                if (AsGroup(handle) != nullptr)
                    AsGroup(handle)->SendCloseControl();
                if (AsGroup(handle) != nullptr && present())
                    SendWithGroupId(card, ZREngineName<"closeBackground">(), AsGroup(handle));
            }
        }
        if (present())
            card->SendMessage(ZREngineName<"closeStack">());
    }
    if (!self.IsValid())
        return;

    SetState(false, kZRStackStateSuspended);
    if (m_currentCard != nullptr)
        m_currentCard->Close();
    if (IsIconified()) {
        SetState(false, kZRStackStateIconified);
        if (ZRiconifiedstackcount > 0)
            --ZRiconifiedstackcount;
    }
    if (ZRmousestack.Refers(this))
        ZRmousestack.Clear();
    if (ZRclickstack.Refers(this))
        ZRclickstack.Clear();
    if (ZRfocusedstack.Refers(this))
        ZRfocusedstack.Clear();
    if (ZRstacks != nullptr)
        ZRstacks->Remove(this);
    ZRObjectPopupMenuStackClosed(this);

    const ZRStackWindowMode mode = m_mode;
    m_mode = kZRStackModeClosed;
    if (m_window != nullptr && !GetState(kZRStackStateWindowBorrowed) && ZRscreen != nullptr) {
        ZRscreen->CloseWindow(m_window);
        if (IsModalMode(mode))
            ZRscreen->SetModalClosed(true);
        if (GetFlag(kZRStackFlagDestroyWindow) && !(ZRdispatcher != nullptr && ZRdispatcher->GetStacks() == this)) {
            LayerDetach();
            OnWindowDetached();
            ZRscreen->DestroyWindow(&m_window);
            SetState(false, kZRStackStateMovedByUser);
        }
    }
    ZRObject::Close();
    SetState(false, kZRStackStateClosing | kZRStackStateActivated);
    ZRRedrawUnlockScreen();
}

void ZRStack::FocusIn()
{
    if (GetOpenCount() == 0 || GetState(kZRStackStateClosing))
        return;
    if (ZRstacks != nullptr)
        ZRstacks->Restack(this);
    ZRfocusedstack.Assign(this);
    if ((m_mode == kZRStackModeToplevelEditable || m_mode == kZRStackModeToplevel) && !IsEditingGroup() &&
        m_currentCard != nullptr && ZRrecentcards != nullptr && !ZRrecentcards->AddRecent(m_currentCard))
        ZRErrorReset();
    if (GetState(kZRStackStateSuspended)) {
        ZRObjectHandle self(this);
        if (m_currentCard != nullptr)
            m_currentCard->SendMessage(ZREngineName<"resumeStack">());
        // A handler that gave the focus to another stack has the last word.
        if (!self.IsValid() || !ZRfocusedstack.Refers(this))
            return;
        SetState(false, kZRStackStateSuspended);
    }
    if (GetState(kZRStackStateActivated))
        return;
    SetState(true, kZRStackStateActivated);
    UpdateMenubar();
    if (m_currentCard != nullptr && GetEffectiveTool(*this) == kZRToolBrowse)
        m_currentCard->FocusIn();
}

uint32_t ZRStack::GetEffectiveTool(const ZRObject& object) const
{
    if (ZRtool == kZRToolHelp)
        return ZRtool;
    if (GetMode() != kZRStackModeToplevelEditable)
        return kZRToolBrowse;
    if (ZRtool == kZRToolPointer && !object.IsSelectable(false))
        return kZRToolBrowse;
    return ZRtool;
}

void ZRStack::FocusOut()
{
    if (!GetState(kZRStackStateActivated))
        return;
    if (ZRfocusedstack.Refers(this))
        ZRfocusedstack.Clear();
    SetState(false, kZRStackStateActivated);
    if (GetOpenCount() == 0 || GetState(kZRStackStateClosing))
        return;
    ZRObjectHandle self(this);
    ZRCard* card = m_currentCard;
    const ZRObjectHandle heldCard(card);
    if (card != nullptr)
        card->SendMessage(ZREngineName<"suspendStack">());
    if (!self.IsValid() || ZRfocusedstack.Refers(this))
        return;
    SetState(true, kZRStackStateSuspended);
    // Unless the stack took the focus back meanwhile, its card gives the focus up.
    if (heldCard.IsValid() && card == m_currentCard)
        card->FocusOut();
}

void ZRStack::Iconify()
{
    if (IsIconified() || !IsOpenInWindow())
        return;
    ZRTooltipClose();
    SetState(true, kZRStackStateIconified);
    ++ZRiconifiedstackcount;
    if (ZRstacks != nullptr)
        ZRstacks->Restack(nullptr);
    if (m_currentCard != nullptr)
        m_currentCard->SendMessage(ZREngineName<"iconifyStack">());
}

void ZRStack::ActivateWindow()
{
    if (m_window == nullptr || ZRscreen == nullptr || !IsOpenInWindow())
        return;
    ZRscreen->RaiseWindow(m_window);
    ZRscreen->SetInputFocus(m_window);
}

void ZRStack::Uniconify()
{
    if (!IsIconified())
        return;
    SetState(false, kZRStackStateIconified);
    if (ZRiconifiedstackcount > 0)
        --ZRiconifiedstackcount;
    if (ZRstacks != nullptr)
        ZRstacks->Restack(this);
    ZRObjectHandle self(this);
    if (m_currentCard != nullptr)
        m_currentCard->SendMessage(ZREngineName<"uniconifyStack">());
    if (!self.IsValid())
        return;
    UpdateWindowTitle();
    // The cursor may have changed while the window was away.
    UpdateCursor(true);
}

void ZRStack::ScheduleDestroyIfUnused()
{
    ZRStack* main = this;
    while (ZRdispatcher != nullptr && !ZRdispatcher->IsMainStack(main) && !ZRdispatcher->IsEngineStack(main)) {
        ZRObject* parent = main->GetParent();
        if (parent == nullptr || parent->GetType() != kZRObjectTypeStack)
            break;
        main = static_cast<ZRStack*>(parent);
    }
    if (main->IsOpenInWindow() || (ZRdispatcher != nullptr && ZRdispatcher->GetStacks() == main) ||
        !main->GetFlag(kZRStackFlagDestroyStack) || ZRtodestroy == nullptr)
        return;
    bool substackOpen = false;
    ZRRingForEach(main->m_substacks, [&](ZRStack* substack) {
        substackOpen = substack->IsOpenInWindow();
        return !substackOpen;
    });
    if (substackOpen)
        return;
    ZRtodestroy->Remove(main);
    ZRtodestroy->Add(main);
}

bool ZRStack::CopyWindowTitle(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> name;
    if (!GetNameProperty(kZRPropertyShortName, 0, name.Out()))
        return false;
    const bool labelled = m_label != nullptr && !ZRStringIsEmpty(m_label);
    ZRStringRef base = labelled ? m_label : name.Get();
    if (m_editedGroup != nullptr) {
        ZRAutoRef<ZRStringRef> group;
        return m_editedGroup->GetNameProperty(kZRPropertyShortName, 0, group.Out()) &&
               ZRStringFormat(out, "%@ (%s \"%@\")", base, "background", group.Get());
    }
    uint32_t cards = 0, number = 0;
    ZRRingForEach(m_cards, [&](ZRCard* card) {
        if (CardPassesFilter(card)) {
            ++cards;
            if (card == m_currentCard)
                number = cards;
        }
        return true;
    });
    if (!labelled && m_mode == kZRStackModeToplevelEditable && ZRdispatcher != nullptr &&
        ZRdispatcher->AllowsEditing(true)) {
        if (cards <= 1)
            return ZRStringFormat(out, "%@ *", base);
        return ZRStringFormat(out, "%@ (%d) *", base, int(number));
    }
    if (labelled)
        return ZRStringCopy(m_label, out);
    if (m_mode == kZRStackModeToplevel && cards > 1)
        return ZRStringFormat(out, "%@ (%d)", base, int(number));
    return ZRStringCopy(name.Get(), out);
}

void ZRStack::ApplyPendingUpdates()
{
    if (!ZRRedrawIsScreenLocked() && ZRRedrawCanUpdateScreen())
        ApplyPendingWindowRect();
    if (GetState(kZRStackStateTitleDirty))
        UpdateWindowTitle();
    // A blend level set while the screen is locked waits, so that a visual effect can fade to it.
    if (m_window != nullptr && ZRscreen != nullptr && !ZRRedrawIsScreenLocked() && IsOpenInWindow()) {
        const uint8_t alpha = uint8_t(GetOpacity() * 255 / 100);
        if (ZRscreen->GetWindowOpacity(m_window) != alpha)
            ZRscreen->SetWindowOpacity(m_window, alpha);
    }
    if (!ZRRectangleIsEmpty(m_dirtyRect) && !ZRRedrawIsScreenLocked() && ZRRedrawCanUpdateScreen())
        RedrawWindow();
}

void ZRStack::UpdateWindowTitle()
{
    SetState(false, kZRStackStateTitleDirty);
    if (!IsOpenInWindow() || m_window == nullptr || ZRscreen == nullptr || GetName() == nullptr)
        return;
    ZRAutoRef<ZRStringRef> title;
    if (!CopyWindowTitle(title.Out())) {
        ZRErrorReset();  // out of memory: the old title stays
        return;
    }
    ZRStringRef shown = ZRscreen->GetWindowTitle(m_window);
    if (shown == nullptr || !ZRStringIsEqualTo(shown, title.Get(), kZRStringOptionExact))
        ZRscreen->SetWindowTitle(m_window, title.Get());
}

void ZRStack::SetScaleFactor(float scale)
{
    if (!(scale > 0.0f) || !std::isfinite(scale) || scale == m_scaleFactor)
        return;
    m_scaleFactor = scale;
    RedrawAll();
    // The device pixels moved under the native views.
    LayerSyncGeometry();
}
