// Statements that steer the script run itself: "do" and "debugdo" run a text as script, "return"
// ends the handler with a value, "quit" ends the program, "wait" pauses, "include" and "require"
// name script files (which this engine does not load), and "assert" checks a condition.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRVarRef;

// "do" (code 31) and "debugdo" (code 23): script ["as" language] or script "in" ("browser" |
// "caller" | widget chunk).
class ZRDebugDoStatement : public ZRStatement {
public:
    static constexpr uint8_t kFlagInBrowser = 1u << 0;
    static constexpr uint8_t kFlagDebug = 1u << 1;
    static constexpr uint8_t kFlagInCaller = 1u << 2;

    explicit ZRDebugDoStatement(bool debug) : m_flags(debug ? kFlagDebug : 0) {}
    ~ZRDebugDoStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_script = nullptr;
    ZRExpression* m_language = nullptr;
    ZRChunk* m_widget = nullptr;
    uint8_t m_flags;
};

// return value [for (value | error) | with urlresult url-value].
class ZRReturnStatement : public ZRStatement {
public:
    enum Form : uint32_t { kPlain = 0, kForValue = 1, kForError = 2, kWithUrlResult = 3 };

    ~ZRReturnStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }

    ZRExpression* m_value = nullptr;
    ZRExpression* m_urlResult = nullptr;
    // The value itself when it is a plain variable reference, whose real is returned in place.
    ZRVarRef* m_plainReference = nullptr;
    uint32_t m_form = kPlain;
};

// quit [exit code]: an exit code that does not parse is dropped without an error.
class ZRQuitStatement : public ZRStatement {
public:
    ~ZRQuitStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_exitCode = nullptr;
};

// wait [for | until | while] (messages | value [unit]) [with [messages]].
class ZRWaitStatement : public ZRStatement {
public:
    ~ZRWaitStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_form = 0;  // a repeat-form code: 2 for, 5 until, 6 while
    ZRExpression* m_value = nullptr;
    uint32_t m_unit = 0;  // a function code: milliseconds, seconds or ticks
    bool m_messages = false;
};

// "include" (code 54) and "require" (code 98) with a file name.
class ZRIncludeStatement : public ZRStatement {
public:
    explicit ZRIncludeStatement(bool require) : m_require(require) {}
    ~ZRIncludeStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    bool m_require;
    ZRExpression* m_fileName = nullptr;
};

// reset [the] cursors | paint | printing | template<kind>.
class ZRResetStatement : public ZRStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_what = 0;  // 1 cursors, 2 paint, 3 printing, 4-15 a template
};

// assert [true | false | success | failure] condition.
class ZRAssertStatement : public ZRStatement {
public:
    ~ZRAssertStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_kind = 0;  // 0 plain, 1 true, 2 false, 3 success, 4 failure
    ZRExpression* m_condition = nullptr;
};
