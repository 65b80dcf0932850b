// The text commands "replace" (every occurrence of a text in a container), "filter" (keep or drop
// the lines or items of a value by a wildcard, a regular expression or a "where" condition) and
// "sort" (the lines or items of a container, by text, number, date, bytes or collation, with an
// optional "by" key evaluated with "each" set to each piece).
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRStatementContainer;
class ZRStatementContainer;

class ZRReplaceStatement : public ZRStatement {
public:
    ~ZRReplaceStatement() override;
    // pattern ["with"] replacement ["in"] container [("replacing" | "preserving") "styles"].
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRExpression* m_pattern = nullptr;
    ZRExpression* m_replacement = nullptr;
    ZRChunk* m_container = nullptr;
    uint32_t m_styleMode = 0;  // 0 plain, 1 replacing styles, 2 preserving styles
};

class ZRFilterStatement : public ZRStatement {
public:
    ~ZRFilterStatement() override;
    // [unit "of"] source ("with" | "without" | ["not"] "matching" | "where") ["regex" | "wildcard"]
    // ["pattern"] pattern-or-condition ["into" destination].
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    // Puts the result where it goes: the destination, else the source container (as it was found
    // when read), else "it".
    void Store(ZRExecContext& ctxt, ZRValueRef result, ZRStatementContainer* inPlace);
    // Stores the body's result, or raises 208 after a body that failed or a store that did.
    void StoreResult(ZRExecContext& ctxt, ZRValueRef result, ZRStatementContainer* inPlace);

    uint32_t m_unit = 61;  // 61 lines, 64 items, 74 keys, 72 elements
    ZRChunk* m_container = nullptr;
    ZRChunk* m_destination = nullptr;
    ZRExpression* m_source = nullptr;   // when the source is no container
    ZRExpression* m_pattern = nullptr;  // or the condition
    uint32_t m_mode = 1;                // 1 wildcard, 2 regular expression, 3 condition
    bool m_excluding = false;
};

class ZRSortStatement : public ZRStatement {
public:
    ~ZRSortStatement() override;
    // Sort words and a container in any order, then optionally "by" and a key expression.
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_container = nullptr;
    uint32_t m_unit = 60;  // 61 lines, 64 items, 46 cards, 47 marked cards; 60 not given
    uint32_t m_direction = 12;
    uint32_t m_type = 7;
    ZRExpression* m_key = nullptr;
};
