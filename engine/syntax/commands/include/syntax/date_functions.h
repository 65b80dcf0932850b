// The clock functions: "the date", "the time", "the seconds", "the milliseconds", "the ticks",
// their "date()"-style calls, and their adjective forms ("the long date", "the english abbreviated
// time", "the long seconds").
#pragma once
#include <cstdint>

#include "syntax/expression.h"

bool ZRDateFunctionHandlesCode(int16_t code);

class ZRDateFunction : public ZRExpression {
public:
    ZRDateFunction(int16_t code, int32_t form) : m_code(code), m_form(form) {}
    // Nothing after "the"; otherwise "()" exactly, else error 141.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

private:
    int16_t m_code;
    int32_t m_form;  // a date form code; 0 for the plain function
};

