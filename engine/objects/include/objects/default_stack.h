// The default stack: the stack that commands address when a script names no stack, and the owner
// given to objects that have none of their own (copies of templates, parentless objects asking for
// their stack). Held weakly, so it reads as null once that stack is gone.
#pragma once

#include "objects/object_handle.h"

extern ZRObjectHandle ZRdefaultstack;
// The default stack between two top-level script runs: the "defaultstack" property, stack opening
// and the project's start-up set it with ZRdefaultstack, which scripts may change alone for the
// length of a run; each main-loop step puts ZRdefaultstack back to it.
extern ZRObjectHandle ZRstaticdefaultstack;
// The home stack: the project's main stack once the start-up has read it.
extern ZRObjectHandle ZRhomestack;
