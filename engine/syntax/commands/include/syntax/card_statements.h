// The card commands: "go" (to a card of this or another stack, or along the recent cards),
// "find" (text on the cards of the default stack), "mark"/"unmark" (one card, all cards, the
// cards where a condition holds, or those on which find succeeds), and "push"/"pop" of cards.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/statement.h"

class ZRCard;
class ZRChunk;
class ZRExpression;
class ZRStack;

class ZRGoStatement : public ZRStatement {
public:
    ~ZRGoStatement() override;
    // ["invisible" | "visible"] target ["as" mode | "in" window], the target's object words
    // running from card to background to stack, or a navigation word.
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    // The stack a text names: a stack built from stack text, a stack found by name or file, or
    // the stack of an object reference (a card reference also gives *outCard). Null, with
    // "no such card" in a clear result, when none.
    static ZRStack* ResolveStack(ZRExecContext& ctxt, ZRStringRef text, ZRCard** outCard);

    // A term: its form (1 start, 2 back, 3 forth, 4 finish, 5 home, 7 help, 8-25 ordinals, 27 by
    // id, 28 by expression; 0 absent) and its expression.
    struct Term {
        uint32_t form = 0;
        ZRExpression* expression = nullptr;
    };

private:
    bool HasTerms() const { return m_stackCount != 0 || m_background.form != 0 || m_card.form != 0; }
    ZRParseStatus ParseObjectWord(ZRScriptPoint& sp, uint32_t code, uint32_t* pendingOrdinal);
    ZRParseStatus ParseIn(ZRScriptPoint& sp);
    ZRParseStatus ParseAs(ZRScriptPoint& sp);
    // The stack the stack terms name, with a card when the text named one; false with the error
    // raised, or with the status at normal and nothing found.
    bool EvalStack(ZRExecContext& ctxt, ZRStack** outStack, ZRCard** outCard, bool* outHome);
    // The card the card and background terms name in the stack; false when Exec is to stop.
    bool EvalCard(ZRExecContext& ctxt, ZRStack* stack, ZRCard** inOutCard);

    Term m_stacks[2];  // outermost first
    uint32_t m_stackCount = 0;
    Term m_background;
    Term m_card;
    ZRExpression* m_window = nullptr;
    uint32_t m_mode = 16;  // none given
    bool m_marked = false;
    uint32_t m_visibility = 0;  // 1 visible, 2 invisible
    bool m_thisWindow = false;
    ZRChunk* m_widget = nullptr;
    uint32_t m_widgetDirection = 2;
};

// find [mode] text ["in" field].
class ZRFindStatement : public ZRStatement {
public:
    ~ZRFindStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    uint32_t m_mode = 1;
    ZRExpression* m_text = nullptr;
    ZRChunk* m_field = nullptr;
};

// mark | unmark: card | "all" "cards" | "cards" "where" condition |
// "cards" "by" "finding" [mode] text ["in" field].
class ZRMarkStatement : public ZRStatement {
public:
    explicit ZRMarkStatement(bool mark) : m_mark(mark) {}
    ~ZRMarkStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRExpression* m_where = nullptr;
    ZRExpression* m_text = nullptr;
    ZRChunk* m_field = nullptr;
    ZRChunk* m_card = nullptr;
    uint32_t m_mode = 1;
    bool m_mark;
};

// push ("recent" ["card"] | "card" | card).
class ZRPushStatement : public ZRStatement {
public:
    ~ZRPushStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_card = nullptr;  // none: the current (or the recent) card
    bool m_recent = false;
};

// pop "card" [("after" | "before" | "into" | "onto") container].
class ZRPopStatement : public ZRStatement {
public:
    ~ZRPopStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    uint32_t m_preposition = 0;
    ZRChunk* m_destination = nullptr;  // none: go to the card
};
