// The network functions with operands of their own: hostNameToAddress (a host, and a message for
// an answer that comes later) and httpProxyForURL (a URL, a host and an optional proxy script).
#pragma once
#include <cstdint>

#include "syntax/expression.h"

// Whether a function code is one of these, and a new, empty node for it (null for another code or
// when memory runs out).
bool ZRNetworkFunctionHandlesCode(int16_t code);
ZRExpression* ZRNetworkFunctionCreateWithCode(int16_t code);

class ZRHostNameToAddressFunction : public ZRExpression {
public:
    ~ZRHostNameToAddressFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_host = nullptr;     // owned
    ZRExpression* m_message = nullptr;  // owned, optional
};

class ZRHttpProxyForUrlFunction : public ZRExpression {
public:
    ~ZRHttpProxyForUrlFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_url = nullptr;     // owned
    ZRExpression* m_host = nullptr;    // owned
    ZRExpression* m_script = nullptr;  // owned, optional
};
