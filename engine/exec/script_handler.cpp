// A handler's record: its declarations (formals, locals, constants), its body, and the listings
// over them. Parsing is in script_handler_parse.cpp.
#include "exec/script_handler.h"

#include <new>

#include "exec/handler_list.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "syntax/expression.h"
#include "syntax/statement.h"

namespace {

// A new proper list of the names that name(entry) gives for each entry.
template <typename Entries, typename Name>
bool CopyNames(const Entries& entries, Name name, ZRProperListRef* out)
{
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (const auto& entry : entries)
        if (!ZRProperListPushElementOntoBack(list.Get(), name(entry)))
            return false;
    return ZRProperListCopyAndRelease(list.Take(), out);
}


}  // namespace

ZRScriptHandler::ZRScriptHandler(ZRScriptHandlerType type, bool isPrivate) : m_isPrivate(isPrivate), m_type(type) {}

ZRScriptHandler::~ZRScriptHandler()
{
    ZRStatementListDelete(m_statements);
    for (ZRScriptHandlerParameterInfo& parameter : m_parameters)
        ZRValueRelease(parameter.name);
    DropLocalsAfter(0);
    DropConstantsAfter(0);
    delete m_itReference;
    ZRValueRelease(m_name);
}

void ZRScriptHandler::SetName(ZRNameRef name)
{
    ZRNameRef old = m_name;
    m_name = ZRRetain(name);
    m_searchKey = ZRNameGetCaselessSearchKey(name);
    ZRValueRelease(old);
}

void ZRScriptHandler::AppendStatement(ZRStatement* statement)
{
    if (m_lastStatement == nullptr)
        m_statements = statement;
    else
        m_lastStatement->m_next = statement;
    m_lastStatement = statement;
}

void ZRScriptHandler::DropConstantsAfter(uint32_t count)
{
    for (size_t index = count; index < m_constants.size(); ++index) {
        ZRValueRelease(m_constants[index].name);
        ZRValueRelease(m_constants[index].value);
    }
    m_constants.resize(count);
}

void ZRScriptHandler::DropLocalsAfter(uint32_t count)
{
    for (size_t index = count; index < m_locals.size(); ++index) {
        ZRValueRelease(m_locals[index].name);
        ZRValueRelease(m_locals[index].initialValue);
    }
    m_locals.resize(count);
}

bool ZRScriptHandler::AddParameter(ZRNameRef name, uint8_t flags)
{
    for (const ZRScriptHandlerParameterInfo& parameter : m_parameters)
        if (ZRNameIsEqualToCaseless(parameter.name, name))
            return false;
    try {
        m_parameters.push_back(ZRScriptHandlerParameterInfo{ZRRetain(name), flags});
    } catch (const std::bad_alloc&) {
        ZRValueRelease(name);
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

ZRParseStatus ZRScriptConstantListAdd(std::vector<ZRScriptConstantInfo>& constants, ZRNameRef name,
                                      ZRValueRef value)
{
    try {
        constants.push_back(ZRScriptConstantInfo{nullptr, nullptr});
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    constants.back() = ZRScriptConstantInfo{ZRRetain(name), ZRRetain(value)};
    return kZRParseNormal;
}

ZRParseStatus ZRScriptHandler::AddConstant(ZRNameRef name, ZRValueRef value)
{
    return ZRScriptConstantListAdd(m_constants, name, value);
}

bool ZRScriptHandler::CopyParameterNames(ZRProperListRef* out) const
{
    return CopyNames(m_parameters, [](const ZRScriptHandlerParameterInfo& p) { return p.name; }, out);
}

bool ZRScriptHandler::CopyLocalNames(ZRProperListRef* out) const
{
    return CopyNames(m_locals, [](const ZRScriptHandlerLocalInfo& l) { return l.name; }, out);
}

bool ZRScriptHandler::CopyConstantNames(ZRProperListRef* out) const
{
    return CopyNames(m_constants, [](const ZRScriptConstantInfo& c) { return c.name; }, out);
}

