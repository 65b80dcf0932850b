// Going to cards, finding and marking, pushing and popping cards, and saving stacks, over the
// stacks' own operations.
#include "library/card_navigation.h"

#include <cmath>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/data.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "controls/group.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "library/interface_values.h"
#include "storage/io_handle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "library/stack_windows.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

namespace {

// Null both when there is no default stack and when the object held there is not really a ZRStack,
// so callers test the result before use.
ZRStack* DefaultStack()
{
    ZRObject* object = ZRdefaultstack.Get();
    return dynamic_cast<ZRStack*>(object);  // a stand-in object may claim the kind
}

// Looks only at the card's direct parent, and gives null when that is missing or is not a stack.
// The card itself must not be null; callers check it first.
ZRStack* StackOf(ZRCard* card)
{
    ZRObject* parent = card->GetParent();
    return parent != nullptr && parent->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(parent) : nullptr;
}

// The save commands below all end here and differ only in path and version. A null path is passed
// on by those that name no file.
void SaveStack(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path, int32_t version)
{
    // Cleared ahead of the access check, so the result of an earlier command does not linger even
    // when disk access is refused.
    ZRExecContextClearResult(&ctxt);
    if (ZRSecurityEnsureCanAccessDisk(&ctxt))
        stack->SaveStackFile(path, version);
}

// The version a format text names; false with 632 raised when it names none.
bool FormatVersion(ZRExecContext& ctxt, ZRStringRef format, int32_t* out)
{
    uint32_t version = 0;
    kZRPropertyCustomStackFileVersion.parse(ctxt, format, &version);
    // The parser reports a bad format through the context's status, so the status is what decides
    // here.
    if (ctxt.GetStatus() == kZRExecStatusError)
        return false;
    *out = int32_t(version);
    // The out value is written only on success. Callers leave their variable uninitialised and
    // read it only after true.
    return true;
}

// Passed to SaveStackFile in place of a version number by the two newest-version commands.
constexpr int32_t kNewestVersion = -1;

// Whether the file at path reads as a stack, binary or script-only (read into a stack that is
// then dropped).
bool FileHoldsStack(ZRStringRef path)
{
    // The start pointer below points into this data, so it has to stay in scope until the second
    // parse has run.
    ZRAutoRef<ZRDataRef> bytes;
    if (ZRdispatcher == nullptr || !ZRSFileGetContents(path, bytes.Out())) {
        // An unreadable file is simply a no, so the pending error is dropped rather than left for
        // the caller.
        ZRErrorReset();
        return false;
    }
    const uint8_t* start = ZRDataGetBytePtr(bytes.Get());
    const uint32_t length = ZRDataGetLength(bytes.Get());
    ZRStack* read = nullptr;
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(start, length);
    const char* error = nullptr;
    if (stream != nullptr && ZRdispatcher->ReadStack(nullptr, stream, ZRdispatcher, &read, &error) != 0)
        read = nullptr;
    ZRIOHandleRelease(&stream);
    // The binary reader goes first; the script-only parser gets the same bytes only when that
    // yields no stack. Either failure sets the pointer back to null, so a half-made result is not
    // mistaken for a stack.
    if (read == nullptr && !ZRdispatcher->ParseScriptOnlyStack(start, length, &read))
        read = nullptr;
    // A binary attempt that failed may have left an error even though the script-only one
    // succeeded.
    ZRErrorReset();
    if (read == nullptr)
        return false;
    ZRdispatcher->DestroyStack(read, true);
    return true;
}

}  // namespace

// The work runs in three stages: find the window, place and parent; change card and open with
// tracing off; then settle the default stack and the status. Closing and card changes run script
// handlers, which may delete the objects in use, so the handles are tested again after such calls.
void ZRInterfaceGoCard(ZRExecContext& ctxt, ZRCard* card, ZRStringRef window, uint32_t mode, bool thisWindow,
                       uint32_t visibility)
{
    constexpr ZRScriptErrorCode kErrorGoWindow = 229;
    constexpr ZRScriptErrorCode kErrorGoMenu = 230;
    ZRStack* stack = card != nullptr ? StackOf(card) : nullptr;
    // A missing card is reported in the result, not as a script error, and only when the result is
    // clear, so an earlier message survives.
    if (stack == nullptr) {
        if (ZRresult != nullptr && ZRresult->IsClear())
            ZRExecContextSetResultToCString(&ctxt, "No such card");
        return;
    }
    // The stack is kept alive by its owner; the card may go in a handler of the change.
    ZRObjectHandle kept(stack);
    const ZRObjectHandle target(card);
    ZRStack* parent = nullptr;
    ZRRectangle rect;
    ZRObject* handlerObject = ctxt.GetObject();
    if (mode >= kZRStackModePulldown && mode <= kZRStackModeOption) {
        if (handlerObject == nullptr || handlerObject->GetType() != kZRObjectTypeButton) {
            ctxt.ThrowError(kErrorGoMenu);
            return;
        }
        // The button's rectangle is relative to its stack, so the stack's position is added. A
        // button at 20,30 in a stack at 100,200 gives 120,230.
        rect = handlerObject->GetRect();
        ZRObjectHandle buttonStack = handlerObject->GetStack();
        if (ZRObject* owner = buttonStack.Get())
            rect = ZRRectangleOffset(rect, owner->GetRect().x, owner->GetRect().y);
    } else {
        ZRObjectHandle handlerStack = handlerObject != nullptr ? handlerObject->GetStack() : ZRObjectHandle();
        auto* own = dynamic_cast<ZRStack*>(handlerStack.Get());
        // The stack of the running handler serves as parent only while it is open in a window;
        // otherwise the parent is looked up from the target stack.
        parent = own != nullptr && own->IsOpenInWindow() ? own : ZRInterfaceGetModeParentStack(stack);
        rect = parent->GetRect();
    }
    // The stack's style picks the mode only when the caller asked for the stack's own mode and no
    // window is to be taken over. Style 1, for instance, gives mode 3.
    if (mode == kZRStackModeOwn && stack->GetStyle() != 0 && window == nullptr && !thisWindow)
        mode = stack->GetStyle() + 2;
    // The stack a sheet or drawer belongs to may go with the handlers of the change.
    const ZRObjectHandle heldParent(parent);

    // Has to be read before SetRect below, since the resize message compares the old size with the
    // new one.
    const ZRRectangle before = stack->GetRect();
    ZRStack* replaced = nullptr;
    if (window != nullptr || thisWindow) {
        ZRStack* old = nullptr;
        // This flag wins over a window name, which is then not looked up. A name is searched for
        // from the handler's stack, or from the default stack when there is none.
        if (thisWindow) {
            old = DefaultStack();
        } else {
            ZRObjectHandle handlerStack = handlerObject != nullptr ? handlerObject->GetStack() : ZRObjectHandle();
            auto* from = dynamic_cast<ZRStack*>(handlerStack.Get());
            if (from == nullptr)
                from = DefaultStack();
            old = from != nullptr ? from->FindStackByString(window) : nullptr;
        }
        if (old == nullptr || !old->IsOpenInWindow()) {
            ctxt.ThrowError(kErrorGoWindow);
            return;
        }
        // A stack already in the wanted window just changes card there: nothing is marked as
        // replaced, so nothing is closed.
        if (old != stack) {
            // The stack takes over the other's window: its place, size and mode.
            if (old->GetMode() == kZRStackModeModal || old->GetMode() == kZRStackModeSheet) {
                ctxt.ThrowError(kErrorGoWindow);
                return;
            }
            // Overrides whatever mode the caller passed, so the new stack opens the way the old
            // one was open.
            mode = old->GetMode();
            rect = old->GetRect();
            stack->SetRect(rect);
            replaced = old;
        }
    } else if (mode >= kZRStackModeModeless && mode != kZRStackModeOwn) {
        ZRlockscreen = 0;
    }
    // A sheet or drawer needs another stack to hang from, as when a handler in a stack asks to
    // open that same stack as a sheet.
    if (stack == parent && (mode == kZRStackModeSheet || mode == kZRStackModeDrawer)) {
        ctxt.ThrowError(kErrorGoWindow);
        return;
    }

    // A menu belongs to the button that runs the command: it tracks the menu until it closes.
    const bool menu = mode >= kZRStackModePulldown && mode <= kZRStackModeOption;
    if (menu && !handlerObject->OpenPopupMenu(stack)) {
        ctxt.ThrowError(kErrorGoMenu);
        return;
    }
    // Empty unless a menu is being opened, which switches off the clean-up below. As a handle it
    // also tells when a handler deleted the button.
    const ZRObjectHandle tracker(menu ? handlerObject : nullptr);

    // Nothing returns between here and the line that restores tracing. An early return added in
    // between would leave tracing off.
    const bool tracing = ZRtrace;
    ZRtrace = false;
    // Zero leaves visibility alone, 1 shows the stack and any other value hides it. An existing
    // window is closed before the flag changes.
    if (visibility != 0) {
        if (stack->GetWindow() != nullptr && ZRscreen != nullptr)
            ZRscreen->CloseWindow(stack->GetWindow());
        stack->SetFlag(visibility == 1, kZRObjectFlagVisible);
    }
    // The window goes over to the new stack: the old one is told it closes.
    if (replaced != nullptr)
        replaced->Close();
    // A handler of that closing may have deleted the stack or the card: the go ends there, as when
    // a handler of the card change goes elsewhere.
    const bool gone = !kept.IsValid() || !target.IsValid();
    // A deleted stack or card counts as opened, so the go ends without an error. Only a card
    // change that fails turns this false.
    bool opened = gone || stack->SetCurrentCard(card, true, true);
    bool parentGone = false;
    if (opened && !gone && kept.IsValid()) {
        ZRStack* windowParent = mode == kZRStackModeSheet || mode == kZRStackModeDrawer ? parent : nullptr;
        // The parent pointer may dangle once handlers have run, so its handle is asked before the
        // pointer is used. A lost parent skips the opening and raises the window error at the end.
        parentGone = windowParent != nullptr && !heldParent.IsValid();
        opened = !parentGone && stack->OpenWithMode(rect, mode, windowParent, 0, 0);
    }
    // Sent only on a takeover that changed the size. A 400 by 300 stack that now fills a 640 by
    // 480 window gets the parameters 640, 480, 400, 300: new size first, then old.
    if (replaced != nullptr && !gone && kept.IsValid() && stack->GetCurrentCard() != nullptr &&
        (before.width != stack->GetRect().width || before.height != stack->GetRect().height)) {
        ZRParameter width, height, oldWidth, oldHeight;
        width.SetReal(stack->GetRect().width);
        height.SetReal(stack->GetRect().height);
        oldWidth.SetReal(before.width);
        oldHeight.SetReal(before.height);
        width.m_next = &height;
        height.m_next = &oldWidth;
        oldWidth.m_next = &oldHeight;
        stack->GetCurrentCard()->SendMessage(ZREngineName<"resizeStack">(), &width);
        // The parameters are locals chained by pointer, so the chain is undone before they go out
        // of scope.
        width.m_next = height.m_next = oldWidth.m_next = nullptr;
    }
    ZRtrace = tracing;
    // A menu that did not open leaves nothing to track.
    if (tracker.IsValid() && tracker.Get()->IsTrackingPopupMenu() && !(kept.IsValid() && stack->IsOpenInWindow()))
        tracker.Get()->CloseMenu(false, true);
    // Only the two top-level modes move the default stack. The mode is read after opening, since
    // the requested one may have been the stack's own.
    if (!gone && kept.IsValid() &&
        (stack->GetMode() == kZRStackModeToplevelEditable || stack->GetMode() == kZRStackModeToplevel))
        ZRdefaultstack.Assign(stack);
    // A quit asked for during the go unwinds to the top without an error status, unless everything
    // is being aborted.
    if (ZRquit && !ZRabortall) {
        ZRexittotop = true;
        return;
    }
    if (parentGone)
        ctxt.ThrowError(kErrorGoWindow);
    else if (!opened || ZRabortall)
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRInterfaceExecGoCardAsMode(ZRExecContext& ctxt, ZRCard* card, uint32_t mode, uint32_t visibility,
                                 bool thisWindow)
{
    // With no window name, the flag alone decides whether the default stack's window is taken
    // over.
    ZRInterfaceGoCard(ctxt, card, nullptr, mode, thisWindow, visibility);
}

void ZRInterfaceExecGoCardInWindow(ZRExecContext& ctxt, ZRCard* card, ZRStringRef window, uint32_t visibility,
                                   bool thisWindow)
{
    // The 3 gives way to the old window's mode when another stack's window is taken over.
    ZRInterfaceGoCard(ctxt, card, window, 3, thisWindow, visibility);
}

void ZRInterfaceExecGoHome(ZRExecContext& ctxt, ZRCard* card)
{
    ZRStack* home = card != nullptr ? StackOf(card) : nullptr;
    ZRStack* current = DefaultStack();
    // The closing's handlers may delete the card to go to: the go ends there.
    const ZRObjectHandle target(card);
    // The default stack is closed first, unless it is the one holding the home card. A null card
    // leaves home null, so nothing is closed for it.
    if (home != nullptr && current != nullptr && current != home)
        ZRInterfaceExecCloseStack(ctxt, current);
    // The null test lets a missing card through to the go, which reports it in the result.
    if (card != nullptr && !target.IsValid())
        return;
    ZRInterfaceGoCard(ctxt, card, nullptr, 0, false, 0);
}

void ZRInterfaceExecGoRecentCard(ZRExecContext& ctxt)
{
    (void)ctxt;
    // One step back, the same move as going back with a count of 1.
    if (ZRrecentcards != nullptr)
        ZRrecentcards->Move(-1);
}

void ZRInterfaceExecPushCard(ZRExecContext& ctxt, ZRCard* card)
{
    constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;
    // A null card or an absent history is passed over quietly; only a push that fails raises an
    // error.
    if (card != nullptr && ZRpushedcards != nullptr && !ZRpushedcards->Push(card))
        ctxt.ThrowError(kErrorOutOfMemory);
}

void ZRInterfaceExecPushCurrentCard(ZRExecContext& ctxt)
{
    ZRStack* stack = DefaultStack();
    // Without a default stack a null card is passed, which the push ignores.
    ZRInterfaceExecPushCard(ctxt, stack != nullptr ? stack->GetCurrentCard() : nullptr);
}

void ZRInterfaceExecPushRecentCard(ZRExecContext& ctxt)
{
    ZRInterfaceExecPushCard(ctxt, ZRrecentcards != nullptr ? ZRrecentcards->GetRelative(-1) : nullptr);
}

void ZRInterfaceExecPopCard(ZRExecContext& ctxt)
{
    ZRCard* card = ZRpushedcards != nullptr ? ZRpushedcards->Pop() : nullptr;
    ZRStack* stack = card != nullptr ? StackOf(card) : nullptr;
    // An empty history, or a popped card that has no stack, ends the command without an error.
    if (stack == nullptr)
        return;
    // Set before the card changes, so handlers run by the change already see this stack as the
    // default. The general go sets it only after opening.
    ZRdefaultstack.Assign(stack);
    // Going back is not a step to trace.
    const bool tracing = ZRtrace;
    ZRtrace = false;
    ZRObjectHandle kept(stack);
    bool changed = stack->SetCurrentCard(card, true, true);
    // If a handler deletes the stack after a successful change, opening is skipped and no error is
    // set.
    if (changed && kept.IsValid())
        changed = stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0);
    ZRtrace = tracing;
    if (!changed)
        ctxt.SetStatus(kZRExecStatusError);
}

// Takes the card off the history without going to it and hands its long id to the caller, or the
// empty string when there was nothing to pop.
bool ZRInterfaceExecPopCardInto(ZRExecContext& ctxt, ZRStringRef* out)
{
    (void)ctxt;
    ZRCard* card = ZRpushedcards != nullptr ? ZRpushedcards->Pop() : nullptr;
    if (card == nullptr)
        return ZRStringCopy(kZREmptyString, out);
    return card->GetNameProperty(kZRPropertyLongId, 0, out);
}

void ZRInterfaceExecGoBackOrForth(ZRExecContext& ctxt, bool forth, double count)
{
    (void)ctxt;
    if (ZRrecentcards == nullptr)
        return;
    // Truncated, and kept within what the history can hold; a count that is no number moves
    // nowhere.
    double clamped = std::isnan(count) ? 0 : count > 1e6 ? 1e6 : count < -1e6 ? -1e6 : count;
    // The clamping comes first because converting a double outside the range of int32_t is
    // undefined. A count of 2.9 becomes 2 steps, and going forth by -3 moves three back.
    auto steps = int32_t(clamped);
    ZRrecentcards->Move(forth ? steps : -steps);
}

void ZRInterfaceExecGoStartOrFinish(ZRExecContext& ctxt, bool start)
{
    (void)ctxt;
    if (ZRrecentcards != nullptr)
        ZRrecentcards->GoToEnd(start);
}

void ZRInterfaceExecFind(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* field)
{
    if (ZRStack* stack = DefaultStack())
        stack->FindText(ctxt, mode, text, field);
}

// Works on the card it is given, with no fallback to the current card, so the card must not be
// null.
void ZRInterfaceExecMarkCard(ZRExecContext& ctxt, ZRCard* card, bool mark)
{
    (void)ctxt;
    card->SetMarked(mark);
}

void ZRInterfaceExecMarkCardsWhere(ZRExecContext& ctxt, ZRExpression* condition, bool mark)
{
    if (ZRStack* stack = DefaultStack())
        stack->MarkCards(ctxt, condition, mark);
}

void ZRInterfaceExecMarkAllCards(ZRExecContext& ctxt, bool mark)
{
    // The null takes the place of the condition that marking by expression passes.
    if (ZRStack* stack = DefaultStack())
        stack->MarkCards(ctxt, nullptr, mark);
}

void ZRInterfaceExecMarkCardsFinding(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* field,
                                     bool mark)
{
    if (ZRStack* stack = DefaultStack())
        stack->MarkCardsByFind(ctxt, mode, text, field, mark);
}

// The checks and the making of the name all come before the clone, so a failure in them leaves no
// new card behind.
void ZRInterfaceExecCreateCard(ZRExecContext& ctxt, ZRStringRef name, ZRStack* stack, bool invisible)
{
    (void)invisible;  // cards have no visibility of their own
    constexpr ZRScriptErrorCode kErrorCantModify = 134;
    // A null stack means the default stack; with neither, the command raises an error.
    if (stack == nullptr && (stack = DefaultStack()) == nullptr) {
        ctxt.ThrowError(kErrorCantModify);
        return;
    }
    if (stack->IsCantModify()) {
        ctxt.ThrowError(kErrorCantModify);
        return;
    }
    stack->StopEditingGroup();
    if (stack->EnsureCurrentCard() == nullptr) {
        ctxt.ThrowError(kErrorCantModify);
        return;
    }
    ZRAutoRef<ZRNameRef> cardName;
    if (name != nullptr && !ZRNameCreate(name, cardName.Out())) {
        ctxt.ThrowError(kErrorCantModify);
        return;
    }
    // Stands in as the source of the clone when there is no template card. It is a local and goes
    // away on return, while the clone lives on in the stack.
    ZRCard fallback;
    ZRCard* card = (ZRtemplatecard != nullptr ? ZRtemplatecard : &fallback)->Clone(true, false, stack);
    if (card == nullptr) {
        if (ZRErrorIsPending())
            ctxt.ThrowError(kErrorCantModify);
        return;  // else its own messages deleted it
    }
    if (cardName.Get() != nullptr)
        card->SetName(cardName.Get());
    // Read after the name is set. The card exists by now, so failing to build its id or to store
    // it in the it variable is dropped and does not fail the command.
    ZRAutoRef<ZRStringRef> id;
    if (!card->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()))
        ZRErrorReset();
}

void ZRInterfaceExecRevert(ZRExecContext& ctxt)
{
    ZRInterfaceExecRevertStack(ctxt, dynamic_cast<ZRStack*>(ZRtopstack.Get()));
}

// Mode and place are noted first, the file is tried out next, and only then is the stack deleted
// and looked up again by its path. The tests must stay ahead of the deletion, which this code
// cannot undo.
void ZRInterfaceExecRevertStack(ZRExecContext& ctxt, ZRStack* stack)
{
    constexpr ZRScriptErrorCode kErrorRevertHome = 512;
    if (stack == nullptr)
        return;
    // Taken from the stack passed in, before the switch to its main stack. An iconified stack is
    // noted as opening in its own mode.
    const uint32_t mode = stack->IsIconified() ? kZRStackModeOwn : stack->GetMode();
    const ZRRectangle rect = stack->GetRect();
    if ((stack = stack->GetMainStack()) == nullptr)
        return;
    if (ZRhomestack.Refers(stack)) {
        ctxt.ThrowError(kErrorRevertHome);
        return;
    }
    // Dropping a stack that has no file, or whose file no longer reads as a stack, would lose
    // it: there is nothing to read back.
    if (stack->GetFileName() == nullptr || ZRStringIsEmpty(stack->GetFileName()))
        return;
    // Retained here because the path is needed after the deletion, when the stack's own file name
    // can no longer be relied on.
    const ZRAutoRef<ZRStringRef> path = ZRAutoRetain(stack->GetFileName());
    if (!FileHoldsStack(path.Get())) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (!stack->Delete(false)) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (ZRtodestroy != nullptr)
        ZRtodestroy->Remove(stack);
    // The old stack is not touched after this; the lookup below goes by path alone.
    stack->DetachPool(false);
    if (ZRdispatcher == nullptr)
        return;
    // The stack read again opens as the old one was: in its window mode, in its place.
    ZRObject* found = ZRdispatcher->FindStack(path.Get());
    // A stack that was closed is not opened again, and a lookup that finds no stack sets no error.
    // Only a failed opening does.
    if (auto* reread = dynamic_cast<ZRStack*>(found); reread != nullptr && mode != kZRStackModeClosed &&
                                                        !reread->OpenWithMode(rect, mode, nullptr, 0, 0))
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRInterfaceExecCompact(ZRExecContext&, ZRStack* stack)
{
    stack->NotifyControlsRecursive();
}

void ZRInterfaceExecSaveStack(ZRExecContext& ctxt, ZRStack* stack)
{
    // Uses the version held in the global setting, and names no path.
    SaveStack(ctxt, stack, nullptr, int32_t(ZRstackfileversion));
}

void ZRInterfaceExecSaveStackWithVersion(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef format)
{
    int32_t version;
    // A format that names no version stops here, before the result is cleared or anything is
    // written.
    if (FormatVersion(ctxt, format, &version))
        SaveStack(ctxt, stack, nullptr, version);
}

void ZRInterfaceExecSaveStackWithNewestVersion(ZRExecContext& ctxt, ZRStack* stack)
{
    SaveStack(ctxt, stack, nullptr, kNewestVersion);
}

void ZRInterfaceExecSaveStackAs(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path)
{
    SaveStack(ctxt, stack, path, int32_t(ZRstackfileversion));
}

void ZRInterfaceExecSaveStackAsWithVersion(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path, ZRStringRef format)
{
    int32_t version;
    if (FormatVersion(ctxt, format, &version))
        SaveStack(ctxt, stack, path, version);
}

void ZRInterfaceExecSaveStackAsWithNewestVersion(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path)
{
    SaveStack(ctxt, stack, path, kNewestVersion);
}

void ZRInterfaceExecRemoveGroup(ZRExecContext& ctxt, ZRGroup* group, ZRCard* card)
{
    constexpr ZRScriptErrorCode kErrorNestedGroup = 721;
    // A group inside another group is refused; only one whose parent is not a group can be taken
    // off the card.
    ZRObject* owner = group->GetParent();
    if (owner != nullptr && owner->GetType() == kZRObjectTypeGroup) {
        ctxt.ThrowError(kErrorNestedGroup);
        return;
    }
    card->RemoveObject(group);
}
