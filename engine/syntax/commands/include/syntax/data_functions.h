// Functions over arrays and numbers whose operands do not fit the one-operand family: "keys"
// (an array, or a pasteboard word after "the"), "arrayEncode" (an array and an optional version)
// and "baseConvert" (a value and two bases).
#pragma once
#include <cstdint>

#include "syntax/expression.h"

// keys(array) | [the] keys of array | the keys of the clipboardData ...
class ZRKeysFunction : public ZRExpression {
public:
    ~ZRKeysFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    // The keys, one per line; a value that is no array has none.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_array = nullptr;
    uint32_t m_pasteboardWord = 0;  // the property code of a pasteboard word, 0 with an array
};

// arrayEncode(array [, version])
class ZRArrayEncodeFunction : public ZRExpression {
public:
    ~ZRArrayEncodeFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_array = nullptr;
    ZRExpression* m_version = nullptr;
};

// baseConvert(value, source base, destination base): all three are required.
class ZRBaseConvertFunction : public ZRExpression {
public:
    ~ZRBaseConvertFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_value = nullptr;
    ZRExpression* m_sourceBase = nullptr;
    ZRExpression* m_destinationBase = nullptr;
};
