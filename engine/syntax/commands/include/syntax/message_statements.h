// Statements that send messages: "send" and "call" (one class), "dispatch" and "log"; "beep",
// "breakpoint" and "move"; "cancel" of a
// message sent in time; "insert" and "remove" of front and back scripts (and "remove" of a
// shared group from a card). A message goes to
// the running object, or to the object a target chunk names after "to", "of" or "on".
#pragma once
#include <cstdint>

#include "syntax/handler_call.h"
#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRParameter;

// "call" (code 9) and "send" (code 110): message [("to" | "of" | "on") target [in delay [unit]]].
class ZRCallStatement : public ZRStatement {
public:
    explicit ZRCallStatement(bool isSend) : m_isSend(isSend) {}
    ~ZRCallStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    // After "to program": the program, "with reply" or an event class and id, "without reply".
    ZRParseStatus ParseProgram(ZRScriptPoint& sp);

    ZRExpression* m_message = nullptr;
    ZRChunk* m_target = nullptr;
    ZRExpression* m_delay = nullptr;
    // The program form ("to program p"): the program and the optional event class and id.
    ZRExpression* m_program = nullptr;
    ZRExpression* m_eventClass = nullptr;
    int16_t m_delayUnit = 0;  // the function code of the delay's unit
    bool m_isSend;
    bool m_sendScript = false;  // "send script": the message is statements run in the target
    bool m_reply = true;        // the program form waits for a reply
};

// dispatch [function | command | on] message ["to" target] [with parameters].
class ZRDispatchStatement : public ZRStatement {
public:
    ~ZRDispatchStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_message = nullptr;
    ZRChunk* m_target = nullptr;
    ZRParameter* m_parameters = nullptr;
    uint32_t m_containerCount = 0;  // parameters that are variable references
    bool m_isFunction = false;
};

// cancel ("printing" | message id).
class ZRCancelStatement : public ZRStatement {
public:
    ~ZRCancelStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_id = nullptr;  // none for "cancel printing"
};

// insert ["the"] "script" "of" object "into" ("back" | "front").
class ZRInsertStatement : public ZRStatement {
public:
    ~ZRInsertStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRChunk* m_object = nullptr;
    bool m_front = false;
};

// remove ["the"] "script" ["of"] object "from" ("back" | "front") | remove ["the"] "all" word
// "from" ("back" | "front") | remove ["the"] group "from" card.
class ZRRemoveStatement : public ZRStatement {
public:
    ~ZRRemoveStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRChunk* m_object = nullptr;
    ZRChunk* m_card = nullptr;
    bool m_script = false;
    bool m_all = false;
    bool m_front = false;
};

// log parameters: a call of the command the "logMessage" setting names, with the parameters;
// nothing while the setting is empty.
class ZRLogStatement : public ZRCommandCall {
public:
    ZRLogStatement();
    void Exec(ZRExecContext& ctxt) override;
};

// beep [count].
class ZRBeepStatement : public ZRStatement {
public:
    ~ZRBeepStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_count = nullptr;
};

// breakpoint: the debugger stops here.
class ZRBreakpointStatement : public ZRStatement {
public:
    void Exec(ZRExecContext& ctxt) override;
};

// move object ["from" point] ("to" | "relative") points [in duration [unit]] ["without"
// ("messages" | "waiting")].
class ZRMoveStatement : public ZRStatement {
public:
    ~ZRMoveStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRChunk* m_object = nullptr;
    ZRExpression* m_from = nullptr;
    ZRExpression* m_destination = nullptr;
    ZRExpression* m_duration = nullptr;
    int16_t m_unit = 0;
    bool m_relative = false;
    bool m_messages = true;
    bool m_waiting = true;
};
