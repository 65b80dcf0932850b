// The base of every statement node. A handler body is a chain of statements joined by their next
// links; the chain belongs to whoever holds its head (a handler, a branch of a control structure)
// and is deleted with ZRStatementListDelete, never by a statement's own destructor. Nodes come
// from the foundation's allocator: `new (std::nothrow)` yields null with out-of-memory pending.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "syntax/parse_status.h"

class ZRScriptPoint;
class ZRExecContext;

class ZRStatement {
public:
    ZRStatement() = default;
    ZRStatement(const ZRStatement&) = delete;
    ZRStatement& operator=(const ZRStatement&) = delete;
    // Owned fields of every subclass start null, so a node whose Parse failed half-way deletes
    // cleanly. The base frees nothing: a statement does not own its successor.
    virtual ~ZRStatement();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;

    // Reads the statement after its keyword. The base records the position and returns normal.
    virtual ZRParseStatus Parse(ZRScriptPoint& sp);
    // Runs the statement; the outcome is the context's status. The base only complains on the
    // standard error stream and changes nothing.
    virtual void Exec(ZRExecContext& ctxt);
    // The number of executable statement lines the node stands for.
    virtual uint32_t LineCount();

    // Records the reader's line and the column where the token before the position began.
    void SetPosition(ZRScriptPoint& sp);

    uint16_t m_line = 0;
    uint16_t m_column = 0;
    ZRStatement* m_next = nullptr;
};

// Deletes a chain of statements from first on, following the next links; null is ignored.
void ZRStatementListDelete(ZRStatement* first);
// The sum of LineCount over a chain.
uint32_t ZRStatementListLineCount(ZRStatement* first);
