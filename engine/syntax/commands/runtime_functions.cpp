// The parse and evaluation halves of "commandArguments", "target" and "value"; the bodies are the
// run-time library's.
#include "syntax/runtime_functions.h"

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/value.h"
#include "library/runtime_commands.h"
#include "library/runtime_info.h"
#include "library/runtime_types.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorValueExpression = 440;
// Covers an object operand that does not parse, one that parses but names no object, and a chunk
// that could not be allocated.
constexpr uint16_t kErrorValueObject = 441;
// Execution errors.
constexpr ZRScriptErrorCode kErrorArgumentIndex = 862;
constexpr ZRScriptErrorCode kErrorValueText = 617;
constexpr ZRScriptErrorCode kErrorValueNoObject = 619;

// A true result from either skip helper means the parenthesis was there and has been passed. The
// caller decides what absence means: for target a missing open parenthesis selects another form,
// for value it is an error.
bool SkipOpen(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOpenParenthesis, 0);
}

bool SkipClose(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeCloseParenthesis, 0);
}

// Whether a parsed chunk names an object ("button 1", "me", "the target") rather than a value.
bool NamesObject(const ZRChunk& chunk)
{
    // Origins are compared by rank, so one numbered at or above kZRChunkOriginMe passes even
    // without object terms. Reordering that enumeration changes what value accepts as its second
    // operand.
    return chunk.HasObjectTerms() || chunk.GetOrigin() >= kZRChunkOriginMe;
}

}  // namespace

// --- commandArguments

ZRCommandArgumentsFunction::~ZRCommandArgumentsFunction()
{
    delete m_index;
}

ZRParseStatus ZRCommandArgumentsFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // An absent index is no error: m_index stays null, and Eval takes that as a request for the
    // whole array.
    if (ParseOptionalOperand(sp, afterThe, &m_index) != kZRParseNormal)
        return ZRScriptPointThrowParseErrorAtNode(sp, kZRParseErrorBadOperand, *this);
    return kZRParseNormal;
}

void ZRCommandArgumentsFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    if (m_index == nullptr) {
        ZRArrayRef arguments = nullptr;
        ZRRuntimeEvalCommandArguments(ctxt, arguments);
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, arguments);
        return;
    }
    uint32_t index;
    // A failed conversion ends the evaluation with out untouched, and the library is not called.
    if (!ctxt.EvalExprAsUInt(m_index, kErrorArgumentIndex, &index))
        return;
    ZRStringRef argument = nullptr;
    ZRRuntimeEvalCommandArgumentsIndex(ctxt, index, argument);
    if (!ctxt.HasError())
        ZRExecValueSetWithValueRef(out, argument);
}

// --- target

ZRParseStatus ZRTargetFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // "the target" and "target()" leave m_text false, while a bare "target" sets it and makes Eval
    // ask for the target's text instead of its name.
    m_text = false;
    if (!afterThe) {
        if (!SkipOpen(sp))
            m_text = true;
        else if (!SkipClose(sp))
            return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
    }
    SetPosition(sp);
    return kZRParseNormal;
}

void ZRTargetFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRStringRef name = nullptr;
    if (m_text)
        ZRRuntimeEvalTargetText(ctxt, name);
    else
        ZRRuntimeEvalTarget(ctxt, name);
    if (!ctxt.HasError())
        ZRExecValueSetWithValueRef(out, name);
}

// --- value

ZRValueFunction::~ZRValueFunction()
{
    delete m_text;
    delete m_object;
}

ZRParseStatus ZRValueFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // The form after "the" has room for one operand, so m_object stays null and Eval takes the
    // branch without an object.
    if (afterThe) {
        if (ParseOneOperand(sp, true, &m_text) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorValueExpression);
        return kZRParseNormal;
    }
    SetPosition(sp);
    if (!SkipOpen(sp))
        return ZRScriptPointFail(sp, kZRParseErrorOpenExpected);
    if (sp.ParseExpression(false, false, &m_text) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValueExpression);
    ZRScriptSymbol symbol;
    // The copy makes the comma optional. In value("1+2") the symbol read is the closing
    // parenthesis, so sp returns to it for SkipClose; in value("1+2", button 1) the comma stays
    // consumed and the chunk follows.
    ZRScriptPoint beforeComma(sp);
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol == kZRScriptSymbolComma) {
        m_object = new (std::nothrow) ZRChunk(false);
        // A chunk that parses but names no object is refused too. The rejected chunk stays in
        // m_object for the destructor to free.
        if (m_object == nullptr || m_object->Parse(sp, false) != kZRParseNormal || !NamesObject(*m_object))
            return ZRScriptPointFail(sp, kErrorValueObject);
    } else {
        sp.Assign(beforeComma);
    }
    if (!SkipClose(sp))
        return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
    return kZRParseNormal;
}

void ZRValueFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    // The text is evaluated before the object is resolved, and its holder keeps it alive through
    // either library call.
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.EvalOptionalExprAsNullableString(m_text, kErrorValueText, text.Out()))
        return;
    ZRValueRef value = nullptr;
    if (m_object == nullptr) {
        if (!ZRRuntimeEvalValue(ctxt, text.Get(), &value))
            return;
    } else {
        ZRObject* object;
        uint32_t part;
        // The object is looked up again at each evaluation, so one parsed node can act on
        // different objects over time.
        if (!m_object->GetObject(ctxt, &object, &part, false)) {
            ctxt.ThrowError(kErrorValueNoObject);
            return;
        }
        if (!ZRRuntimeEvalValueWithObject(ctxt, text.Get(), object, &value))
            return;
    }
    ZRExecValueSetWithValueRef(out, value);
}
