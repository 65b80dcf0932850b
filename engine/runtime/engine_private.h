// What the engine's start-up, open and close files share among themselves.
#pragma once

#include "foundation/types.h"

// Writes the text, as UTF-8, to the process's standard error stream. False with an error pending.
bool ZREngineWriteToStandardError(ZRStringRef text);

// Releases the value a global holds and clears the global; null is ignored.
template <typename T>
void ZREngineReleaseGlobal(T*& global)
{
    if (global != nullptr) {
        ZRValueRelease(global);
        global = nullptr;
    }
}
