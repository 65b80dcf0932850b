// Run-time information. The vocabulary lists come straight from the keyword tables and the
// constant table, so they can never drift from what the parser accepts.
#include "library/runtime_info.h"

#include <span>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/keyword_table.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"
#include "system/system.h"

namespace {

// Turns a failed foundation call into a script failure: the pending error is cleared and the
// context's status carries the failure from there. It raises no numbered error, and callers return
// straight after it.
void Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Makes a new string for each call, which the caller owns.
void Constant(ZRExecContext& ctxt, const char* text, ZRStringRef& r)
{
    if (!ZRStringCreateWithCString(text, &r))
        Fail(ctxt);
}

// The tokens of the table's rows of the type, one per line.
void TableWords(ZRExecContext& ctxt, ZRKeywordTableId table, ZRTokenType type, ZRStringRef& r)
{
    ZRAutoRef<ZRListRef> list;
    if (!ZRListCreateMutable('\n', list.Out()))
        return Fail(ctxt);
    for (const ZRKeywordRow& row : ZRKeywordTableGetRows(table)) {
        if (row.type == type && !ZRListAppendNativeChars(list.Get(), row.token, uint32_t(__builtin_strlen(row.token))))
            return Fail(ctxt);
    }
    if (!ZRListCopyAsString(list.Get(), &r))
        Fail(ctxt);
}

void ScriptObjects(ZRExecContext& ctxt, const std::vector<ZRScriptRingEntry>& ring, ZRStringRef& r)
{
    if (!ZRRuntimeFormatScriptObjectList(ring, &r))
        Fail(ctxt);
}

}  // namespace

void ZRRuntimeEvalVersion(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, kZREngineVersion, r);
}

void ZRRuntimeEvalBuildNumber(ZRExecContext&, int32_t& r)
{
    r = kZREngineBuildNumber;
}

void ZRRuntimeEvalPlatform(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, "Win32", r);
}

// The only one of these descriptions that depends on how the engine was started: without a user
// interface it answers "installer command line".
void ZRRuntimeEvalEnvironment(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, ZRnoui ? "installer command line" : "installer", r);
}

void ZRRuntimeEvalMachine(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, "x86_64", r);
}

void ZRRuntimeEvalProcessor(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, "x86_64", r);
}

void ZRRuntimeEvalSystemVersion(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, "NT 10.0", r);
}

void ZRRuntimeEvalCommandNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    TableWords(ctxt, kZRKeywordTableCommands, kZRTokenTypeCommand, r);
}

void ZRRuntimeEvalFunctionNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    TableWords(ctxt, kZRKeywordTableFactors, kZRTokenTypeFunction, r);
}

void ZRRuntimeEvalPropertyNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    TableWords(ctxt, kZRKeywordTableFactors, kZRTokenTypeProperty, r);
}

// Constants have a table of their own without token types, so every row is listed and TableWords
// cannot be used.
void ZRRuntimeEvalConstantNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRAutoRef<ZRListRef> list;
    if (!ZRListCreateMutable('\n', list.Out()))
        return Fail(ctxt);
    for (const ZRScriptConstant& constant : ZRbuiltinconstants) {
        if (!ZRListAppendNativeChars(list.Get(), constant.name, uint32_t(__builtin_strlen(constant.name))))
            return Fail(ctxt);
    }
    if (!ZRListCopyAsString(list.Get(), &r))
        Fail(ctxt);
}

// Unlike the vocabulary lists, this one is joined with commas. Globals that are clear or have no
// name are left out, so a name appears only once its variable holds something.
void ZRRuntimeEvalGlobalNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRAutoRef<ZRListRef> list;
    if (!ZRListCreateMutable(',', list.Out()))
        return Fail(ctxt);
    for (ZRVariable* global = ZRglobals; global != nullptr; global = global->GetNext()) {
        if (global->IsClear() || global->GetName() == nullptr)
            continue;
        if (!ZRListAppend(list.Get(), global->GetName()))
            return Fail(ctxt);
    }
    if (!ZRListCopyAsString(list.Get(), &r))
        Fail(ctxt);
}

// Before any result variable exists the answer is the empty string, not an error. The constant is
// retained because the caller releases r in either case.
void ZRRuntimeEvalResult(ZRExecContext& ctxt, ZRValueRef& r)
{
    if (ZRresult == nullptr) {
        r = ZRRetain(ZRValueRef(kZREmptyString));
        return;
    }
    if (!ZRresult->CopyValueRef(&r))
        Fail(ctxt);
}

// Without a screen there is no queue, so the list is empty. The context is passed on to the
// screen's listing.
void ZRRuntimeEvalPendingMessages(ZRExecContext& ctxt, ZRStringRef& r)
{
    if (ZRscreen == nullptr) {
        r = ZRRetain(kZREmptyString);
        return;
    }
    if (!ZRscreen->ListPendingMessages(&ctxt, &r))
        Fail(ctxt);
}

// No target gives the empty string. Otherwise the answer is the object's name property, which
// ZRRuntimeEvalTargetText also falls back on.
void ZRRuntimeEvalTarget(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRObject* target = ZRtarget.Get();
    if (target == nullptr) {
        r = ZRRetain(kZREmptyString);
        return;
    }
    if (!target->GetName(kZRPropertyName, &r))
        Fail(ctxt);
}

void ZRRuntimeEvalTargetText(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRObject* target = ZRtarget.Get();
    // Only a field has text of its own here; any other target, or none, answers as "the target"
    // does.
    if (target == nullptr || target->GetType() != kZRObjectTypeField) {
        ZRRuntimeEvalTarget(ctxt, r);
        return;
    }
    ZRAutoRef<ZRStringRef> text;
    if (!target->GetStringProp(ctxt, ZRtargetpart, kZRPropertyText, false, text.Out())) {
        Fail(ctxt);
        return;
    }
    // The text is moved out of the local reference, so r is written only after the property was
    // read and no extra retain is needed.
    r = text.Take();
}

// One long id per line, in ring order. Entries marked as removed are skipped, and so are those
// whose object is gone, since the handle then gives null. A ring with no live entries yields an
// empty list and still succeeds. On failure the error stays pending for the caller to clear.
bool ZRRuntimeFormatScriptObjectList(const std::vector<ZRScriptRingEntry>& ring, ZRStringRef* out)
{
    ZRAutoRef<ZRListRef> list;
    if (!ZRListCreateMutable('\n', list.Out()))
        return false;
    for (const ZRScriptRingEntry& entry : ring) {
        ZRObject* object = entry.object.Get();
        if (entry.removed || object == nullptr)
            continue;
        ZRAutoRef<ZRStringRef> id;
        if (!object->GetName(kZRPropertyLongId, id.Out()) || !ZRListAppend(list.Get(), id.Get()))
            return false;
    }
    return ZRListCopyAsString(list.Get(), out);
}

void ZRRuntimeEvalFrontScripts(ZRExecContext& ctxt, ZRStringRef& r)
{
    ScriptObjects(ctxt, ZRfrontscripts, r);
}

void ZRRuntimeEvalBackScripts(ZRExecContext& ctxt, ZRStringRef& r)
{
    ScriptObjects(ctxt, ZRbackscripts, r);
}

void ZRRuntimeEvalScriptLimits(ZRExecContext& ctxt, ZRStringRef& r)
{
    Constant(ctxt, "0,0,0,0", r);
}

void ZRRuntimeGetScriptExecutionErrors(ZRExecContext&, ZRStringRef& r)
{
    r = ZRRetain(kZREmptyString);
}

void ZRRuntimeGetScriptParsingErrors(ZRExecContext&, ZRStringRef& r)
{
    r = ZRRetain(kZREmptyString);
}

// Outside a handler, or for a negative index, the answer is empty. The negative test must come
// before the cast, which would turn -1 into 4294967295. GetParameter's value is retained here
// because the caller releases r.
void ZRRuntimeEvalParam(ZRExecContext& ctxt, int32_t index, ZRValueRef& r)
{
    ZRScriptHandler* handler = ctxt.GetHandler();
    if (handler == nullptr || index < 0) {
        r = ZRRetain(ZRValueRef(kZREmptyString));
        return;
    }
    r = ZRRetain(handler->GetParameter(uint32_t(index)));
}

void ZRRuntimeEvalParamCount(ZRExecContext& ctxt, int32_t& r)
{
    ZRScriptHandler* handler = ctxt.GetHandler();
    r = handler != nullptr ? handler->GetParameterCount() : 0;
}

// Rebuilds the call as text. A message foo with the values a and b gives foo "a","b" and a
// function gives foo("a","b"). Outside a handler the answer is empty.
void ZRRuntimeEvalParams(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRScriptHandler* handler = ctxt.GetHandler();
    if (handler == nullptr) {
        r = ZRRetain(kZREmptyString);
        return;
    }
    const bool function = handler->GetType() == kZRScriptHandlerTypeFunction;
    ZRAutoRef<ZRStringRef> text;
    // Appending needs a mutable string, and the handler's name itself must not change, so the text
    // starts as a copy of it.
    if (!ZRStringMutableCopy(ZRNameGetString(handler->GetName()), text.Out()) ||
        !ZRStringAppendNativeChar(text.Get(), function ? '(' : ' '))
        return Fail(ctxt);
    // Parameters count from 1, so the loop includes the count itself, and the comma goes before
    // every value but the first.
    for (uint32_t index = 1; index <= handler->GetParameterCount(); index++) {
        ZRAutoRef<ZRStringRef> value;
        if (!ctxt.ConvertToString(handler->GetParameter(index), value.Out()))
            return Fail(ctxt);
        if ((index > 1 && !ZRStringAppendNativeChar(text.Get(), ',')) || !ZRStringAppendNativeChar(text.Get(), '"') ||
            !ZRStringAppend(text.Get(), value.Get()) || !ZRStringAppendNativeChar(text.Get(), '"'))
            return Fail(ctxt);
    }
    if ((function && !ZRStringAppendNativeChar(text.Get(), ')')) || !ZRStringCopy(text.Get(), &r))
        Fail(ctxt);
}

namespace {

// Picks the narrowest scope there is: the running handler's variables, else the script locals of
// the handler list, else nothing. Globals are added only on request, and outside a handler they
// follow the locals after a line break.
void ListNames(ZRExecContext& ctxt, bool withGlobals, ZRStringRef& r)
{
    // Nulled first so that the failure branch can tell whether a listing had already stored a
    // string, which it then releases. After a failure r is null.
    r = nullptr;
    bool made;
    if (ZRScriptHandler* handler = ctxt.GetHandler(); handler != nullptr) {
        made = handler->ListVariableNames(withGlobals, &r);
    } else if (ZRScriptHandlerList* list = ctxt.GetHandlerList(); list == nullptr) {
        made = ZRStringCreateWithCString("", &r);
    } else if (!withGlobals) {
        made = list->ListScriptLocalNames(&r);
    } else {
        // The two lists are fetched in turn and joined only if both succeed. The local references
        // release them on every path.
        ZRAutoRef<ZRStringRef> locals, globals;
        made = list->ListScriptLocalNames(locals.Out()) && list->ListGlobalNames(globals.Out()) &&
               ZRStringFormat(&r, "%@\n%@", locals.Get(), globals.Get());
    }
    if (!made) {
        if (r != nullptr)
            ZRValueRelease(r);
        r = nullptr;
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

void ZRRuntimeEvalLocalNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    ListNames(ctxt, false, r);
}

void ZRRuntimeEvalVariableNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    ListNames(ctxt, true, r);
}

void ZRRuntimeEvalSysError(ZRExecContext&, int32_t& r)
{
    r = ZRSystemGetErrno();
}

// The shared true and false values are retained, so the caller can release the answer like any
// other value.
void ZRRuntimeEvalInterrupt(ZRExecContext&, ZRValueRef& r)
{
    r = ZRValueRetain(ZRinterrupt ? kZRTrue : kZRFalse);
}
