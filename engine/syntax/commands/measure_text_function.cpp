// The measuring functions: a text and an object operand, and an optional mode, each operand a
// single factor so that the commas between them separate.
#include "syntax/measure_text_function.h"

#include <new>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/value.h"
#include "library/text_measuring.h"
#include "objects/object_target.h"
#include "syntax/expression.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// These two codes select the same class; they differ just in the m_unicode flag it is created
// with.
constexpr int16_t kFunctionMeasureText = 271;
constexpr int16_t kFunctionMeasureUnicodeText = 272;

// Parse errors.
constexpr uint16_t kErrorObject = 531;
constexpr uint16_t kErrorText = 532;
constexpr uint16_t kErrorMode = 533;
// Execution errors.
constexpr ZRScriptErrorCode kErrorOperand = 73;
constexpr ZRScriptErrorCode kErrorNoObject = 797;

// Skips one word or mark of the factors table by its type, for those whose row code is 0, such as
// the parentheses.
bool SkipWord(ZRScriptPoint& sp, ZRTokenType type)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, type, 0);
}

// Skips a comma when one comes next; otherwise leaves the point where it was.
bool SkipComma(ZRScriptPoint& sp)
{
    // Reading the next symbol moves the point whatever it finds, so a copy is kept to go back to.
    ZRScriptPoint here(sp);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol == kZRScriptSymbolComma)
        return true;
    sp.Assign(here);
    return false;
}

// Reads "(text, object)" or "(text, object, mode)" and measures the text as the object would show
// it. The three operands are owned and evaluated anew at each Eval; whichever of the two functions
// was called is fixed at creation in m_unicode.
class ZRMeasureTextFunction final : public ZRExpression {
public:
    explicit ZRMeasureTextFunction(bool unicode) : m_unicode(unicode) {}
    ~ZRMeasureTextFunction() override
    {
        delete m_text;
        delete m_object;
        delete m_mode;
    }

    // The unnamed flag is ignored: the parentheses bound the operands, so the way the function is
    // embedded in a larger expression makes no difference. On failure the operands read so far
    // stay in the members for the destructor.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool) override
    {
        SetPosition(sp);
        if (!SkipWord(sp, kZRTokenTypeOpenParenthesis))
            return ZRScriptPointFail(sp, kZRParseErrorOpenExpected);
        if (sp.ParseExpression(true, false, &m_text) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorText);
        if (!SkipComma(sp))
            return ZRScriptPointFail(sp, kErrorObject);
        // Kept in the member before the check, so a chunk that fails to parse is still freed by
        // the destructor. A failed allocation gets the same error as a bad object.
        m_object = new (std::nothrow) ZRChunk(false);
        if (m_object == nullptr || m_object->Parse(sp, false) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorObject);
        // A closing parenthesis straight after the object leaves m_mode null, which Eval accepts.
        // Anything else has to be a comma followed by a mode.
        if (SkipWord(sp, kZRTokenTypeCloseParenthesis))
            return kZRParseNormal;
        if (!SkipComma(sp))
            return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
        if (sp.ParseExpression(true, false, &m_mode) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorMode);
        if (!SkipWord(sp, kZRTokenTypeCloseParenthesis))
            return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
        return kZRParseNormal;
    }

    // The object is resolved first, then the strings are evaluated, then the object is checked
    // again before it is measured.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ZRObject* resolved;
        uint32_t part;
        if (!m_object->GetObject(ctxt, &resolved, &part, false)) {
            ctxt.ThrowError(kErrorNoObject);
            return;
        }
        // Wraps the raw pointer at once, because evaluating the strings can run script; from here
        // on the object is reached through this holder and not through resolved.
        ZRObjectTarget object(resolved, part);
        ZRAutoRef<ZRStringRef> text, mode;
        if (!ctxt.EvalExprAsString(m_text, kErrorOperand, text.Out()) ||
            !ctxt.EvalOptionalExprAsNullableString(m_mode, kErrorOperand, mode.Out()))
            return;
        // A handler run by the text's or the mode's expression may have deleted the object.
        if (object.GetObject() == nullptr) {
            ctxt.ThrowError(kErrorNoObject);
            return;
        }
        // Starts null so that the error path can tell whether an answer was made before the error
        // was raised.
        ZRStringRef answer = nullptr;
        ZRInterfaceEvalMeasureText(ctxt, object.GetObject(), text.Get(), mode.Get(), m_unicode, &answer);
        // On an error the answer is released here, as it will not reach out; on success its
        // reference is passed to out and must not be released as well.
        if (ctxt.HasError()) {
            if (answer != nullptr)
                ZRValueRelease(answer);
            return;
        }
        ZRExecValueSetWithValueRef(out, answer);
    }

private:
    ZRExpression* m_text = nullptr;  // owned
    ZRChunk* m_object = nullptr;     // owned
    ZRExpression* m_mode = nullptr;  // owned, optional
    bool m_unicode;
};

}  // namespace

bool ZRMeasureTextFunctionHandlesCode(int16_t code)
{
    return code == kFunctionMeasureText || code == kFunctionMeasureUnicodeText;
}

// Code 272 gives the Unicode variant and any other code the plain one, so codes should pass
// ZRMeasureTextFunctionHandlesCode first. Returns null when memory runs out; the caller owns the
// result.
ZRExpression* ZRMeasureTextFunctionCreateWithCode(int16_t code)
{
    return new (std::nothrow) ZRMeasureTextFunction(code == kFunctionMeasureUnicodeText);
}
