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

// Where the constructs of a template close. A search that succeeds is passed over by the merge,
// so searching costs linear time until a marker is found that never closes; after that, a text
// full of such markers must not be scanned again for each one. Everything after the merge's
// position is still the template's own text, so what is learnt is kept as distances from its end.
class Closers {
public:
    explicit Closers(ZRStringRef text) : m_text(text), m_count(ZRStringGetLength(text)) {}

    // The index in the merged text m (of length count) of the "]]" or "?>" that closes a construct
    // whose inner text starts at from; count when there is none. False with out-of-memory pending.
    bool Find(ZRStringRef m, bool statements, uint32_t from, uint32_t count, uint32_t* end)
    {
        const uint32_t rest = count - from;
        if (statements) {
            // No "?>" in the last m_openStatements units: none closes a later "<?" either.
            *end = rest <= m_openStatements ? count : FindStatementsEnd(m, from, count);
            if (*end == count && rest > m_openStatements)
                m_openStatements = rest;
            return true;
        }
        if (m_expression.empty()) {
            *end = FindExpressionEnd(m, from, count);
            return *end < count || MakeExpressionTable();
        }
        const uint32_t closer = m_expression[m_count - rest];
        *end = closer == kNone ? count : count - (m_count - closer);
        return true;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // For each position of the template, the "]]" that a scan from there with no bracket open
    // stops at: an unclosed "[" hides everything after it, a closed one is stepped over whole.
    bool MakeExpressionTable()
    {
        try {
            m_expression.assign(size_t(m_count) + 1, kNone);
            // A "[" pairs with the first "]" after it at which the brackets between them balance;
            // what comes before the "[" never changes that.
            std::vector<uint32_t> open;
            for (uint32_t i = 0; i < m_count; ++i) {
                const char16_t unit = ZRStringGetCharAtIndex(m_text, i);
                if (unit == u'[') {
                    open.push_back(i);
                } else if (unit == u']' && !open.empty()) {
                    m_expression[open.back()] = i;
                    open.pop_back();
                }
            }
        } catch (const std::bad_alloc&) {
            m_expression.clear();
            return ZRErrorThrowOutOfMemory();
        }
        for (uint32_t i = m_count; i-- > 0;) {
            const char16_t unit = ZRStringGetCharAtIndex(m_text, i);
            if (unit == u'[') {
                const uint32_t pair = m_expression[i];
                m_expression[i] = pair == kNone ? kNone : m_expression[pair + 1];
            } else if (unit == u']' && i + 1 < m_count && ZRStringGetCharAtIndex(m_text, i + 1) == u']') {
                m_expression[i] = i;
            } else {
                m_expression[i] = m_expression[i + 1];
            }
        }
        return true;
    }

    ZRStringRef m_text;
    uint32_t m_count;
    uint32_t m_openStatements = 0;
    std::vector<uint32_t> m_expression;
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
    Closers closers(text);
    for (uint32_t i = 0; i + 1 < ZRStringGetLength(m);) {
        const uint32_t count = ZRStringGetLength(m);
        const char16_t first = ZRStringGetCharAtIndex(m, i), second = ZRStringGetCharAtIndex(m, i + 1);
        const bool statements = first == u'<' && second == u'?';
        if (!statements && !(first == u'[' && second == u'[')) {
            ++i;
            continue;
        }
        uint32_t end;
        if (!closers.Find(m, statements, i + 2, count, &end))
            break;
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
