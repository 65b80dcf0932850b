// A script's own variables: script locals (kept, with their values, across a new parse while
// "preservevariables" is on), globals declared at script level, and the lookup of a name among
// them, the engine's "msg" and "each", "$" globals and the debugger's selected context.
//
// While a script is parsed again with variables preserved, its old script locals wait in one
// engine-wide save table; a declaration without a value takes over the first of its name, and
// whatever is left when the parse ends is deleted.
#include <algorithm>
#include <new>
#include <vector>

#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/handler_list.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"

bool ZRpreservevariables = false;

namespace {

// The previous parse's script locals while a script is parsed again, by their old index; empty
// otherwise.
std::vector<ZRVariable*> gSavedLocals;
// For the script of a behavior: the new index of each saved local taken over (UINT32_MAX for
// none), so that the objects' copies can follow; empty when no map is kept.
std::vector<uint32_t> gIndexMap;

// The first saved variable of the name, taken out of the table for the new index; null when none.
ZRVariable* TakeSavedLocal(ZRNameRef name, uint32_t newIndex)
{
    for (size_t old = 0; old < gSavedLocals.size(); ++old) {
        ZRVariable* variable = gSavedLocals[old];
        if (variable != nullptr && ZRNameIsEqualToCaseless(variable->GetName(), name)) {
            gSavedLocals[old] = nullptr;
            variable->SetNext(nullptr);
            if (old < gIndexMap.size())
                gIndexMap[old] = newIndex;
            return variable;
        }
    }
    return nullptr;
}

// Comma-separated names of variables.
template <typename Each>
bool ListNames(Each each, ZRStringRef* out)
{
    ZRAutoRef<ZRListRef> list;
    if (!ZRListCreateMutable(',', list.Out()))
        return false;
    bool ok = true;
    each([&](ZRVariable* variable) { ok = ok && ZRListAppend(list.Get(), variable->GetName()); });
    return ok && ZRListCopyAsString(list.Get(), out);
}

}  // namespace

void ZRScriptHandlerList::SaveScriptLocals(bool keepIndexMap)
{
    DeleteSavedScriptLocals();
    gIndexMap.clear();
    if (!ZRpreservevariables || m_scriptLocals == nullptr)
        return;
    try {
        for (ZRVariable* variable = m_scriptLocals; variable != nullptr; variable = variable->GetNext())
            gSavedLocals.push_back(variable);
        if (keepIndexMap)
            gIndexMap.assign(gSavedLocals.size(), UINT32_MAX);
    } catch (const std::bad_alloc&) {
        // Without room to save them the locals start afresh.
        gSavedLocals.clear();
        gIndexMap.clear();
        return;
    }
    m_scriptLocals = m_lastScriptLocal = nullptr;
}

void ZRScriptHandlerList::DeleteSavedScriptLocals()
{
    for (ZRVariable* variable : gSavedLocals)
        delete variable;
    gSavedLocals.clear();
}

void ZRScriptHandlerList::UpdateBehaviorCopies(bool parsed)
{
    if (parsed && !gIndexMap.empty())
        ZRParentScriptsRemapVariables(m_object, gIndexMap.data(), uint32_t(gIndexMap.size()), m_initialValues.data(),
                                      uint32_t(m_initialValues.size()));
    else
        ZRParentScriptsClearVariablesForObject(m_object);
    gIndexMap.clear();
}

ZRParseStatus ZRScriptHandlerList::NewScriptLocal(ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out,
                                                  bool createNow)
{
    try {
        // Room for the push below, grown by doubling: a reserve of one more each time would copy
        // the whole table on every declaration.
        if (m_initialValues.size() == m_initialValues.capacity())
            m_initialValues.reserve(std::max<size_t>(8, m_initialValues.size() * 2));
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    ZRVariable* variable = createNow ? nullptr : TakeSavedLocal(name, uint32_t(m_initialValues.size()));
    if (variable == nullptr && !ZRVariableCreateWithName(name, &variable))
        return kZRParseError;
    if (m_lastScriptLocal == nullptr)
        m_scriptLocals = variable;
    else
        m_lastScriptLocal->SetNext(variable);
    m_lastScriptLocal = variable;
    const uint32_t index = uint32_t(m_initialValues.size());
    m_initialValues.push_back(initialValue != nullptr ? ZRRetain(initialValue) : nullptr);
    if (createNow) {
        if (initialValue == nullptr)
            variable->SetValueOwnName(true);
        else if (initialValue != kZRNull && !ZRVariableSetValue(variable, initialValue))
            return kZRParseError;
    }
    return ZRVarRefCreate(out, variable, index);
}

bool ZRScriptHandlerList::AddGlobal(ZRNameRef name)
{
    return ZRScriptGlobalListAdd(m_globals, name);
}

void ZRScriptHandlerList::ClearVariables()
{
    while (m_scriptLocals != nullptr) {
        ZRVariable* next = m_scriptLocals->GetNext();
        delete m_scriptLocals;
        m_scriptLocals = next;
    }
    m_lastScriptLocal = nullptr;
    for (ZRValueRef value : m_initialValues)
        ZRValueRelease(value);
    m_initialValues.clear();
    m_globals.clear();
}

bool ZRScriptHandlerList::ListScriptLocalNames(ZRStringRef* out) const
{
    return ListNames(
        [&](auto append) {
            for (ZRVariable* variable = m_scriptLocals; variable != nullptr; variable = variable->GetNext())
                append(variable);
        },
        out);
}

bool ZRScriptHandlerList::ListGlobalNames(ZRStringRef* out) const
{
    return ListNames(
        [&](auto append) {
            for (ZRVariable* global : m_globals)
                append(global);
        },
        out);
}

bool ZRScriptHandlerList::ForEachScriptLocal(bool (*callback)(void* user, ZRVariable* variable), void* user) const
{
    for (ZRVariable* variable = m_scriptLocals; variable != nullptr; variable = variable->GetNext())
        if (!callback(user, variable))
            return false;
    return true;
}

bool ZRScriptHandlerList::ForEachGlobal(bool (*callback)(void* user, ZRVariable* variable), void* user) const
{
    for (ZRVariable* global : m_globals)
        if (!callback(user, global))
            return false;
    return true;
}

ZRParseStatus ZRScriptHandlerListFindVariable(ZRScriptHandlerList* list, ZRNameRef name, bool ignoreOwnNameLocals,
                                              ZRVarRef** out)
{
    while (list != nullptr) {
        uint32_t slot = 0;
        for (ZRVariable* variable = list->GetFirstScriptLocal(); variable != nullptr;
             variable = variable->GetNext(), ++slot) {
            if (ZRNameIsEqualToCaseless(variable->GetName(), name) &&
                !(ignoreOwnNameLocals && variable->IsValueOwnName())) {
                return ZRVarRefCreate(out, variable, slot);
            }
        }
        for (uint32_t index = 0; index < list->GetGlobalCount(); ++index)
            if (ZRNameIsEqualToCaseless(list->GetGlobal(index)->GetName(), name))
                return ZRVarRefCreate(out, list->GetGlobal(index));
        if (ZRmessagevariable != nullptr && ZRNameIsEqualToCaseless(name, ZRmessagevariable->GetName()))
            return ZRVarRefCreate(out, ZRmessagevariable);
        if (ZReachvariable != nullptr && ZRNameIsEqualToCaseless(name, ZReachvariable->GetName()))
            return ZRVarRefCreate(out, ZReachvariable);
        if (ZRVariableIsEnvironmentName(name)) {
            ZRVariable* global;
            if (!ZRVariableEnsureGlobal(name, &global))
                return kZRParseError;
            return ZRVarRefCreate(out, global);
        }
        // The debugger's selected context shows its own variables to text evaluated meanwhile.
        ZRExecContext* selected = ZRExecContextStackGetSelected();
        if (selected == nullptr || selected->GetHandlerList() == list)
            return kZRParseNoMatch;
        if (ZRScriptHandler* handler = selected->GetHandler()) {
            ZRParseStatus found = handler->FindVariable(name, out);
            if (found != kZRParseNoMatch)
                return found;
        }
        list = selected->GetHandlerList();
        ignoreOwnNameLocals = false;
    }
    return kZRParseNoMatch;
}
