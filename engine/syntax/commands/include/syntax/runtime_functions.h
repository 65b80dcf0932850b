// Functions about the running script whose operands do not fit the one-operand family: the
// command-line arguments ("commandArguments", all or one), the target of the message being
// handled ("target"), and the value of a text read as an expression ("value"), optionally as seen
// from another object.
#pragma once
#include <cstdint>

#include "syntax/expression.h"

class ZRChunk;

// the commandArguments [of index] | commandArguments([index])
class ZRCommandArgumentsFunction : public ZRExpression {
public:
    ~ZRCommandArgumentsFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    // Without an index the array of every argument, else one argument's text.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_index = nullptr;
};

// target | the target | target()
class ZRTargetFunction : public ZRExpression {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    bool m_text = false;  // the bare word, which names the target's text
};

// value(text [, object]) | the value of text
class ZRValueFunction : public ZRExpression {
public:
    ~ZRValueFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_text = nullptr;
    ZRChunk* m_object = nullptr;
};
