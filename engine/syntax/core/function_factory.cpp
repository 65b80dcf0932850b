// The function factory. The function classes come with the issues that build their bodies (#32,
// #37 and the library issues); each adds its class to a switch here, in catalogue order. Until
// then no function word has a node.
#include "syntax/function_factory.h"

bool ZRFunctionCreateWithCode(int16_t, ZRExpression** out)
{
    *out = nullptr;
    return true;
}
