// The URL statements: "load" (a URL into the cache, with a message when it is there), "unload" and
// "post" (data to a URL). Their work is the URL library's, reached through the network bodies. The
// extension forms of load and unload take module extensions into use and out of it.
#pragma once
#include "syntax/statement.h"

class ZRExpression;

// load [url] u [with [message] m]
// load extension from (file | data) source [with resource path folder]
class ZRLoadStatement : public ZRStatement {
public:
    ~ZRLoadStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_url = nullptr;  // the URL, or the extension's file or data
    ZRExpression* m_message = nullptr;  // the message, or the extension's resource folder
    bool m_extension = false;
    bool m_fromData = false;
};

// unload [url] u
// unload extension name
class ZRUnloadStatement : public ZRStatement {
public:
    ~ZRUnloadStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_url = nullptr;  // the URL, or the extension's module name
    bool m_extension = false;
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
