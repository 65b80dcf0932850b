// Statements that act as the user and talk to other programs: "click", "drag" and "type" (mouse
// and keys into the default stack), "focus", "grab", "domenu", and "reply" and "request"
// (application events, which this system has none of).
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

// click ["with"] ["button" number] "at" point ["with" modifier keys].
class ZRClickStatement : public ZRStatement {
public:
    ~ZRClickStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_button = nullptr;
    ZRExpression* m_point = nullptr;
    uint8_t m_modifiers = 0;
};

// drag ["with"] ["button" number] "from" point "to" point ["with" modifier keys].
class ZRDragStatement : public ZRStatement {
public:
    ~ZRDragStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_button = nullptr;
    ZRExpression* m_start = nullptr;
    ZRExpression* m_end = nullptr;
    uint8_t m_modifiers = 0;
};

// type text ["with" modifier keys].
class ZRTypeStatement : public ZRStatement {
public:
    ~ZRTypeStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_text = nullptr;
    uint8_t m_modifiers = 0;
};

// focus ["on"] ("nothing" | object).
class ZRFocusStatement : public ZRStatement {
public:
    ~ZRFocusStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRChunk* m_object = nullptr;  // none for "focus on nothing"
};

// grab control.
class ZRGrabStatement : public ZRStatement {
public:
    ~ZRGrabStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRChunk* m_targets = nullptr;  // a target list; the first one is grabbed
};

// domenu item.
class ZRDoMenuStatement : public ZRStatement {
public:
    ~ZRDoMenuStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_item = nullptr;
};

// reply ["error"] text ["with" [message word] keyword].
class ZRReplyStatement : public ZRStatement {
public:
    ~ZRReplyStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_text = nullptr;
    ZRExpression* m_keyword = nullptr;
    bool m_error = false;
};

// request ("appleevent" | "ae") part ["with" [message word] keyword] | request expression
// ["from"] ["of"] ["program" | "application" | "process"] program.
class ZRRequestStatement : public ZRStatement {
public:
    ~ZRRequestStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_expression = nullptr;  // the program form's request
    ZRExpression* m_keyword = nullptr;     // the event form's keyword, or the program
    uint32_t m_part = 0;                   // the event form's part; 0 for the program form
};
