// Literal nodes: a value held for the node's life and handed out as a new reference each time.
#include "syntax/literal.h"

#include "exec/exec_value.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"

// Turns a constant in a script into a node that holds one reference to its value: creation takes
// it, evaluation hands out a further one, and destruction gives the first back. Whether the value
// reads as a number is worked out on the first request and remembered.
ZRLiteral::~ZRLiteral()
{
    ZRValueRelease(m_value);
}

void ZRLiteral::Eval(ZRExecContext&, ZRExecValue& out)
{
    out.m_valueRef = ZRValueRetain(m_value);
    out.m_type = kZRExecValueTypeValueRef;
}

bool ZRLiteral::GetConstantNumber(double* out)
{
    if (m_numberState == NumberState::kUnread) {
        ZRStringRef text = nullptr;
        ZRValueTypeCode kind = ZRValueGetTypeCode(m_value);
        if (kind == kZRValueTypeCodeName)
            text = ZRNameGetString(static_cast<ZRNameRef>(m_value));
        else if (kind == kZRValueTypeCodeString)
            text = static_cast<ZRStringRef>(m_value);
        double plain = 0, octal = 0;
        // Both readings of the text must succeed and agree, so digits whose value depends on the
        // conversion flag do not count as constant.
        const bool number = text != nullptr && !ZRStringIsEmpty(text) && ZRTypeConvertStringToReal(text, &plain, false) &&
                            ZRTypeConvertStringToReal(text, &octal, true) && plain == octal;
        m_number = plain;
        m_numberState = number ? NumberState::kNumber : NumberState::kNotNumber;
    }
    *out = m_number;
    return m_numberState == NumberState::kNumber;
}

ZRLiteral* ZRLiteralCreate(ZRValueRef value)
{
    ZRLiteral* literal = new (std::nothrow) ZRLiteral(value);
    // Retained only once the node exists, so a failed allocation leaves the value's count
    // untouched.
    if (literal != nullptr)
        ZRValueRetain(value);
    return literal;
}
