// Statements that send messages: "send" and "call" (one class) and "dispatch". A message goes to
// the running object; naming another target needs an object chunk.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;
class ZRParameter;

// "call" (code 9) and "send" (code 110): message.
class ZRCallStatement : public ZRStatement {
public:
    explicit ZRCallStatement(bool isSend) : m_isSend(isSend) {}
    ~ZRCallStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_message = nullptr;
    bool m_isSend;
};

// dispatch [function | command | on] message [with parameters].
class ZRDispatchStatement : public ZRStatement {
public:
    ~ZRDispatchStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_message = nullptr;
    ZRParameter* m_parameters = nullptr;
    uint16_t m_containerCount = 0;  // parameters that are variable references
    bool m_isFunction = false;
};
