// The function factory. Function classes come with the issues that build their bodies; each
// family answers for its own codes here. Codes no family takes have no node yet.
#include "syntax/function_factory.h"

#include "foundation/error.h"
#include "syntax/codec_functions.h"
#include "syntax/data_functions.h"
#include "syntax/date_functions.h"
#include "syntax/measure_text_function.h"
#include "syntax/network_functions.h"
#include "syntax/object_functions.h"
#include "syntax/registry_functions.h"
#include "syntax/runtime_functions.h"
#include "syntax/simple_functions.h"
#include "syntax/statistical_functions.h"
#include "syntax/text_functions.h"

namespace {

// Gives each class a plain function of the same signature, so that a switch can hand back a
// pointer to it. The result is null when the allocation fails.
template <typename T>
ZRExpression* New()
{
    return new (std::nothrow) T();
}

using Factory = ZRExpression* (*)();

// The classes of functions whose operands follow a grammar of their own, or null for another
// code.
Factory OwnGrammarFactory(int16_t code)
{
    // Nothing is allocated here: the caller gets a function to call, so a null result can only
    // mean that the code is not in this switch. Code 12, for example, gives the address of
    // New<ZRBaseConvertFunction>.
    switch (code) {
    case 12:
        return New<ZRBaseConvertFunction>;
    case 40:
        return New<ZRCommandArgumentsFunction>;
    case 103:
        return New<ZRKeysFunction>;
    case 220:
        return New<ZRTargetFunction>;
    case 252:
        return New<ZRValueFunction>;
    case 263:
        return New<ZRArrayEncodeFunction>;
    default:
        return nullptr;
    }
}

}  // namespace

// The return value and *out have to be read together. True with a null *out means that no family
// takes the code; false means that a family took it but produced no node.
bool ZRFunctionCreateWithCode(int16_t code, ZRExpression** out)
{
    *out = nullptr;
    // The first family to claim a code wins, so the order of the tests matters if two ever claim
    // the same one. Code 40, when the date family declines it, gets its factory from
    // OwnGrammarFactory and the later families are not asked.
    if (ZRDateFunctionHandlesCode(code))
        *out = new (std::nothrow) ZRDateFunction(code, 0);
    else if (Factory make = OwnGrammarFactory(code))
        *out = make();
    else if (const ZRNoOperandMember* member = ZRNoOperandFunctionFindMember(code))
        *out = new (std::nothrow) ZRNoOperandFunction(*member);
    else if (const ZROneOperandMember* member = ZROneOperandFunctionFindMember(code))
        *out = new (std::nothrow) ZROneOperandFunction(*member);
    else if (ZRNumericFunctionHandlesCode(code))
        *out = ZRNumericFunctionCreateWithCode(code);
    else if (ZRCodecFunctionHandlesCode(code))
        *out = ZRCodecFunctionCreateWithCode(code);
    else if (ZRTextFunctionHandlesCode(code))
        *out = ZRTextFunctionCreateWithCode(code);
    else if (ZRRegistryFunctionHandlesCode(code))
        *out = ZRRegistryFunctionCreateWithCode(code);
    else if (ZRNetworkFunctionHandlesCode(code))
        *out = ZRNetworkFunctionCreateWithCode(code);
    else if (ZRObjectFunctionHandlesCode(code))
        *out = ZRObjectFunctionCreateWithCode(code);
    else if (ZRMeasureTextFunctionHandlesCode(code))
        *out = ZRMeasureTextFunctionCreateWithCode(code);
    else
        return true;
    // Reached only when a family claimed the code, so null here is a failure to create the node.
    return *out != nullptr;
}
