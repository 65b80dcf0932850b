// The statement base and statement lists. The base's Exec is never meant to run: a node that
// reaches it is a class without a body, which we report on the standard error stream and
// otherwise ignore, so that a script keeps running past it.
#include "syntax/statement.h"

#include <cstdio>

#include "foundation/memory.h"

ZRStatement::~ZRStatement() = default;

void* ZRStatement::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block;
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRStatement::operator delete(void* block) noexcept
{
    ZRMemoryDeallocate(block);
}

void ZRStatement::Exec(ZRExecContext&)
{
    std::fputs("ERROR: exec method for statement not implemented properly\n", stderr);
}

uint32_t ZRStatement::LineCount()
{
    return 1;
}

void ZRStatementListDelete(ZRStatement* first)
{
    while (first != nullptr) {
        ZRStatement* next = first->m_next;
        delete first;
        first = next;
    }
}

uint32_t ZRStatementListLineCount(ZRStatement* first)
{
    uint32_t count = 0;
    for (; first != nullptr; first = first->m_next)
        count += first->LineCount();
    return count;
}
