// The contexts of running handler calls, innermost last, as the debugger sees them: each call of a
// handler pushes its context (while there is room) and pops it when it returns, and the debugger's
// hooks push the context they report on. The debugger may select one entry ("debugcontext") whose
// variables then become visible to the text it evaluates. Fixed capacity, no allocation; engine
// thread only.
#pragma once
#include <cassert>
#include <cstdint>

class ZRExecContext;

// The most contexts the stack holds; deeper calls run without an entry.
constexpr uint32_t kZRExecContextStackCapacity = 100;

// The stack itself: its entries, their number and the selected index (-1 for none). Read them
// through the functions below; they are visible so that a call pushes and pops inline.
extern ZRExecContext* ZRexeccontexts[kZRExecContextStackCapacity];
extern uint32_t ZRexeccontextdepth;
extern int32_t ZRexeccontextselected;

// Pushes the context; false, with nothing pushed, when the stack is full.
inline bool ZRExecContextStackPush(ZRExecContext* context)
{
    if (ZRexeccontextdepth == kZRExecContextStackCapacity)
        return false;
    ZRexeccontexts[ZRexeccontextdepth++] = context;
    return true;
}
// Pops the innermost context; the selection is dropped when it was that entry.
inline void ZRExecContextStackPop()
{
    if (ZRexeccontextdepth == 0)
        return;
    --ZRexeccontextdepth;
    if (ZRexeccontextselected >= int32_t(ZRexeccontextdepth))
        ZRexeccontextselected = -1;
}
// The same for a caller whose push succeeded, so that its entry is the innermost one.
inline void ZRExecContextStackPopPushed()
{
    assert(ZRexeccontextdepth > 0);
    --ZRexeccontextdepth;
    if (ZRexeccontextselected >= int32_t(ZRexeccontextdepth))
        ZRexeccontextselected = -1;
}
// "do ... in caller" runs only in an entry at or above this index. A message the engine sends in
// the middle of a statement, or a pending message, raises it to the depth at that moment: the
// entries below belong to handlers further out, none of which called that message's handlers. A
// statement that pushes its own context for such a message (ZRExecContextStackPushSender) stays
// their caller.
extern uint32_t ZRexeccontextfloor;
// The depth right after a sender's push, while that entry is on top; 0 for none.
extern uint32_t ZRexeccontextsender;

// Raises the floor for a message about to be sent from outside any script call; returns the
// floor to give back to ZRExecContextStackRestoreFloor when the message returns.
inline uint32_t ZRExecContextStackRaiseFloor()
{
    const uint32_t saved = ZRexeccontextfloor;
    const bool senderOnTop = ZRexeccontextsender != 0 && ZRexeccontextsender == ZRexeccontextdepth;
    ZRexeccontextfloor = senderOnTop ? ZRexeccontextdepth - 1 : ZRexeccontextdepth;
    return saved;
}
inline void ZRExecContextStackRestoreFloor(uint32_t saved)
{
    ZRexeccontextfloor = saved;
}
// The floor raised for the scope of a pending message's run: such a message has no caller among
// the handlers that wait for it.
class ZRExecContextStackFloorRaised {
public:
    ZRExecContextStackFloorRaised() : m_saved(ZRExecContextStackRaiseFloor()) {}
    ~ZRExecContextStackFloorRaised() { ZRExecContextStackRestoreFloor(m_saved); }
    ZRExecContextStackFloorRaised(const ZRExecContextStackFloorRaised&) = delete;
    ZRExecContextStackFloorRaised& operator=(const ZRExecContextStackFloorRaised&) = delete;

private:
    uint32_t m_saved;
};
// Pushes the context of a statement that makes the engine send a message, as the caller of that
// message's handlers; false, with nothing pushed, when the stack is full. Undone by
// ZRExecContextStackPopSender. The previous sender mark is returned through *saved.
bool ZRExecContextStackPushSender(ZRExecContext* context, uint32_t* saved);
void ZRExecContextStackPopSender(uint32_t saved);
// The number of contexts on the stack.
uint32_t ZRExecContextStackGetDepth();
// The context at index (0 the outermost); index must be below the depth.
ZRExecContext* ZRExecContextStackGetAt(uint32_t index);
// Selects the entry at index for the debugger (-1 for none).
void ZRExecContextStackSelect(int32_t index);
// The selected context, or null.
ZRExecContext* ZRExecContextStackGetSelected();
