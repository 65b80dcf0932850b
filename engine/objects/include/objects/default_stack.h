// The default stack: the stack that commands address when a script names no stack, and the owner
// given to objects that have none of their own (copies of templates, parentless objects asking for
// their stack). Held weakly, so it reads as null once that stack is gone.
#pragma once

#include "objects/object_handle.h"

extern ZRObjectHandle ZRdefaultstack;
