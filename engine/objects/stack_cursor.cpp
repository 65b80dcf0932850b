// The cursor a stack shows: chosen by the tool, overridden by the busy and the script's cursor,
// and told to the window only when it changes.
#include "objects/stack_cursor.h"

#include "exec/interface_state.h"
#include "controls/control.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/list_node.h"
#include "objects/stack.h"
#include "runtime/cursor.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// Picks the cursor for a stack's window and keeps the script and default cursor settings that feed
// the choice. ChooseCursor decides from the tool and settings, and SetCursor lets the busy or
// script cursor override that, then tells the window. The settings are shared by all stacks, while
// each stack remembers in m_cursor what it last showed. A cursor being replaced is therefore freed
// only after the settings and the stacks showing it have moved to another.
ZRCursor* ZRcursor = nullptr;
uint32_t ZRcursorid = 0;
ZRCursor* ZRdefaultcursor = nullptr;
uint32_t ZRdefaultcursorid = 0;
// Counts the holds by HoldCursor across all stacks; while it is not 0 the I-beam replaces the
// default cursor.
uint32_t ZRtemporarycursors = 0;

namespace {

constexpr uint32_t kToolBrush = 2;
constexpr uint32_t kToolBucket = 3;
constexpr uint32_t kToolDropper = 6;
constexpr uint32_t kToolEraser = 7;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPencil = 15;
constexpr uint32_t kToolPointer = 16;
constexpr uint32_t kToolBrowser = 23;
constexpr uint32_t kToolSpray = 25;
constexpr uint32_t kToolLast = 26;

ZRCursor* Standard(uint32_t index)
{
    return ZRscreen != nullptr ? ZRscreen->GetStandardCursor(index) : nullptr;
}

// A cursor of a setting that is not the screen's own.
void FreeOwned(ZRCursor* cursor)
{
    if (cursor != nullptr && ZRscreen != nullptr && !ZRscreen->IsStandardCursor(cursor))
        ZRscreen->FreeCursor(cursor);
}

// A stack showing a cursor about to be freed shows its choice again (the setting changed first).
void ForgetEverywhere(ZRCursor* cursor)
{
    if (cursor == nullptr || ZRdispatcher == nullptr)
        return;
    ZRdispatcher->ForEachStack(
        [](ZRStack* stack, void* data) {
            if (stack->GetCursor() == data)
                stack->UpdateCursor(true);
            return true;
        },
        cursor);
}

void Replace(ZRCursor*& setting, ZRCursor* cursor)
{
    // Setting the same cursor again must do nothing, or the code below would free the one still in
    // use.
    if (setting == cursor)
        return;
    ZRCursor* old = setting;
    // The new value is stored before the stacks choose again, otherwise they could pick the old
    // cursor just before it is freed.
    setting = cursor;
    if (old != nullptr && ZRscreen != nullptr && !ZRscreen->IsStandardCursor(old)) {
        ForgetEverywhere(old);
        ZRscreen->FreeCursor(old);
    }
}

}  // namespace

bool ZRCursorScriptCursorInForce()
{
    return ZRscriptcursor && ZRcursor != nullptr;
}

void ZRCursorSetScriptCursor(ZRCursor* cursor, uint32_t id)
{
    Replace(ZRcursor, cursor);
    ZRcursorid = id;
    ZRscriptcursor = true;
}

// Only stacks showing a replaced cursor that is not a standard one are refreshed; others pick up
// the change at their next update.
void ZRCursorSetDefaultCursor(ZRCursor* cursor, uint32_t id)
{
    Replace(ZRdefaultcursor, cursor);
    ZRdefaultcursorid = id;
}

void ZRCursorClearScriptCursor()
{
    // The flag is cleared first, so stacks that choose again during Replace no longer count a
    // script cursor.
    ZRscriptcursor = false;
    Replace(ZRcursor, nullptr);
}

void ZRCursorReleaseSettings()
{
    ZRCursorClearScriptCursor();
    FreeOwned(ZRdefaultcursor);
    ZRdefaultcursor = nullptr;
    ZRdefaultcursorid = 0;
    ZRcursorid = 0;
    ZRtemporarycursors = 0;
}

// Falls back on the default stack when the mouse is over none. The update is not forced, so an
// unchanged cursor costs no call to the window.
void ZRCursorUpdateMouseStack()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRmousestack.Get());
    if (stack == nullptr)
        stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    if (stack != nullptr)
        stack->UpdateCursor(false);
}

void ZRCursorReplaceStandard(uint32_t index, ZRCursor* cursor)
{
    if (ZRscreen == nullptr || index >= kZRStandardCursorCount) {
        // The cursor passed in is taken over by this call, so one that has no slot to go to is
        // freed here.
        if (ZRscreen != nullptr)
            ZRscreen->FreeCursor(cursor);
        return;
    }
    ZRCursor* old = ZRscreen->ReplaceStandardCursor(index, cursor);
    if (old == nullptr)
        return;
    // Settings that point at the old cursor follow to the new one before the stacks update, since
    // their choice may come from these settings. The old cursor is freed last.
    if (ZRcursor == old)
        ZRcursor = cursor;
    if (ZRdefaultcursor == old)
        ZRdefaultcursor = cursor;
    if (ZRdispatcher != nullptr) {
        ZRdispatcher->ForEachStack(
            [](ZRStack* stack, void* data) {
                if (stack->GetCursor() == data)
                    stack->UpdateCursor(true);
                return true;
            },
            old);
    }
    ZRscreen->FreeCursor(old);
}

// The tool decides first, then a hold for text, then the default cursor, and the standard browse
// cursor comes last.
ZRCursor* ZRStack::ChooseCursor()
{
    uint32_t tool = ZRtool;
    // A magnifier keeps the paint tool's cursor over its own window.
    if (m_controls == nullptr || m_controls->GetType() != kZRObjectTypeMagnifier)
        tool = GetEffectiveTool(*this);
    switch (tool) {
    case kToolBrush:
        return Standard(kZRCursorBrush);
    case kToolBucket:
        return Standard(kZRCursorBucket);
    case kToolDropper:
        return Standard(kZRCursorDropper);
    case kToolEraser:
        return Standard(kZRCursorEraser);
    case kToolHelp:
        return Standard(kZRCursorHelp);
    case kToolPencil:
        return Standard(kZRCursorPencil);
    case kToolSpray:
        return Standard(kZRCursorSpray);
    case kToolPointer:
        return Standard(kZRCursorArrow);
    default:
        break;
    }
    // Tools in the range without a cursor of their own get the cross: 5 does, while 1 and 23 go on
    // to the choices below.
    if (tool >= kToolBrush && tool <= kToolLast && tool != kToolBrowser)
        return Standard(kZRCursorCross);
    // A field held the cursor for its text.
    if (ZRtemporarycursors != 0)
        return Standard(kZRCursorIBeam);
    if (ZRdefaultcursor != nullptr)
        return ZRdefaultcursor;
    return Standard(kZRCursorBrowse);
}

void ZRStack::SetCursor(ZRCursor* cursor, bool force)
{
    if (m_window == nullptr)
        return;
    // Busy beats script, and script beats the stack's own choice. The result is what gets compared
    // and remembered, so while busy a changed choice makes no new call unless forced.
    ZRCursor* shown = ZRbusycursor ? Standard(kZRCursorWatch) : ZRCursorScriptCursorInForce() ? ZRcursor : cursor;
    if (!force && shown == m_cursor)
        return;
    m_cursor = shown;
    if (ZRscreen != nullptr)
        ZRscreen->SetCursor(m_window, shown);
}

void ZRStack::UpdateCursor(bool force)
{
    SetCursor(ChooseCursor(), force);
}

// Holds nest: after two holds one release leaves the count at 1 and the I-beam stays. A stack that
// is not open leaves the count alone.
void ZRStack::HoldCursor()
{
    if (GetOpenCount() == 0)
        return;
    ++ZRtemporarycursors;
    SetCursor(ChooseCursor(), true);
}

void ZRStack::ReleaseCursor()
{
    if (GetOpenCount() == 0)
        return;
    // The count is unsigned, so going below 0 would wrap to 4294967295 and keep the I-beam.
    if (ZRtemporarycursors > 0)
        --ZRtemporarycursors;
    SetCursor(ChooseCursor(), true);
}

// With m_cursor null, the next update sees a difference and tells the window even without force.
void ZRStack::ForgetStandardCursor()
{
    if (ZRscreen == nullptr || ZRscreen->IsStandardCursor(m_cursor))
        m_cursor = nullptr;
}

// Drops every remembered standard cursor without freeing it, as those belong to the screen.
// Cursors the settings own themselves stay.
void ZRDispatcher::ReleaseStandardCursors()
{
    if (ZRscreen != nullptr && ZRscreen->IsStandardCursor(ZRcursor))
        ZRcursor = nullptr;
    if (ZRscreen != nullptr && ZRscreen->IsStandardCursor(ZRdefaultcursor))
        ZRdefaultcursor = nullptr;
    ForEachStack(
        [](ZRStack* stack, void*) {
            stack->ForgetStandardCursor();
            return true;
        },
        nullptr);
    // Engine stacks and menus have rings of their own, which are walked here as well.
    for (ZRStack* ring : {m_engineStacks, m_menus})
        ZRRingForEach(ring, [](ZRStack* stack) {
            stack->ForgetStandardCursor();
            return true;
        });
}
