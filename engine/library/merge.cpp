// "merge": [[expression]] and <?statements?> constructs of a template are replaced by what they
// give in a copy of the running context, so the handler's variables are visible to them. Text put
// in is never scanned again. A construct that fails stays as written, and the errors it met are
// kept out of the error lists: the merge itself succeeds.
#include "library/format_and_merge.h"

#include <new>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"

namespace {

// Where the constructs that start in the text would close, worked out once in one pass each way,
// so that a text full of markers that never close takes linear time. Everything after the merge's
// position is still the template's own text, so positions are kept as distances from its end.
class Closers {
public:
    // False with out-of-memory pending.
    bool Init(ZRStringRef text)
    {
        const uint32_t count = ZRStringGetLength(text);
        try {
            m_expression.assign(size_t(count) + 1, kNone);
            m_statements.assign(size_t(count) + 1, kNone);
            // A "[" pairs with the first "]" after it at which the brackets between them balance;
            // what comes before the "[" never changes that.
            std::vector<uint32_t> open;
            for (uint32_t i = 0; i < count; ++i) {
                const char16_t unit = ZRStringGetCharAtIndex(text, i);
                if (unit == u'[') {
                    open.push_back(i);
                } else if (unit == u']' && !open.empty()) {
                    m_expression[open.back()] = i;
                    open.pop_back();
                }
            }
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        // m_expression[i] becomes the "]]" that a scan from i with no bracket open stops at: an
        // unclosed "[" hides everything after it, a closed one is stepped over whole.
        for (uint32_t i = count; i-- > 0;) {
            const char16_t unit = ZRStringGetCharAtIndex(text, i);
            if (unit == u'[') {
                const uint32_t pair = m_expression[i];
                m_expression[i] = pair == kNone ? kNone : m_expression[pair + 1];
            } else if (unit == u']' && i + 1 < count && ZRStringGetCharAtIndex(text, i + 1) == u']') {
                m_expression[i] = i;
            } else {
                m_expression[i] = m_expression[i + 1];
            }
            const bool closes = unit == u'?' && i + 1 < count && ZRStringGetCharAtIndex(text, i + 1) == u'>';
            m_statements[i] = closes ? i : m_statements[i + 1];
        }
        m_count = count;
        return true;
    }

    // The index in the merged text (length count) of the "]]" or "?>" that closes a construct
    // whose inner text starts at from; count when there is none.
    uint32_t Find(bool statements, uint32_t from, uint32_t count) const
    {
        const uint32_t original = m_count - (count - from);
        const uint32_t end = statements ? m_statements[original] : m_expression[original];
        return end == kNone ? count : count - (m_count - end);
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> m_expression, m_statements;
    uint32_t m_count = 0;
};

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
    Closers closers;
    if (!closers.Init(text)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    for (uint32_t i = 0; i + 1 < ZRStringGetLength(m);) {
        const uint32_t count = ZRStringGetLength(m);
        const char16_t first = ZRStringGetCharAtIndex(m, i), second = ZRStringGetCharAtIndex(m, i + 1);
        const bool statements = first == u'<' && second == u'?';
        if (!statements && !(first == u'[' && second == u'[')) {
            ++i;
            continue;
        }
        const uint32_t end = closers.Find(statements, i + 2, count);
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
