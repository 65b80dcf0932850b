// The build's stack factories: every stack the engine makes, loads or copies comes from here, as
// a ZRProtectedStack, so that any stack can carry a password.
#pragma once

class ZRStack;

// A new empty stack of the build's class. False, with out-of-memory pending, when memory runs out.
bool ZRModeCreateStack(ZRStack** out);
// A copy of source (the stack copy rules), taking over its password state when it has one. False,
// with out-of-memory pending, when memory runs out.
bool ZRModeCopyStack(const ZRStack* source, ZRStack** out);
