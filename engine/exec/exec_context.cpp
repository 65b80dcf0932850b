// The execution context's life and its errors. Building a context retains its four delimiters
// and nothing else, so it costs four reference counts.
#include "exec/exec_context.h"

#include "exec/error_list.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"

bool ZRexittotop = false;

namespace {

void Replace(ZRStringRef& slot, ZRStringRef delimiter)
{
    ZRStringRef old = slot;
    slot = ZRRetain(delimiter);
    ZRValueRelease(old);
}

}  // namespace

ZRExecContext::ZRExecContext()
    : m_itemDelimiter(ZRRetain(kZRCommaString)),
      m_columnDelimiter(ZRRetain(kZRTabString)),
      m_lineDelimiter(ZRRetain(kZRLineEndString)),
      m_rowDelimiter(ZRRetain(kZRLineEndString))
{
}

ZRExecContext::ZRExecContext(ZRObject* object, ZRScriptHandlerList* handlerList, ZRScriptHandler* handler)
    : ZRExecContext()
{
    m_object = object;
    m_handlerList = handlerList;
    m_handler = handler;
}

ZRExecContext::ZRExecContext(const ZRExecContext& other)
    : m_status(other.m_status),
      m_object(other.m_object),
      m_partId(other.m_partId),
      m_behaviorUse(other.m_behaviorUse),
      m_handlerList(other.m_handlerList),
      m_handler(other.m_handler),
      m_itemDelimiter(ZRRetain(other.m_itemDelimiter)),
      m_columnDelimiter(ZRRetain(other.m_columnDelimiter)),
      m_lineDelimiter(ZRRetain(other.m_lineDelimiter)),
      m_rowDelimiter(ZRRetain(other.m_rowDelimiter)),
      m_numberFormatWidth(other.m_numberFormatWidth),
      m_numberFormatTrailing(other.m_numberFormatTrailing),
      m_numberFormatForced(other.m_numberFormatForced),
      m_centuryCutoff(other.m_centuryCutoff),
      m_line(other.m_line),
      m_column(other.m_column),
      m_stringOptions(other.m_stringOptions),
      m_flags(other.m_flags)
{
}

ZRExecContext::~ZRExecContext()
{
    ZRValueRelease(m_itemDelimiter);
    ZRValueRelease(m_columnDelimiter);
    ZRValueRelease(m_lineDelimiter);
    ZRValueRelease(m_rowDelimiter);
}

void ZRExecContext::SetItemDelimiter(ZRStringRef delimiter)
{
    Replace(m_itemDelimiter, delimiter);
}

void ZRExecContext::SetColumnDelimiter(ZRStringRef delimiter)
{
    Replace(m_columnDelimiter, delimiter);
}

void ZRExecContext::SetLineDelimiter(ZRStringRef delimiter)
{
    Replace(m_lineDelimiter, delimiter);
}

void ZRExecContext::SetRowDelimiter(ZRStringRef delimiter)
{
    Replace(m_rowDelimiter, delimiter);
}

bool ZRExecContext::ThrowError(ZRScriptErrorCode code, ZRValueRef hint)
{
    ZRexecerrors.Add(code, m_line, m_column, hint);
    m_status = kZRExecStatusError;
    return false;
}

bool ZRExecContext::ThrowErrorWithNumber(ZRScriptErrorCode code, uint32_t number)
{
    ZRexecerrors.AddWithNumber(code, m_line, m_column, number);
    m_status = kZRExecStatusError;
    return false;
}

bool ZRExecContext::ThrowUserError(ZRStringRef text)
{
    ZRexecerrors.SetText(text, true);
    m_status = kZRExecStatusError;
    return false;
}

bool ZRExecContext::Fail()
{
    ZRErrorReset();
    m_status = kZRExecStatusError;
    return false;
}
