// The contexts of running handler calls, innermost last, as the debugger sees them: each call of a
// handler pushes its context (while there is room) and pops it when it returns, and the debugger's
// hooks push the context they report on. The debugger may select one entry ("debugcontext") whose
// variables then become visible to the text it evaluates. Fixed capacity, no allocation; engine
// thread only.
#pragma once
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
// The number of contexts on the stack.
uint32_t ZRExecContextStackGetDepth();
// The context at index (0 the outermost); index must be below the depth.
ZRExecContext* ZRExecContextStackGetAt(uint32_t index);
// Selects the entry at index for the debugger (-1 for none).
void ZRExecContextStackSelect(int32_t index);
// The selected context, or null.
ZRExecContext* ZRExecContextStackGetSelected();
