// The execution context's life and its errors. A context starts with the run's shared delimiter
// constants, borrowed: a handler call makes one, and counting four constants in and out of every
// call cost more than the call's own frame. A delimiter a script sets is owned and marked so.
#include "exec/exec_context.h"

#include "exec/error_list.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"

// Copies contexts, looks after their delimiters and turns failures into an error status. Bits 0 to
// 3 of m_ownedDelimiters say which of the item, column, line and row delimiters hold a reference;
// copying, replacing and releasing all go by these bits. The throwing methods write to
// ZRexecerrors at the context's current line and column, then set the status.
bool ZRexittotop = false;

ZRExecContext::ZRExecContext(const ZRExecContext& other)
    : m_status(other.m_status),
      m_failed(other.m_failed),
      m_object(other.m_object),
      m_partId(other.m_partId),
      m_behaviorUse(other.m_behaviorUse),
      m_handlerList(other.m_handlerList),
      m_handler(other.m_handler),
      m_frame(other.m_frame),
      m_itemDelimiter(other.m_itemDelimiter),
      m_columnDelimiter(other.m_columnDelimiter),
      m_lineDelimiter(other.m_lineDelimiter),
      m_rowDelimiter(other.m_rowDelimiter),
      m_numberFormatWidth(other.m_numberFormatWidth),
      m_numberFormatTrailing(other.m_numberFormatTrailing),
      m_numberFormatForced(other.m_numberFormatForced),
      m_centuryCutoff(other.m_centuryCutoff),
      m_line(other.m_line),
      m_column(other.m_column),
      m_stringOptions(other.m_stringOptions),
      m_flags(other.m_flags),
      m_ownedDelimiters(other.m_ownedDelimiters)
{
    // The usual case: every delimiter is borrowed, so the copied pointers need no counting.
    if (m_ownedDelimiters == 0)
        return;
    ZRStringRef slots[] = {m_itemDelimiter, m_columnDelimiter, m_lineDelimiter, m_rowDelimiter};
    for (uint8_t slot = 0; slot < 4; ++slot)
        if ((m_ownedDelimiters & (1u << slot)) != 0)
            ZRValueRetain(slots[slot]);
}

// Leaves the pointers and ownership bits as they are, so it may run only once, when the delimiters
// are no longer needed.
void ZRExecContext::ReleaseDelimiters()
{
    ZRStringRef slots[] = {m_itemDelimiter, m_columnDelimiter, m_lineDelimiter, m_rowDelimiter};
    for (uint8_t slot = 0; slot < 4; ++slot)
        if ((m_ownedDelimiters & (1u << slot)) != 0)
            ZRValueRelease(slots[slot]);
}

void ZRExecContext::ReplaceDelimiter(ZRStringRef& slot, uint8_t bit, ZRStringRef delimiter, ZRStringRef shared)
{
    ZRStringRef old = slot;
    bool ownedOld = (m_ownedDelimiters & bit) != 0;
    // Compares pointers, not text: a separate string that also holds a comma is retained and
    // marked as owned.
    if (delimiter == shared) {
        slot = delimiter;
        m_ownedDelimiters = uint8_t(m_ownedDelimiters & ~bit);
    } else {
        slot = ZRRetain(delimiter);
        m_ownedDelimiters = uint8_t(m_ownedDelimiters | bit);
    }
    // Released last, so that setting a delimiter to the string already in the slot does not free
    // it before it is retained again.
    if (ownedOld)
        ZRValueRelease(old);
}

void ZRExecContext::SetItemDelimiter(ZRStringRef delimiter)
{
    ReplaceDelimiter(m_itemDelimiter, 1u << 0, delimiter, kZRCommaString);
}

void ZRExecContext::SetColumnDelimiter(ZRStringRef delimiter)
{
    ReplaceDelimiter(m_columnDelimiter, 1u << 1, delimiter, kZRTabString);
}

void ZRExecContext::SetLineDelimiter(ZRStringRef delimiter)
{
    ReplaceDelimiter(m_lineDelimiter, 1u << 2, delimiter, kZRLineEndString);
}

void ZRExecContext::SetRowDelimiter(ZRStringRef delimiter)
{
    ReplaceDelimiter(m_rowDelimiter, 1u << 3, delimiter, kZRLineEndString);
}

// Returns false, like the other throwing methods, so a caller can report and leave in one return
// statement.
bool ZRExecContext::ThrowError(ZRScriptErrorCode code, ZRValueRef hint)
{
    ZRexecerrors.Add(code, m_line, m_column, hint);
    SetStatus(kZRExecStatusError);
    return false;
}

bool ZRExecContext::ThrowErrorWithNumber(ZRScriptErrorCode code, uint32_t number)
{
    ZRexecerrors.AddWithNumber(code, m_line, m_column, number);
    SetStatus(kZRExecStatusError);
    return false;
}

bool ZRExecContext::ThrowUserError(ZRStringRef text)
{
    // Frozen, so errors added while the script unwinds do not join the user's text.
    ZRexecerrors.SetText(text, true);
    ZRexecerrors.NotePosition(m_line, m_column);
    SetStatus(kZRExecStatusError);
    return false;
}

// Fails without adding a line to the error list; a pending foundation error is dropped.
bool ZRExecContext::Fail()
{
    ZRErrorReset();
    SetStatus(kZRExecStatusError);
    return false;
}
