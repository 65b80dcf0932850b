// The URL statements: "load" (a URL into the cache, with a message when it is there), "unload" and
// "post" (data to a URL). Their work is the URL library's, reached through the network bodies.
#pragma once
#include "syntax/statement.h"

class ZRExpression;

// load [url] u [with [message] m]
class ZRLoadStatement : public ZRStatement {
public:
    ~ZRLoadStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_url = nullptr;
    ZRExpression* m_message = nullptr;
};

// unload [url] u
class ZRUnloadStatement : public ZRStatement {
public:
    ~ZRUnloadStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_url = nullptr;
};

// post data to [url] u
class ZRPostStatement : public ZRStatement {
public:
    ~ZRPostStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_data = nullptr;
    ZRExpression* m_url = nullptr;
};
