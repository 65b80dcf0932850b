// "merge": [[expression]] and <?statements?> constructs of a template are replaced by what they
// give in a copy of the running context, so the handler's variables are visible to them. Text put
// in is never scanned again. A construct that fails stays as written, and the errors it met are
// kept out of the error lists: the merge itself succeeds.
#include "library/format_and_merge.h"

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"

namespace {

// The index of the "]]" that closes a "[[" whose inner text starts at from: a "]" first closes an
// open "[" before it can start the closing pair. count when there is none.
uint32_t FindExpressionEnd(ZRStringRef text, uint32_t from, uint32_t count)
{
    uint32_t depth = 0;
    for (uint32_t i = from; i < count; ++i) {
        const char16_t unit = ZRStringGetCharAtIndex(text, i);
        if (unit == u'[') {
            ++depth;
        } else if (unit == u']') {
            if (depth > 0)
                --depth;
            else if (i + 1 < count && ZRStringGetCharAtIndex(text, i + 1) == u']')
                return i;
        }
    }
    return count;
}

uint32_t FindStatementsEnd(ZRStringRef text, uint32_t from, uint32_t count)
{
    for (uint32_t i = from; i + 1 < count; ++i)
        if (ZRStringGetCharAtIndex(text, i) == u'?' && ZRStringGetCharAtIndex(text, i + 1) == u'>')
            return i;
    return count;
}

// The value of one construct's inner text as a string; false (nothing recorded) when it fails.
bool EvalConstruct(ZRExecContext& ctxt, ZRStringRef inner, bool statements, ZRStringRef* out)
{
    ZRExecContext run(ctxt);
    ZRAutoRef<ZRValueRef> value;
    ZRErrorSuppression suppressed;
    if (statements) {
        run.DoScriptText(inner, ctxt.GetLine(), ctxt.GetColumn());
        if (!run.HasError()) {
            ZRValueRef result;
            if (ZRresult->CopyValueRef(&result))
                value.Reset(result);
            ZRExecContextClearResult(&run);
        }
    } else {
        run.EvalExpressionText(inner, value.Out());
    }
    const bool ok = !run.HasError() && value && run.ConvertToString(value.Get(), out);
    if (!ok)
        ZRErrorReset();
    return ok;
}

}  // namespace

void ZRStringsEvalMerge(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> merged;
    if (!ZRStringMutableCopy(text, merged.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRStringRef m = merged.Get();
    for (uint32_t i = 0; i + 1 < ZRStringGetLength(m);) {
        const uint32_t count = ZRStringGetLength(m);
        const char16_t first = ZRStringGetCharAtIndex(m, i), second = ZRStringGetCharAtIndex(m, i + 1);
        const bool statements = first == u'<' && second == u'?';
        if (!statements && !(first == u'[' && second == u'[')) {
            ++i;
            continue;
        }
        const uint32_t end = statements ? FindStatementsEnd(m, i + 2, count) : FindExpressionEnd(m, i + 2, count);
        if (end >= count) {
            ++i;
            continue;
        }
        ZRAutoRef<ZRStringRef> replacement;
        if (end == i + 2) {
            replacement.Reset(ZRRetain(kZREmptyString));
        } else {
            ZRAutoRef<ZRStringRef> inner;
            if (!ZRStringCopySubstring(m, {i + 2, end - i - 2}, inner.Out()))
                break;
            if (!EvalConstruct(ctxt, inner.Get(), statements, replacement.Out())) {
                i = end + 2;  // the construct stays
                continue;
            }
        }
        if (!ZRStringReplace(m, {i, end + 2 - i}, replacement.Get()))
            break;
        i += ZRStringGetLength(replacement.Get());
    }
    if (ZRErrorIsPending() || !ZRStringCopy(m, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
