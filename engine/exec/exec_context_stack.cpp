// The context stack: a fixed array of borrowed context pointers and the debugger's selection.
#include "exec/exec_context_stack.h"

// Keeps the shared stack of running contexts, which it does not own, with the selected index and
// the sender depth.
ZRExecContext* ZRexeccontexts[kZRExecContextStackCapacity];
uint32_t ZRexeccontextdepth;
int32_t ZRexeccontextselected = -1;
uint32_t ZRexeccontextfloor;
uint32_t ZRexeccontextsender;

bool ZRExecContextStackPushSender(ZRExecContext* context, uint32_t* saved)
{
    *saved = ZRexeccontextsender;
    if (!ZRExecContextStackPush(context))
        return false;
    ZRexeccontextsender = ZRexeccontextdepth;
    return true;
}

// Needs the value saved by the matching push, so pairs must nest.
void ZRExecContextStackPopSender(uint32_t saved)
{
    ZRExecContextStackPop();
    ZRexeccontextsender = saved;
}

uint32_t ZRExecContextStackGetDepth()
{
    return ZRexeccontextdepth;
}

ZRExecContext* ZRExecContextStackGetAt(uint32_t index)
{
    return ZRexeccontexts[index];
}

void ZRExecContextStackSelect(int32_t index)
{
    // With a depth of 3, indexes 0 to 2 are kept; 3 or a negative one becomes -1, meaning no
    // selection.
    ZRexeccontextselected = index >= 0 && uint32_t(index) < ZRexeccontextdepth ? index : -1;
}

ZRExecContext* ZRExecContextStackGetSelected()
{
    return ZRexeccontextselected >= 0 ? ZRexeccontexts[ZRexeccontextselected] : nullptr;
}
