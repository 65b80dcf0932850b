// The "print" command: cards (one, a stack's, the marked ones, a number of them, an area of a
// card, a card into a rectangle of the page), page breaks, and the anchors, links and bookmarks
// of a printed document. Exec evaluates the operands and calls one printing body.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

// print (card | stack | [all | marked] cards [of stack] | n cards) [from p to p] [into [rect] r];
// print break; print anchor name at point; print link to [anchor | url] target with rect r;
// print [unicode] bookmark title [with level n] [at point] [initially (open | closed | expr)].
class ZRPrintStatement : public ZRStatement {
public:
    ~ZRPrintStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    uint32_t m_form = 3;  // 1 all, 2 break, 3 object, 4 marked, 5 count, 6 anchor, 7/10/11 link, 8/9 bookmark
    ZRChunk* m_object = nullptr;
    ZRExpression* m_count = nullptr;
    ZRExpression* m_first = nullptr;   // from point, anchor name, bookmark title
    ZRExpression* m_second = nullptr;  // to point, link destination, bookmark level
    ZRExpression* m_third = nullptr;   // into rectangle, anchor position, link rectangle, bookmark position
    ZRExpression* m_fourth = nullptr;  // bookmark "initially"
    bool m_closed = false;
};
