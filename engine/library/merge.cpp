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
// full of such markers must not be scanned again for each one.
class Closers {
public:
    explicit Closers(ZRStringRef text) : m_text(text), m_count(ZRStringGetLength(text)) {}

    // The index of the "]]" or "?>" that closes a construct whose inner text starts at from; the
    // template's length when there is none. False with out-of-memory pending.
    bool Find(bool statements, uint32_t from, uint32_t* end)
    {
        if (statements) {
            // No "?>" at or after m_openStatements: none closes a later "<?" either.
            *end = from >= m_openStatements ? m_count : FindStatementsEnd(m_text, from, m_count);
            if (*end == m_count && from < m_openStatements)
                m_openStatements = from;
            return true;
        }
        if (m_expression.empty()) {
            *end = FindExpressionEnd(m_text, from, m_count);
            return *end < m_count || MakeExpressionTable();
        }
        const uint32_t closer = m_expression[from];
        *end = closer == kNone ? m_count : closer;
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
    uint32_t m_openStatements = UINT32_MAX;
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
    // The merged text is built as the template is scanned: the text between constructs and each
    // replacement are appended, so a construct costs its own length however long the rest is.
    const uint32_t count = ZRStringGetLength(text);
    ZRAutoRef<ZRStringRef> merged;
    if (!ZRStringCreateMutable(count, merged.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRStringRef m = merged.Get();
    Closers closers(text);
    uint32_t copied = 0;  // the template is in m up to here
    bool ok = true;
    for (uint32_t i = 0; ok && i + 1 < count;) {
        const char16_t first = ZRStringGetCharAtIndex(text, i), second = ZRStringGetCharAtIndex(text, i + 1);
        const bool statements = first == u'<' && second == u'?';
        if (!statements && !(first == u'[' && second == u'[')) {
            ++i;
            continue;
        }
        uint32_t end;
        if (!closers.Find(statements, i + 2, &end)) {
            ok = false;
            break;
        }
        if (end >= count) {
            ++i;
            continue;
        }
        ZRAutoRef<ZRStringRef> replacement;
        if (end > i + 2) {
            ZRAutoRef<ZRStringRef> inner;
            if (!ZRStringCopySubstring(text, {i + 2, end - i - 2}, inner.Out())) {
                ok = false;
                break;
            }
            if (!EvalConstruct(ctxt, inner.Get(), statements, replacement.Out())) {
                i = end + 2;  // the construct stays
                continue;
            }
        }
        ok = ZRStringAppendSubstring(m, text, {copied, i - copied}) &&
             (!replacement || ZRStringAppend(m, replacement.Get()));
        copied = i = end + 2;
    }
    ok = ok && ZRStringAppendSubstring(m, text, {copied, count - copied});
    if (!ok || ZRErrorIsPending() || !ZRStringCopyAndRelease(m, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    (void)merged.Take();  // the copy took the reference
}
