// Built-in function nodes by function code. The expression parser hands the code of a factor-table
// function word to ZRFunctionCreateWithCode and lets the node parse its own operands. Codes
// without a class (182, 257, the template-object words 222-233, and codes outside 1-280) give no
// node, and the parser reports error 110.
#pragma once
#include <cstdint>

class ZRExpression;

// Function codes the parsers name themselves.
enum ZRFunctionCode : int16_t {
    kZRFunctionCommandKey = 41,
    kZRFunctionControlKey = 47,
    kZRFunctionMilliseconds = 129,
    kZRFunctionAltKey = 158,
    kZRFunctionSeconds = 192,
    kZRFunctionShiftKey = 205,
    kZRFunctionTemplateButton = 222,  // the template words run to kZRFunctionTemplateStack
    kZRFunctionTemplateStack = 233,
    kZRFunctionTicks = 237,
};
constexpr int16_t kZRFunctionCodeLast = 280;

// A new, empty function node for code in *out, owned by the caller, or null in *out for a code
// without a class. False only with out-of-memory pending.
bool ZRFunctionCreateWithCode(int16_t code, ZRExpression** out);
