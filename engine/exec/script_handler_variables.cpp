// A handler's variables as the parser sees them: declaring locals and globals, finding a name
// among the handler's declarations and then its script's, and the name listings.
#include <new>

#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"

namespace {

// Appends the names to a comma-separated list.
template <typename Entries, typename Name>
bool AppendNames(ZRListRef list, const Entries& entries, Name name)
{
    // The name callable projects an entry to its name, so one loop serves parameters, locals and
    // globals alike. A failed append stops it at once, and the names appended so far stay in the
    // list.
    for (const auto& entry : entries)
        if (!ZRListAppend(list, name(entry)))
            return false;
    return true;
}

// Appends the comma-separated names as one line of lines.
bool AppendLine(ZRListRef lines, ZRListRef names)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRListCopyAsString(names, text.Out()) && ZRListAppend(lines, text.Get());
}

}  // namespace

// The index that DeclareLocal hands back is stored in a reference bound to this handler. The final
// false marks it as a local, not a parameter, because the index alone does not tell the two apart.
ZRParseStatus ZRScriptHandler::NewVariable(ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out)
{
    uint32_t index;
    if (!DeclareLocal(name, initialValue, &index))
        return kZRParseError;
    return ZRVarRefCreate(out, this, index, false);
}

// Scopes are tried from the inside out: the handler's own declarations, its declared globals,
// environment names, then the script's handler list. The first match wins, so a local hides a
// global of the same name.
ZRParseStatus ZRScriptHandler::FindVariable(ZRNameRef name, ZRVarRef** out)
{
    uint32_t index;
    bool isParameter;
    if (FindDeclared(name, &index, &isParameter))
        return ZRVarRefCreate(out, this, index, isParameter);
    for (ZRVariable* global : m_globals)
        if (ZRNameIsEqualToCaseless(global->GetName(), name))
            return ZRVarRefCreate(out, global);
    // An environment name needs no declaration, as its global is ensured on the spot. Failing to
    // do so is a parse error rather than a missing match.
    if (ZRVariableIsEnvironmentName(name)) {
        ZRVariable* global;
        if (!ZRVariableEnsureGlobal(name, &global))
            return kZRParseError;
        return ZRVarRefCreate(out, global);
    }
    if (m_handlerList == nullptr)
        return kZRParseNoMatch;
    return ZRScriptHandlerListFindVariable(m_handlerList, name, true, out);
}

// Adding is idempotent: a name already listed, compared without case, succeeds and leaves the
// vector as it was. Declaring gTotal and then GTOTAL therefore keeps one entry.
bool ZRScriptGlobalListAdd(std::vector<ZRVariable*>& globals, ZRNameRef name)
{
    for (ZRVariable* global : globals)
        if (ZRNameIsEqualToCaseless(global->GetName(), name))
            return true;
    ZRVariable* global;
    if (!ZRVariableEnsureGlobal(name, &global))
        return false;
    // push_back can throw, while callers here expect a bool, so running out of memory is turned
    // into the engine's own error.
    try {
        globals.push_back(global);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

bool ZRScriptHandler::AddGlobal(ZRNameRef name)
{
    return ZRScriptGlobalListAdd(m_globals, name);
}

bool ZRScriptHandler::CopyGlobalNames(ZRProperListRef* out) const
{
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (ZRVariable* global : m_globals)
        if (!ZRProperListPushElementOntoBack(list.Get(), global->GetName()))
            return false;
    // Take gives up the automatic reference's hold, since the call that follows releases the
    // mutable list itself.
    return ZRProperListCopyAndRelease(list.Take(), out);
}

// The lines have a fixed order: parameters, locals, script locals and, on request, globals. A
// group without names still appends its string, so later groups keep their places: parameters a
// and b with no locals give "a,b" followed by an empty line.
bool ZRScriptHandler::ListVariableNames(bool includeGlobals, ZRStringRef* out) const
{
    ZRAutoRef<ZRListRef> lines, parameters, locals, globals;
    if (!ZRListCreateMutable('\n', lines.Out()) || !ZRListCreateMutable(',', parameters.Out()) ||
        !ZRListCreateMutable(',', locals.Out()))
        return false;
    if (!AppendNames(parameters.Get(), m_parameters, [](const ZRScriptHandlerParameterInfo& p) { return p.name; }) ||
        !AppendNames(locals.Get(), m_locals, [](const ZRScriptHandlerLocalInfo& l) { return l.name; }) ||
        !AppendLine(lines.Get(), parameters.Get()) || !AppendLine(lines.Get(), locals.Get()))
        return false;
    ZRAutoRef<ZRStringRef> scriptLocals;
    if (m_handlerList != nullptr) {
        if (!m_handlerList->ListScriptLocalNames(scriptLocals.Out()))
            return false;
    } else {
        scriptLocals.Reset(ZRRetain(kZREmptyString));
    }
    if (!ZRListAppend(lines.Get(), scriptLocals.Get()))
        return false;
    if (includeGlobals) {
        if (!ZRListCreateMutable(',', globals.Out()) ||
            !AppendNames(globals.Get(), m_globals, [](ZRVariable* v) { return v->GetName(); }))
            return false;
        // Then the script's globals that the handler did not declare itself.
        const uint32_t count = m_handlerList != nullptr ? m_handlerList->GetGlobalCount() : 0;
        // Globals are matched by pointer, not by name. If the handler declared gA and the script
        // has gA and gB, the line gets gA from the first pass and only gB from this one.
        for (uint32_t index = 0; index < count; ++index) {
            ZRVariable* global = m_handlerList->GetGlobal(index);
            bool declaredHere = false;
            for (ZRVariable* own : m_globals)
                declaredHere = declaredHere || own == global;
            if (!declaredHere && !ZRListAppend(globals.Get(), global->GetName()))
                return false;
        }
        if (!AppendLine(lines.Get(), globals.Get()))
            return false;
    }
    return ZRListCopyAsString(lines.Get(), out);
}
