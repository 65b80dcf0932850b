// The socket statements of their own: "accept" (listen for connections or datagrams on a port)
// and "secure" (turn an open socket into an SSL one). Open, read, write and close of sockets are
// the stream statements' forms.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;

// Skips an optional message word ("message", "callback" ...) before a message; the URL and
// socket statements share it.
void ZRSkipMessageWord(ZRScriptPoint& sp);

// accept [secure | datagram] [connections] on port p with [message] m [with | without verification]
class ZRAcceptStatement : public ZRStatement {
public:
    ~ZRAcceptStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_port = nullptr;
    ZRExpression* m_message = nullptr;
    bool m_datagram = false;
    bool m_secure = false;
    bool m_verify = false;
};

// secure socket name [with verification [for host h]] [without verification]
class ZRSecureStatement : public ZRStatement {
public:
    ~ZRSecureStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_name = nullptr;
    ZRExpression* m_host = nullptr;
    bool m_verify = true;
};
