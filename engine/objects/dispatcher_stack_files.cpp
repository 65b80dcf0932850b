// Where the dispatcher meets the stack-file reader.
#include "objects/dispatcher.h"

// TODO(issue 27): the stack-file reader locates and loads the file; until it exists no file is
// found, and stacks are found only among those already loaded.
uint32_t ZRDispatcher::LocateStackFile(ZRStringRef, ZRStack**)
{
    return 2;
}
