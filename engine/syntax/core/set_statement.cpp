// The parse and run halves of "set".
#include "syntax/set_statement.h"

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/result.h"
#include "foundation/error.h"
#include "library/global_properties.h"
#include "syntax/keyword_table.h"
#include "syntax/property.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorValue = 372;
constexpr uint16_t kErrorProperty = 373;
constexpr uint16_t kErrorThe = 374;
constexpr uint16_t kErrorTo = 375;
// Execution errors.
constexpr ZRScriptErrorCode kErrorEval = 534;

// Keeps an error that a nested parse has already raised, and raises the given code only when none
// is pending, so the more specific report survives.
ZRParseStatus Fail(ZRScriptPoint& sp, uint16_t code)
{
    return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, code);
}

}  // namespace

ZRSetStatement::~ZRSetStatement()
{
    // The statement owns both nodes, including a property left behind when a later step of Parse
    // failed.
    delete m_property;
    delete m_value;
}

ZRParseStatus ZRSetStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // Only an error stops here; no match is accepted because the word is optional.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0) == kZRParseError)
        return Fail(sp, kErrorThe);
    m_property = new (std::nothrow) ZRProperty();
    if (m_property == nullptr)
        return kZRParseError;
    // The word after "set" is always read as a property, whether or not "the" was written.
    if (m_property->Parse(sp, true) != kZRParseNormal)
        return Fail(sp, kErrorProperty);
    // Unlike "the", this word is required, so no match fails too.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) != kZRParseNormal)
        return Fail(sp, kErrorTo);
    if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
        return Fail(sp, kErrorValue);
    return kZRParseNormal;
}

void ZRSetStatement::Exec(ZRExecContext& ctxt)
{
    ZRExecValue value;
    if (!ctxt.EvalExpr(m_value, kErrorEval, value))
        return;
    // Cleared after the value is computed, so the expression runs with the earlier result still in
    // place, and a failed evaluation returns before touching either the result or the property.
    ZRExecContextClearResult(&ctxt);
    ZRRuntimeExecSet(ctxt, *m_property, value);
}
