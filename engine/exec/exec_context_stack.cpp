// The context stack: a fixed array of borrowed context pointers and the debugger's selection.
#include "exec/exec_context_stack.h"

namespace {

ZRExecContext* s_contexts[kZRExecContextStackCapacity];
uint32_t s_depth;
int32_t s_selected = -1;

}  // namespace

bool ZRExecContextStackPush(ZRExecContext* context)
{
    if (s_depth == kZRExecContextStackCapacity)
        return false;
    s_contexts[s_depth++] = context;
    return true;
}

void ZRExecContextStackPop()
{
    if (s_depth == 0)
        return;
    --s_depth;
    if (s_selected >= int32_t(s_depth))
        s_selected = -1;
}

uint32_t ZRExecContextStackGetDepth()
{
    return s_depth;
}

ZRExecContext* ZRExecContextStackGetAt(uint32_t index)
{
    return s_contexts[index];
}

void ZRExecContextStackSelect(int32_t index)
{
    s_selected = index >= 0 && uint32_t(index) < s_depth ? index : -1;
}

ZRExecContext* ZRExecContextStackGetSelected()
{
    return s_selected >= 0 ? s_contexts[s_selected] : nullptr;
}
