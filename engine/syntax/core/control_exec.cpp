// Running if, repeat, switch and the flow words, and the statement-list runner they share. Loops
// keep their counters as plain doubles and allocate nothing per pass.
#include <cmath>
#include <cstdint>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/ui_context.h"
#include "syntax/control_structures.h"
#include "syntax/expression.h"

namespace {

// Execution errors.
constexpr ZRScriptErrorCode kErrorIfCondition = 252;
constexpr ZRScriptErrorCode kErrorIfList = 253;
constexpr ZRScriptErrorCode kErrorRepeatAbort = 488;
constexpr ZRScriptErrorCode kErrorRepeatCount = 489;
constexpr ZRScriptErrorCode kErrorRepeatList = 490;
constexpr ZRScriptErrorCode kErrorRepeatCondition = 491;
constexpr ZRScriptErrorCode kErrorRepeatBounds = 494;
constexpr ZRScriptErrorCode kErrorRepeatStep = 495;
constexpr ZRScriptErrorCode kErrorRepeatVariable = 496;
constexpr ZRScriptErrorCode kErrorSwitchValue = 585;
constexpr ZRScriptErrorCode kErrorSwitchCase = 586;
constexpr ZRScriptErrorCode kErrorSwitchList = 587;

bool AbortKeyPressed()
{
    return ZRscreen != nullptr && ZRscreen->AbortKeyPressed();
}

}  // namespace

ZRExecStatus ZRExecContext::RunStatementList(ZRStatement* first, ZRScriptErrorCode listError)
{
    ZRExecStatus last = kZRExecStatusNormal;
    for (ZRStatement* statement = first; statement != nullptr; statement = statement->m_next) {
        if (ZRDebugIsActive()) {
            DebugAtLine(statement->m_line, statement->m_column);
            if (ZRexittotop)
                return last;
        }
        SetLineAndColumn(statement->m_line, statement->m_column);
        statement->Exec(*this);
        ZRExecStatus status = m_status;
        SetStatus(kZRExecStatusNormal);
        if (ZRdeferredwork != 0)
            ZRProcessDeferredWork(kZRDeferredWorkAll);
        if (status == kZRExecStatusError) {
            // The debugger may repair the statement; a retry that ends normally goes on.
            bool retried = false;
            while (status == kZRExecStatusError &&
                   DebugRetryStatement(statement->m_line, statement->m_column, listError, retried)) {
                retried = true;
                SetLineAndColumn(statement->m_line, statement->m_column);
                statement->Exec(*this);
                status = m_status;
                SetStatus(kZRExecStatusNormal);
            }
            if (status == kZRExecStatusError) {
                if (ZRexittotop)
                    return kZRExecStatusNormal;
                SetLineAndColumn(statement->m_line, statement->m_column);
                ThrowError(listError);
                return kZRExecStatusError;
            }
        }
        if (status != kZRExecStatusNormal)
            return status;
        if (ZRexittotop)
            return kZRExecStatusNormal;
        last = status;
    }
    return kZRExecStatusNormal;
}

// --- if

ZRIfStatement::~ZRIfStatement()
{
    delete m_condition;
    ZRStatementListDelete(m_then);
    ZRStatementListDelete(m_else);
}

uint32_t ZRIfStatement::LineCount()
{
    return ZRStatementListLineCount(m_then) + ZRStatementListLineCount(m_else);
}

// Flattened: a branch's statements run in the statement's own frame, and an empty branch (an
// "if" without "else" whose condition is false) runs nothing.
[[gnu::flatten]] void ZRIfStatement::Exec(ZRExecContext& ctxt)
{
    bool condition = false;
    if (!ctxt.EvalConditionWithRetry(m_condition, *this, kErrorIfCondition, &condition))
        return;
    ZRStatement* branch = condition ? m_then : m_else;
    ctxt.SetStatus(branch != nullptr ? ctxt.RunStatementList(branch, kErrorIfList) : kZRExecStatusNormal);
}

// --- repeat

ZRRepeatStatement::~ZRRepeatStatement()
{
    delete m_start;
    delete m_main;
    delete m_variable;
    delete m_stepExpression;
    ZRStatementListDelete(m_body);
}

uint32_t ZRRepeatStatement::LineCount()
{
    return ZRStatementListLineCount(m_body);
}

// Flattened: the body's statement loop runs in the pass's own frame.
[[gnu::flatten]] bool ZRRepeatStatement::RunPass(ZRExecContext& ctxt, ZRExecStatus* done)
{
    ZRExecStatus status = ctxt.RunStatementList(m_body, kErrorRepeatList);
    switch (status) {
    case kZRExecStatusNormal:
        if (ZRexittotop) {
            *done = kZRExecStatusNormal;
            return false;
        }
        break;
    case kZRExecStatusNextRepeat:
        break;
    case kZRExecStatusExitRepeat:
        *done = kZRExecStatusNormal;
        return false;
    default:
        *done = status;
        return false;
    }
    if (AbortKeyPressed()) {
        ctxt.SetLineAndColumn(m_line, m_column);
        ctxt.ThrowError(kErrorRepeatAbort);
        *done = kZRExecStatusError;
        return false;
    }
    if (ZRDebugIsActive()) {
        ctxt.DebugAtLine(m_line, m_column);
        if (ZRexittotop) {
            *done = kZRExecStatusNormal;
            return false;
        }
    }
    return true;
}

void ZRRepeatStatement::Exec(ZRExecContext& ctxt)
{
    ZRExecStatus done = kZRExecStatusNormal;
    switch (m_form) {
    case kZRRepeatFormForever:
        while (RunPass(ctxt, &done)) {
        }
        break;
    case kZRRepeatFormUntil:
    case kZRRepeatFormWhile:
        for (;;) {
            // A pass leaves the body's last statement as the context's; the condition's errors
            // are the loop's own.
            ctxt.SetLineAndColumn(m_line, m_column);
            bool condition = false;
            if (!ctxt.EvalExprAsBoolWithRetry(m_main, m_line, m_column, kErrorRepeatCondition, &condition))
                return;
            if (condition == (m_form == kZRRepeatFormUntil) || !RunPass(ctxt, &done))
                break;
        }
        break;
    case kZRRepeatFormWith:
        ExecWith(ctxt);
        return;
    case kZRRepeatFormCounted:
        if (m_variable != nullptr) {
            ExecForEach(ctxt);
            return;
        } else {
            ZRValueRef value = nullptr;
            if (!ctxt.EvalExprAsValueWithRetry(m_main, m_line, m_column, kErrorRepeatCount, &value))
                return;
            double count = 0;
            bool isNumber = ctxt.ConvertToReal(value, &count);
            ZRValueRelease(value);
            if (!isNumber) {
                ctxt.ThrowError(kErrorRepeatCount);
                return;
            }
            // Rounded half away from zero, as integers are; a count past 32 bits still runs, and
            // one past 63 bits is as good as forever.
            const double rounded = std::round(count);
            const int64_t passes = rounded >= 0x1p63 ? INT64_MAX : rounded > 0 ? int64_t(rounded) : 0;
            for (int64_t pass = 0; pass < passes; pass++) {
                if (!RunPass(ctxt, &done))
                    break;
            }
        }
        break;
    }
    ctxt.SetStatus(done);
}

void ZRRepeatStatement::FailWithVariable(ZRExecContext& ctxt)
{
    // After a pass the context holds the body's last statement: the failure is the loop's.
    ctxt.SetLineAndColumn(m_line, m_column);
    ctxt.ThrowError(kErrorRepeatVariable);
}

// Flattened: a pass, and the statement loop in it, run in this frame; a counted loop's passes are
// the shortest bodies there are.
[[gnu::flatten]] void ZRRepeatStatement::ExecWith(ZRExecContext& ctxt)
{
    double step = m_step;
    if (m_stepExpression != nullptr) {
        if (!ctxt.EvalExprAsRealWithRetry(m_stepExpression, m_line, m_column, kErrorRepeatStep, &step))
            return;
        if (step == 0.0) {
            ctxt.ThrowError(kErrorRepeatStep);
            return;
        }
    }
    // Both bounds are taken before the variable changes: either may read it.
    double start = 0.0;
    if (!ctxt.EvalExprAsRealWithRetry(m_start, m_line, m_column, kErrorRepeatBounds, &start))
        return;
    double end = 0.0;
    if (!ctxt.EvalExprAsRealWithRetry(m_main, m_line, m_column, kErrorRepeatBounds, &end))
        return;
    // A variable that read as its own name holds the counter from now on.
    m_variable->ClearUnsetMarker(ctxt);
    // Far from zero the step can vanish in start - step: the first pass then tests the start
    // itself, so a loop from a bound to the same bound still runs once.
    bool stepLost = start - step == start;
    ZRExecValue counter;
    ZRExecValueSetDouble(counter, start - step);
    if (!m_variable->SetExecValue(ctxt, counter, kZRPutInto)) {
        ctxt.ThrowError(kErrorRepeatVariable);
        return;
    }

    // A plain local or fixed variable is the same one on every pass: its slot is not looked up
    // again. Any other reference resolves each pass.
    ZRVariable* const counterVariable = m_variable->PeekPlainVariable();
    ZRExecStatus done = kZRExecStatusNormal;
    for (;;) {
        // The variable is read again each pass: the body may change it.
        ZRExecValue current;
        if (counterVariable != nullptr)
            counterVariable->CopyExecValue(current);
        else
            m_variable->Eval(ctxt, current);
        double value = 0.0;
        if (ctxt.HasError()) {
            FailWithVariable(ctxt);
            return;
        }
        if (current.m_type == kZRExecValueTypeDouble) {
            value = current.m_double;
        } else if (!ctxt.ConvertExecValue(current, kZRExecValueTypeDouble, &value)) {
            FailWithVariable(ctxt);
            return;
        }
        // Asked as "not before the end", so that a bound, step or counter that is NaN ends the
        // loop instead of never reaching its end.
        if (stepLost) [[unlikely]] {
            stepLost = false;
            if (step > 0 ? !(value <= end) : !(value >= end))
                break;
        } else if (step > 0 ? !(value < end) : !(value > end)) {
            break;
        }
        ZRExecValueSetDouble(counter, value + step);
        const bool stored = counterVariable != nullptr ? counterVariable->SetExecValue(ctxt, counter, kZRPutInto)
                                                       : m_variable->SetExecValue(ctxt, counter, kZRPutInto);
        if (!stored) {
            FailWithVariable(ctxt);
            return;
        }
        if (!RunPass(ctxt, &done))
            break;
    }
    ctxt.SetStatus(done);
}

// --- switch

ZRSwitchStatement::~ZRSwitchStatement()
{
    delete m_expression;
    ZRExpressionArrayDelete(m_cases, m_caseCount);
    ZRMemoryDeallocate(m_cases);
    ZRMemoryDeallocate(m_caseStarts);
    ZRStatementListDelete(m_statements);
}

uint32_t ZRSwitchStatement::LineCount()
{
    return ZRStatementListLineCount(m_statements);
}

void ZRSwitchStatement::Exec(ZRExecContext& ctxt)
{
    ZRStringRef value = nullptr;
    if (m_expression == nullptr)
        value = ZRRetain(kZRTrueString);
    else if (!ctxt.EvalExprAsString(m_expression, kErrorSwitchValue, &value))
        return;

    int32_t start = m_defaultStart;
    for (uint16_t index = 0; index < m_caseCount; index++) {
        ZRStringRef candidate = nullptr;
        if (!ctxt.EvalExprAsString(m_cases[index], kErrorSwitchCase, &candidate)) {
            ZRValueRelease(value);
            return;
        }
        bool equal = ZRStringIsEqualTo(value, candidate, ctxt.GetStringOptions());
        ZRValueRelease(candidate);
        if (equal) {
            start = m_caseStarts[index];
            break;
        }
    }
    ZRValueRelease(value);
    if (start < 0)
        return;
    ZRStatement* first = m_statements;
    for (int32_t skip = 0; first != nullptr && skip < start; skip++)
        first = first->m_next;
    ZRExecStatus status = ctxt.RunStatementList(first, kErrorSwitchList);
    ctxt.SetStatus(status == kZRExecStatusExitSwitch ? kZRExecStatusNormal : status);
}

// --- flow words

void ZRExitStatement::Exec(ZRExecContext& ctxt)
{
    if (m_target == kZRExitTargetTop) {
        ZRexittotop = true;
        ctxt.SetStatus(kZRExecStatusNormal);
        return;
    }
    ctxt.SetStatus(ZRExecStatus(m_target));
}

void ZRNextStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetStatus(kZRExecStatusNextRepeat);
}

void ZRPassStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetStatus(m_toTop ? kZRExecStatusPassToTop : kZRExecStatusPass);
}

void ZRBreakStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetStatus(kZRExecStatusExitSwitch);
}
