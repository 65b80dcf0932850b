// Statement nodes by command code. A parser never names a statement class: it looks the command
// word up in the command table and hands the row's code to ZRStatementCreateWithCode, then lets
// the node parse the rest of the statement. When Parse does not answer normal the caller deletes
// the node and adds its own error (166 in a handler body, 161 for "do").
#pragma once
#include <cstdint>

#include "syntax/statement.h"

// The code of the handler words ("on", "command", "function", "getprop", "setprop", "private").
constexpr int16_t kZRStatementCodeHandlerWord = 106;
// The highest statement code.
constexpr int16_t kZRStatementCodeLast = 136;

// A new, empty statement node for code, owned by the caller. Codes without a class (91, 103, 123,
// 0, negative codes and codes above 136) give a plain ZRStatement. Null with out-of-memory
// pending.
ZRStatement* ZRStatementCreateWithCode(int16_t code);

// The node of a handler word met inside a handler body (a missing "end"): its Parse always fails,
// without an error of its own, so that the caller reports the line.
class ZRCommandStatement : public ZRStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
};

// The node of a command whose class is not built yet: like ZRCommandStatement it fails to parse
// and leaves the report to the caller. Holds the code it stands for.
class ZRUnbuiltStatement : public ZRStatement {
public:
    explicit ZRUnbuiltStatement(int16_t code) : m_code(code) {}
    ZRParseStatus Parse(ZRScriptPoint& sp) override;

    const int16_t m_code;
};
