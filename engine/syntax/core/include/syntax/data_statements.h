// "put" and "get": moving a value into a container (a variable, an object, a chunk of either), the
// message box, an output channel or the handler's "it".
// The destination kinds of "put": 0 the message box (no preposition), the prepositions 1 after,
// 4 before and 7 into (also "onto") with the message box, and the output words 15 header, 16 new
// header, 17 content, 18 markup, 19 binary, 20 cookie.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRVarRef;
enum ZRPutMode : uint8_t;

class ZRPutStatement : public ZRStatement {
public:
    static constexpr uint8_t kFlagUnicode = 1u << 0;

    ~ZRPutStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_value = nullptr;
    ZRChunk* m_destination = nullptr;  // a variable, object or chunk of one, after a preposition
    ZRVarRef* m_wholeVariable = nullptr;  // the destination's reference when it is a whole variable
    ZRPutMode m_putMode = ZRPutMode(0);  // and the put mode then
    uint8_t m_kind = 0;
    uint8_t m_flags = 0;
    ZRExpression* m_cookieName = nullptr;
    ZRExpression* m_cookiePath = nullptr;
    ZRExpression* m_cookieDomain = nullptr;
    ZRExpression* m_cookieExpiry = nullptr;
    bool m_secure = false;
    bool m_httpOnly = false;

private:
    ZRParseStatus ParseCookie(ZRScriptPoint& sp);
    void ExecCookie(ZRExecContext& ctxt, ZRStringRef value);
};

// get value: the value goes into the running handler's "it".
class ZRGetStatement : public ZRStatement {
public:
    ~ZRGetStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_value = nullptr;
};
