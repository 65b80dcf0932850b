// Calls of user handlers from scripts: a command word that is no keyword (ZRCommandCall) and a
// name followed by "(" in an expression, or "the" and an unknown word (ZRFunctionCall). Both hold
// one ZRHandlerCall: the handler's name and the actual parameters, with what the first call finds
// cached. This file gives their parse halves; handler_call_exec.cpp runs them.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/expression.h"
#include "syntax/statement.h"

class ZRParameter;
class ZRScriptHandler;
class ZRScriptHandlerList;

// Parse errors of calls.
constexpr uint16_t kZRParseErrorCommandCall = 395;

// Bits of ZRHandlerCall::m_flags.
constexpr uint8_t kZRHandlerCallLookedUp = 0x1;       // the private-handler lookup has been made
constexpr uint8_t kZRHandlerCallProviderClaims = 0x2;  // a named-handler provider claims the name

// The most actual parameters a call binds in its own frame when none is a by-reference candidate;
// a call with more, or with a candidate, binds through the engine-wide stack of set-aside bindings.
constexpr uint32_t kZRHandlerCallInlineValues = 4;

struct ZRHandlerCall {
    ZRHandlerCall() = default;
    ZRHandlerCall(const ZRHandlerCall&) = delete;
    ZRHandlerCall& operator=(const ZRHandlerCall&) = delete;
    // Releases the name and deletes the parameters.
    ~ZRHandlerCall();

    // After the parameters are read: counts the by-reference candidates, notes whether the call
    // binds its values in its own frame, and asks the named-handler providers whether they claim
    // the name (then no private lookup will be made).
    void NoteParameters();
    // The whole call: binds the parameters, invokes the handler and drops the bound values; the
    // outcome is the context's status. Inline in the call nodes' bodies, its only callers.
    void Call(ZRExecContext& ctxt, uint16_t line, uint16_t column, bool isFunction);

    ZRNameRef m_name = nullptr;           // owned
    ZRParameter* m_parameters = nullptr;  // owned list
    ZRScriptHandler* m_handler = nullptr;  // cached private handler, not owned
    // A public handler of the same name in the list the lookup was made in, and that list: the
    // call runs it directly while the running object's script is still that list.
    ZRScriptHandler* m_ownHandler = nullptr;
    ZRScriptHandlerList* m_ownList = nullptr;
    uint32_t m_byReferenceCount = 0;  // 32 bits: a call may pass more than 65535 variables
    uint8_t m_flags = 0;
    // No by-reference candidate and at most kZRHandlerCallInlineValues parameters.
    bool m_inlineValues = false;
};

class ZRCommandCall : public ZRStatement {
public:
    // Takes a new reference to name.
    explicit ZRCommandCall(ZRNameRef name);

    // Reads the actual parameters up to the end of the line or "else" (error 395).
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    // Calls the handler; "it" takes what the result mode asks for.
    void Exec(ZRExecContext& ctxt) override;

    ZRHandlerCall m_call;
};

class ZRFunctionCall : public ZRExpression {
public:
    // Takes a new reference to name.
    explicit ZRFunctionCall(ZRNameRef name);

    // Reads "(" parameters ")" (error 143).
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRHandlerCall m_call;
};

// New call nodes for name. Null with out-of-memory pending.
ZRCommandCall* ZRCommandCallCreate(ZRNameRef name);
ZRFunctionCall* ZRFunctionCallCreate(ZRNameRef name);
