// The default stack global; it refers to nothing until a stack becomes the default.
#include "objects/default_stack.h"

ZRObjectHandle ZRdefaultstack;
ZRObjectHandle ZRstaticdefaultstack;
ZRObjectHandle ZRhomestack;
