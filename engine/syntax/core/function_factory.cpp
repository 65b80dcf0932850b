// The function factory. Function classes come with the issues that build their bodies; each
// family answers for its own codes here. Codes no family takes have no node yet.
#include "syntax/function_factory.h"

#include "foundation/error.h"
#include "syntax/codec_functions.h"
#include "syntax/simple_functions.h"
#include "syntax/statistical_functions.h"
#include "syntax/text_functions.h"

bool ZRFunctionCreateWithCode(int16_t code, ZRExpression** out)
{
    *out = nullptr;
    if (const ZRNoOperandMember* member = ZRNoOperandFunctionFindMember(code))
        *out = new (std::nothrow) ZRNoOperandFunction(*member);
    else if (const ZROneOperandMember* member = ZROneOperandFunctionFindMember(code))
        *out = new (std::nothrow) ZROneOperandFunction(*member);
    else if (ZRNumericFunctionHandlesCode(code))
        *out = ZRNumericFunctionCreateWithCode(code);
    else if (ZRCodecFunctionHandlesCode(code))
        *out = ZRCodecFunctionCreateWithCode(code);
    else if (ZRTextFunctionHandlesCode(code))
        *out = ZRTextFunctionCreateWithCode(code);
    else
        return true;
    return *out != nullptr;
}
