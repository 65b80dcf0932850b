// The rare states every handler run must look at, kept as one word so that a run tests one load
// and looks at the states only while one of them is set. Each state's setter keeps its bit, so the word
// follows a state switched on or off at any point, a running handler included. Engine thread only.
#pragma once
#include <cstdint>

extern uint32_t ZRrunhooks;

constexpr uint32_t kZRRunHookMessageMessages = 1;  // "messageMessages" is on
constexpr uint32_t kZRRunHookTraceStack = 2;       // a trace stack is set
// A screen with an abort key was made. Never cleared: a call asks the screen itself as well.
constexpr uint32_t kZRRunHookAbortKey = 4;

inline void ZRRunHookSet(uint32_t hook, bool on)
{
    ZRrunhooks = on ? ZRrunhooks | hook : ZRrunhooks & ~hook;
}
