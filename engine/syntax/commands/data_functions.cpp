// The parse and evaluation halves of "keys", "arrayEncode" and "baseConvert". The bodies are the
// script library's; the pasteboard forms of "keys" parse, but the engine has no pasteboard yet,
// so evaluating one fails as an unbuilt body does.
#include "syntax/data_functions.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "library/global_properties.h"
#include "library/numeric.h"
#include "library/pasteboard.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorKeys = 209;
constexpr uint16_t kErrorArrayEncode = 477;
constexpr uint16_t kErrorBaseConvert = 27;
// Execution errors.
constexpr ZRScriptErrorCode kErrorArrayEncodeOperand = 669;
constexpr ZRScriptErrorCode kErrorBaseConvertValue = 40;
constexpr ZRScriptErrorCode kErrorBaseConvertSource = 41;
constexpr ZRScriptErrorCode kErrorBaseConvertDestination = 39;

// The pasteboard words "the keys of the" may name, by property code.
constexpr uint32_t kPasteboardWords[] = {118, 123, 736, 737, 738, 739};

// The type is compared as well as the code, because rows of other token types may carry the same
// numbers.
bool IsPasteboardWord(const ZRKeywordRow& row)
{
    if (row.type != kZRTokenTypeProperty)
        return false;
    for (uint32_t word : kPasteboardWords)
        if (row.code == word)
            return true;
    return false;
}

}  // namespace

// --- keys

ZRKeysFunction::~ZRKeysFunction()
{
    delete m_array;
}

// Accepts "keys(x)", "keys of x" and, with afterThe set, "the keys of x". Afterwards either
// m_pasteboardWord or m_array is set, and Eval chooses its path by that.
ZRParseStatus ZRKeysFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    SetPosition(sp);
    bool parenthesised = false;
    // The parenthesis is tried only without a leading "the"; after "the", the word "of" is
    // required.
    if (!afterThe && ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOpenParenthesis, 0))
        parenthesised = true;
    else if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0))
        return ZRScriptPointFail(sp, kZRParseErrorOfExpected);

    // "the" and a word other than a pasteboard's start the array operand, as in
    // keys(the customProperties of me).
    ZRScriptPoint beforeThe(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0)) {
        ZRScriptSymbol symbol;
        const ZRKeywordRow* row = nullptr;
        // Once "the" has been read an identifier must follow; anything else fails here, with no
        // return to the saved point.
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolIdentifier)
            return ZRScriptPointFail(sp, kErrorKeys);
        // The row is looked at only after a successful lookup. On a miss the point goes back to
        // before "the", not after it, so that the operand parser sees "the customProperties of me"
        // whole.
        if (sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal && IsPasteboardWord(*row))
            m_pasteboardWord = row->code;
        else
            sp.Assign(beforeThe);
    }
    // 0 can stand for "no pasteboard word" because none of the codes in kPasteboardWords is 0.
    // Without parentheses the operand is a single factor, so an operator after "keys of x" is left
    // to the surrounding expression; inside parentheses a full expression is allowed.
    if (m_pasteboardWord == 0 && sp.ParseExpression(!parenthesised, false, &m_array) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorKeys);
    if (parenthesised && !ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeCloseParenthesis, 0))
        return ZRScriptPointFail(sp, kZRParseErrorBadSeparator);
    return kZRParseNormal;
}

void ZRKeysFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRArrayRef> array;
    ZRAutoRef<ZRStringRef> keys;
    // No array operand means that Parse found a pasteboard word.
    if (m_array == nullptr) {
        ZRPasteboardView view = kZRPasteboardViewLegacy;
        bool dragBoard = false;
        ZRPasteboardWordView(m_pasteboardWord, &view, &dragBoard);
        ZRPasteboardEvalKeys(ctxt, view, dragBoard, keys.Out());
        // The library call's outcome is read from the context. On an error out is left unset;
        // otherwise Take hands the reference over to the value, so the auto ref no longer releases
        // it.
        if (!ctxt.HasError())
            ZRExecValueSetWithValueRef(out, keys.Take());
        return;
    }
    if (!ctxt.EvalExprAsArrayOrEmpty(m_array, 0, array.Out()))
        return;
    ZRArraysEvalKeys(ctxt, array.Get(), keys.Out());
    if (!ctxt.HasError())
        ZRExecValueSetWithValueRef(out, keys.Take());
}

// --- arrayEncode

ZRArrayEncodeFunction::~ZRArrayEncodeFunction()
{
    delete m_array;
    delete m_version;
}

// The second operand, the version, may be left out; m_version then stays null and Eval passes a
// null string on to the library.
ZRParseStatus ZRArrayEncodeFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    if (ParseOneOrTwoOperands(sp, afterThe, &m_array, &m_version) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorArrayEncode);
    return kZRParseNormal;
}

void ZRArrayEncodeFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRArrayRef> array;
    ZRAutoRef<ZRStringRef> version;
    ZRAutoRef<ZRDataRef> data;
    // The array is evaluated before the version, and both report the same code, 669, on failure.
    if (!ctxt.EvalExprAsArray(m_array, kErrorArrayEncodeOperand, array.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_version, kErrorArrayEncodeOperand, version.Out()))
        return;
    ZRArraysEvalArrayEncode(ctxt, array.Get(), version.Get(), data.Out());
    if (!ctxt.HasError())
        ZRExecValueSetWithValueRef(out, data.Take());
}

// --- baseConvert

ZRBaseConvertFunction::~ZRBaseConvertFunction()
{
    delete m_value;
    delete m_sourceBase;
    delete m_destinationBase;
}

ZRParseStatus ZRBaseConvertFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // The shared helper is also content with two operands, so the third is checked here:
    // baseConvert(x, 10) gets through the helper but still fails with error 27.
    if (ParseTwoOrThreeOperands(sp, afterThe, &m_value, &m_sourceBase, &m_destinationBase) != kZRParseNormal ||
        m_destinationBase == nullptr)
        return ZRScriptPointFail(sp, kErrorBaseConvert);
    return kZRParseNormal;
}

// Operands are evaluated from last to first, each with its own error code. If both bases are bad,
// the script sees 39 for the destination and not 41 for the source.
void ZRBaseConvertFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    // Left uninitialised because the chain below returns before either is used unless both
    // evaluations succeeded.
    uint32_t source, destination;
    ZRAutoRef<ZRStringRef> value, converted;
    if (!ctxt.EvalExprAsUInt(m_destinationBase, kErrorBaseConvertDestination, &destination) ||
        !ctxt.EvalExprAsUInt(m_sourceBase, kErrorBaseConvertSource, &source) ||
        !ctxt.EvalExprAsString(m_value, kErrorBaseConvertValue, value.Out()))
        return;
    ZRNumericEvalBaseConvert(ctxt, value.Get(), source, destination, converted.Out());
    if (!ctxt.HasError())
        ZRExecValueSetWithValueRef(out, converted.Take());
}
