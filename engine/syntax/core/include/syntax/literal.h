// A constant value in an expression: a number or string written in the script, a constant's
// value, or an unquoted word standing for itself. A number keeps the text as written (0x1F stays
// "0x1F") with the number cached in its name, so it prints as written and converts at once.
#pragma once
#include "foundation/types.h"
#include "syntax/expression.h"

class ZRLiteral : public ZRExpression {
public:
    // Takes over value (a reference, never null).
    explicit ZRLiteral(ZRValueRef value) : m_value(value) {}
    ~ZRLiteral() override;

    // A new reference to the value, as a value of any kind; never fails.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    // Borrowed.
    ZRValueRef GetValue() const { return m_value; }

    // Read once, on first use: text with the same number under both readings of leading zeros.
    bool GetConstantNumber(double* out) override;

private:
    enum class NumberState : uint8_t { kUnread, kNumber, kNotNumber };

    ZRValueRef m_value;
    double m_number = 0;
    NumberState m_numberState = NumberState::kUnread;
};

// A new literal holding a new reference to value. Null with out-of-memory pending.
ZRLiteral* ZRLiteralCreate(ZRValueRef value);
